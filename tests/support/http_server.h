#pragma once
// A small HTTP server for tests: it listens on 127.0.0.1 at a port the system chooses, serves a fixed list of
// replies (one connection each, in order) and records each request's bytes. It is bounded: it accepts no more
// connections than it has replies, and gives up waiting after a few seconds. The destructor stops it.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ox_test {

class HttpTestServer {
public:
    struct Reply {
        std::string bytes;
        bool byte_by_byte = false; // sent one byte per write, with a short pause between
        bool hold = false;         // sends nothing and keeps the connection open until the server stops
        bool gated = false;        // sent only once release() is called (a test's step before the reply)
    };

    explicit HttpTestServer(std::vector<Reply> replies);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const;
    // The requests received so far, one per connection.
    std::vector<std::string> requests() const;
    int connections() const { return connections_.load(); }
    // Lets the gated replies go.
    void release() { released_ = true; }
    void stop();

private:
    void serve();

    int listen_fd_ = -1;
    int port_ = 0;
    std::vector<Reply> replies_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> released_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (bound, then closed).
int unused_local_port();

} // namespace ox_test
