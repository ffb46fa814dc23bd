#include "internal/server/http/server_connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

namespace orlix::server {
namespace {

using Clock = std::chrono::steady_clock;

thread_local bool closeAfterRequest = false;

std::string Numeric(const sockaddr_storage& addr, int* port) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        *port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        *port = ntohs(a->sin6_port);
        // An IPv4 client of a dual-stack socket is still that IPv4 address.
        if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) return std::string(buf).substr(7);
    }
    return buf;
}

bool Wait(int sock, short events, int timeoutMs) {
    pollfd p{sock, events, 0};
    int rc;
    do rc = ::poll(&p, 1, std::max(0, timeoutMs));
    while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// One TLS session over a non-blocking socket: every step that would block
// returns which readiness it waits for, so the stream below can wait with
// its own deadline (a blocking read would sit in the library for as long as
// the client likes, a byte at a time).
class TlsSession {
public:
    TlsSession(SSL_CTX* ctx, int sock) : ssl_(ctx ? SSL_new(ctx) : nullptr) {
        if (!ssl_) return;
        ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
        SSL_set_fd(ssl_, sock);
        SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
    ~TlsSession() {
        if (!ssl_) return;
        if (handshaken_) SSL_shutdown(ssl_);  // best effort, never waited for
        SSL_free(ssl_);
    }
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    bool Valid() const { return ssl_ != nullptr; }
    size_t Pending() const { return SSL_pending(ssl_) > 0 ? static_cast<size_t>(SSL_pending(ssl_)) : 0; }

    // > 0 done (bytes for read/write), 0 the peer closed, < 0 failed; when
    // the step must wait, `wait` is set to POLLIN or POLLOUT and -1 returned.
    int Accept(short& wait) { return Step(SSL_accept(ssl_), wait, true); }
    int Read(char* ptr, size_t size, short& wait) {
        return Step(SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX))), wait, false);
    }
    int Write(const char* ptr, size_t size, short& wait) {
        return Step(SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX))), wait, false);
    }

private:
    int Step(int rc, short& wait, bool handshake) {
        wait = 0;
        if (rc > 0) {
            if (handshake) handshaken_ = true;
            return rc;
        }
        switch (SSL_get_error(ssl_, rc)) {
            case SSL_ERROR_WANT_READ: wait = POLLIN; return -1;
            case SSL_ERROR_WANT_WRITE: wait = POLLOUT; return -1;
            case SSL_ERROR_ZERO_RETURN: return 0;
            default: return -1;
        }
    }

    SSL* ssl_;
    bool handshaken_ = false;
};

