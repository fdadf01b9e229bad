/*
 * Serves a prepared list of replies over loopback sockets from one background thread. The
 * constructor binds and listens before the thread starts, so the port is known at once; the thread
 * then takes one connection per reply, reads the request, stores it and answers. The test side
 * shares atomic flags and a mutex-guarded request list with it. Waits are cut into short slices so
 * that stop is noticed quickly.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace ox_test {

namespace {

constexpr int kWaitLimitMs = 5000;

// Port 0 lets the system choose, and getsockname reads the choice back. On failure it returns -1
// and leaves *port untouched; otherwise the caller owns the descriptor.
int bind_local(int* port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t size = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// A timeout and a poll error both give false.
bool wait_readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// The request is complete once its headers have ended and the body of its Content-Length has arrived.
bool request_complete(const std::string& text)
{
    std::size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    std::size_t length = 0;
    // Counts only when found before the blank line, since a body may contain the same text. The 16
    // skips the header name, colon and space.
    std::size_t at = text.find("Content-Length: ");
    if (at != std::string::npos && at < end)
        length = std::strtoul(text.c_str() + at + 16, nullptr, 10);
    // With the blank line found at 60 and a length of 5, 69 bytes are needed.
    return text.size() >= end + 4 + length;
}

} // namespace

HttpTestServer::HttpTestServer(std::vector<Reply> replies) : replies_(std::move(replies))
{
    listen_fd_ = bind_local(&port_);
    if (listen_fd_ >= 0 && ::listen(listen_fd_, 4) == 0)
        thread_ = std::thread([this] { serve(); });
}

HttpTestServer::~HttpTestServer() { stop(); }

void HttpTestServer::stop()
{
    // The flag comes first so the thread can leave its loops, and the socket is closed after the
    // join because the thread still polls it. A second call does nothing.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listen_fd_ >= 0)
        ::close(listen_fd_);
    listen_fd_ = -1;
}

std::string HttpTestServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpTestServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void HttpTestServer::serve()
{
    for (const Reply& reply : replies_) {
        int waited = 0;
        while (!stopping_ && waited < kWaitLimitMs && !wait_readable(listen_fd_, 50))
            waited += 50;
        if (stopping_ || waited >= kWaitLimitMs)
            return;
        int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0)
            return;
        ++connections_;
        std::string request;
        auto start = std::chrono::steady_clock::now();
        while (!stopping_ && !request_complete(request) &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kWaitLimitMs)) {
            if (!wait_readable(fd, 50))
                continue;
            char bytes[4096];
            ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
            if (n <= 0)
                break;
            request.append(bytes, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Stored even if the client stopped early, so a test can look at a partial request.
            requests_.push_back(request);
        }
        // After the limit the gated reply is sent anyway.
        for (int held = 0; reply.gated && !released_ && !stopping_ && held < kWaitLimitMs; held += 10)
            ::usleep(10000);
        if (reply.hold) {
            int held = 0;
            // Until the server stops or the client goes away.
            while (!stopping_ && held < kWaitLimitMs) {
                char byte;
                // Readable with nothing to receive means the client has closed the connection.
                if (wait_readable(fd, 10) && ::recv(fd, &byte, 1, 0) <= 0)
                    break;
                held += 10;
            }
        } else if (reply.byte_by_byte) {
            for (char c : reply.bytes) {
                // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE
                // that would end the test process.
                if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1)
                    break;
                ::usleep(1000);
            }
        } else {
            ::send(fd, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }
}

int unused_local_port()
{
    int port = 0;
    int fd = bind_local(&port);
    if (fd >= 0)
        ::close(fd);
    // Still 0 if no port could be bound.
    return port;
}

} // namespace ox_test
