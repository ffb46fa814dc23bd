/*
 * Runs a program as a forked child, with its output going to two temporary files, and collects its
 * exit status. Wait is the one place that reaps the child; Kill sends a signal and then relies on
 * Wait, and the destructor kills before it removes the files. reaped_ and status_ keep the result,
 * so later calls never use a pid the system may have given to another process.
 */
#include "tests/support/process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace orlix::testing {

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then reads the choice back. The socket is closed
    // before returning so that the child can bind the port itself.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

std::string OrlixBinary() {
    const char* b = std::getenv("ORLIX_BIN");
    return b ? b : "./orlix";
}

OrlixProcess::OrlixProcess(const std::string& binary, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::string& workDir) {
    char outTmpl[] = "/tmp/orlix-out-XXXXXX";
    char errTmpl[] = "/tmp/orlix-err-XXXXXX";
    int outFd = ::mkstemp(outTmpl);
    int errFd = ::mkstemp(errTmpl);
    // Copied only after mkstemp, which writes the real name over the X's.
    outPath_ = outTmpl;
    errPath_ = errTmpl;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        // The child must leave through execv or _exit: returning would run the test program twice,
        // and exit would run the parent's exit handlers. The folder changes before execv, so a
        // relative binary path is resolved from workDir.
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) _exit(127);
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        _exit(127);
    }
    ::close(outFd);
    ::close(errFd);
}

OrlixProcess::~OrlixProcess() {
    Kill(SIGKILL);
    ::unlink(outPath_.c_str());
    ::unlink(errPath_.c_str());
}

bool OrlixProcess::WaitForPing(int port, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        httplib::Client cli("127.0.0.1", port);
        cli.set_connection_timeout(0, 200000);
        if (auto res = cli.Get("/api/ping"); res && res->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int OrlixProcess::Wait(int timeoutMs) {
    if (reaped_) return status_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Looks at least once, so Wait(0) asks whether it has ended already.
    for (;;) {
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            reaped_ = true;
            // A death by signal becomes 128 plus its number, as in a shell: SIGKILL (9) gives 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void OrlixProcess::Kill(int signal) {
    // The pid test matters because kill with -1, the value after a failed fork, would signal every
    // process the user may reach.
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, signal);
    // A child that survives the signal for five seconds stays unreaped, and a later Wait or Kill
    // can still act on it.
    Wait(5000);
}

static std::string Slurp(const std::string& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string OrlixProcess::Stdout() const { return Slurp(outPath_); }
std::string OrlixProcess::Stderr() const { return Slurp(errPath_); }

}  // namespace orlix::testing
