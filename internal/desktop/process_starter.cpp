#include "internal/desktop/process_starter.h"

#include <mutex>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;
#endif

namespace orlix::desktop {
namespace {

std::mutex& StarterMutex() {
    static std::mutex m;
    return m;
}

ProcessStarter& InstalledStarter() {
    static ProcessStarter starter;
    return starter;
}

#ifdef _WIN32

// The quoting the C runtime undoes when it splits a command line, so every
// argument arrives whole (the browser switches contain blanks and commas).
std::string QuoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        out += c;
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

#else

// Argument vector, null device for the standard streams, own session and
// default signal state; built before fork so the child allocates nothing.
class SpawnPlan {
public:
    SpawnPlan(const std::string& program, const std::vector<std::string>& args) : strings_{program} {
        strings_.insert(strings_.end(), args.begin(), args.end());
        for (auto& s : strings_) argv_.push_back(s.data());
        argv_.push_back(nullptr);
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, 1, 2);
        posix_spawnattr_init(&attr_);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);  // the server ignores it; the browser must not inherit that
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &defaults);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnPlan() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;

    int Spawn() const {
        pid_t pid;
        return posix_spawnp(&pid, argv_[0], &actions_, &attr_, argv_.data(), environ);
    }

private:
    std::vector<std::string> strings_;
    std::vector<char*> argv_;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

bool ReadAll(int fd, void* buf, size_t size) {
    auto* p = static_cast<char*>(buf);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Every descriptor above the standard streams is marked close-on-exec, so
// the started program inherits none of ours: the library accepts client
// connections without the flag, and a browser holding one would keep a
// user's connection (and the port) open after the application ends. Runs in
// the forked middle process, where only async-signal-safe calls are allowed:
// no allocation, hence getdents64 over /proc/self/fd rather than readdir.
void MarkInheritedCloseOnExec() {
#if defined(SYS_close_range)
    constexpr unsigned kCloseRangeCloexec = 1u << 2;  // CLOSE_RANGE_CLOEXEC, Linux 5.11
    if (::syscall(SYS_close_range, 3u, ~0u, kCloseRangeCloexec) == 0) return;
#endif
    int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        for (int fd = 3; fd < 65536; ++fd) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
        return;
    }
    alignas(8) char buf[4096];
    for (;;) {
        long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            auto* entry = reinterpret_cast<struct dirent64*>(buf + at);
            int fd = 0;
            bool number = entry->d_name[0] != '\0';
            for (const char* c = entry->d_name; *c && number; ++c) {
                number = *c >= '0' && *c <= '9';
                fd = fd * 10 + (*c - '0');
            }
            if (number && fd > 2 && fd != dir) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
            at += entry->d_reclen;
        }
    }
    ::close(dir);
}

void Reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

#endif

}  // namespace

#ifdef _WIN32

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
    std::string line = QuoteArgument(program);
    for (const auto& a : args) line += " " + QuoteArgument(a);
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

#else

// Double fork: the short-lived middle process starts the program and tells
// its outcome through a pipe, then ends and is reaped here; the program is
// adopted by init, which reaps it, so no zombie is left whatever it does.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
    SpawnPlan plan(program, args);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    pid_t middle = ::fork();
    if (middle < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (middle == 0) {
        ::close(pipeFds[0]);
        MarkInheritedCloseOnExec();
        int rc = plan.Spawn();
        ssize_t ignored = ::write(pipeFds[1], &rc, sizeof rc);
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int rc = -1;
    bool told = ReadAll(pipeFds[0], &rc, sizeof rc);
    ::close(pipeFds[0]);
    Reap(middle);
    return told && rc == 0;
}

#endif

bool StartProcess(const std::string& program, const std::vector<std::string>& args) {
    ProcessStarter starter;
    {
        std::lock_guard lock(StarterMutex());
        starter = InstalledStarter();
    }
    return starter ? starter(program, args) : SpawnDetached(program, args);
}

ProcessStarter SetProcessStarter(ProcessStarter starter) {
    std::lock_guard lock(StarterMutex());
    return std::exchange(InstalledStarter(), std::move(starter));
}

}  // namespace orlix::desktop