// The socket as the HTTP library reads it, with the arrival deadline; over
// TLS when a session is given.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, const ConnectionLimits& limits, time_t writeSeconds, TlsSession* tls = nullptr)
        : sock_(sock), limits_(limits), writeMs_(static_cast<int>(writeSeconds * 1000)), tls_(tls) {}

    // The TLS handshake, within the same time a request's headers get.
    bool Handshake() {
        StartRequest();
        for (;;) {
            short wait = 0;
            int rc = tls_->Accept(wait);
            if (rc > 0) return true;
            if (wait == 0 || !Wait(sock_, wait, RemainingMs())) return false;
        }
    }

    void StartRequest() {
        deadline_ = Clock::now() + limits_.arrival;
        late_ = false;
    }
    // The request did not arrive in time (it was answered 400): the
    // connection is not kept for another.
    bool Late() const { return late_; }
    bool HasBuffered() const { return pos_ < buf_.size() || (tls_ && tls_->Pending() > 0); }

    bool is_readable() const override { return HasBuffered() || Wait(sock_, POLLIN, RemainingMs()); }
    bool is_writable() const override { return Wait(sock_, POLLOUT, writeMs_); }

    ssize_t read(char* ptr, size_t size) override {
        if (pos_ >= buf_.size()) {
            buf_.resize(kBuffer);
            ssize_t n = Receive();
            if (n == kLate) {
                late_ = true;
                buf_.clear();
                pos_ = 0;
                return -1;
            }
            if (n <= 0) {
                buf_.clear();
                pos_ = 0;
                return n;
            }
            buf_.resize(static_cast<size_t>(n));
            pos_ = 0;
            // A body keeps arriving as long as it arrives at a decent rate.
            deadline_ += std::chrono::microseconds(static_cast<long>(n) * 1000000L /
                                                   static_cast<long>(limits_.minBytesPerSecond));
        }
        size_t take = std::min(size, buf_.size() - pos_);
        std::copy_n(buf_.data() + pos_, take, ptr);
        pos_ += take;
        return static_cast<ssize_t>(take);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (tls_) {
            for (;;) {
                short wait = 0;
                int n = tls_->Write(ptr, size, wait);
                if (n > 0 || wait == 0) return n;
                if (!Wait(sock_, wait, writeMs_)) return -1;
            }
        }
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ip = Numeric(addr, &port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ip = Numeric(addr, &port);
    }
    socket_t socket() const override { return sock_; }

private:
    static constexpr size_t kBuffer = 16 * 1024;
    static constexpr ssize_t kLate = -2;

    // Fills buf_ with what arrives before the deadline: the bytes, 0 at the
    // end of the connection, -1 on failure, kLate when time ran out.
    ssize_t Receive() {
        if (!tls_) {
            if (!Wait(sock_, POLLIN, RemainingMs())) return kLate;
            ssize_t n;
            do n = ::recv(sock_, buf_.data(), buf_.size(), 0);
            while (n < 0 && errno == EINTR);
            return n;
        }
        for (;;) {
            short wait = 0;
            int n = tls_->Read(buf_.data(), buf_.size(), wait);
            if (n >= 0 || wait == 0) return n;
            if (!Wait(sock_, wait, RemainingMs())) return kLate;
        }
    }

    int RemainingMs() const {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count());
    }

    int sock_;
    const ConnectionLimits& limits_;
    int writeMs_;
    Clock::time_point deadline_ = Clock::now();
    std::string buf_;
    size_t pos_ = 0;
    bool late_ = false;
    TlsSession* tls_;
};

// Connections per client address, across every listening socket.
class AddressCount {
public:
    bool Enter(const std::string& address, int limit) {
        std::lock_guard lock(mu_);
        int& n = open_[address];
        if (n >= limit) return false;
        ++n;
        return true;
    }
    void Leave(const std::string& address) {
        std::lock_guard lock(mu_);
        if (auto it = open_.find(address); it != open_.end() && --it->second <= 0) open_.erase(it);
    }

private:
    std::mutex mu_;
    std::map<std::string, int> open_;
};

AddressCount& Addresses() {
    static AddressCount count;
    return count;
}

void Close(int sock) {
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

}  // namespace

void CloseAfterThisRequest() { closeAfterRequest = true; }

bool ServeConnection(int sock, const ConnectionLimits& limits, time_t keepAliveSeconds, size_t keepAliveMax,
                     time_t writeTimeoutSeconds, const std::function<bool()>& running, const ProcessRequest& process,
                     SSL_CTX* tls) {
    std::optional<TlsSession> session;
    if (tls) session.emplace(tls, sock);
    DeadlineStream strm(sock, limits, writeTimeoutSeconds, session ? &*session : nullptr);
    std::string address;
    int port = 0;
    strm.get_remote_ip_and_port(address, port);
    const bool loopback = address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1";
    if (!Addresses().Enter(address, loopback ? limits.perLoopback : limits.perAddress)) {
        Close(sock);
        return false;
    }
    bool ok = false;
    const int idleMs = static_cast<int>(keepAliveSeconds * 1000);
    if (session && (!session->Valid() || !strm.Handshake())) {
        session.reset();
        Addresses().Leave(address);
        Close(sock);
        return false;
    }
    for (size_t left = std::max<size_t>(1, keepAliveMax); left > 0 && running(); --left) {
        // Idle between requests: up to the keep-alive time for the first byte.
        if (!strm.HasBuffered() && !Wait(sock, POLLIN, idleMs)) break;
        strm.StartRequest();
        bool closed = false;
        closeAfterRequest = false;
        ok = process(strm, left == 1, closed);
        if (!ok || closed || strm.Late() || closeAfterRequest) break;
    }
    session.reset();  // its closing notice goes out before the socket closes
    Addresses().Leave(address);
    Close(sock);
    return ok;
}

}  // namespace orlix::server
