#pragma once
// Kite::HTTPTransfer: the framework's HTTP request on a worker thread. The caller builds the request text whole;
// libcurl sends it (its request line, headers and body as given, over IPv4 or IPv6, http or https, through the
// proxy the environment names) and collects the reply body. The caller polls the numeric result. While a demo records, every change of the result is
// written into it with the body; while a demo plays, no connection is made and the results come from the demo, so
// that a recorded run replays the same answers. It carries the crash-report upload.
//
// The owner's thread and the worker share the flags and the result as atomics and the body under a mutex, so that
// polling never reads a half-written text.
#include <atomic>
#include <mutex>
#include <string>

namespace Kite {

class HTTPTransfer {
public:
    enum Result {
        kDone = 0,
        kIdle = 1,
        kRunning = 2,
        kNotFound = 3,
        kBadStatus = 4,
        kAborted = 5,
        kSocketError = 6,
        kUnresolved = 7,
        kConnectFailed = 8,
        kSendFailed = 9,
    };
    // The demo message that carries a transfer's result.
    static constexpr int kDemoMessage = 14;
    // A reply body longer than this ends the transfer with a socket error instead of exhausting memory.
    static constexpr std::size_t kMaxContent = 16u * 1024 * 1024;

    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    void Clear();
    void StartRequest(const std::string& url, const std::string& request);
    void SplitUrl(const std::string& url);
    void Poll();
    void WaitUntilDone();
    // Asks a running worker to stop; it ends with result 5.
    void Abort();

    int GetResult() const { return result_.load(); }
    std::string GetContent() const;
    int GetId() const { return id_.load(); }
    bool IsPending() const { return pending_.load(); }
    const std::string& GetUrl() const { return url_; }
    const std::string& GetHost() const { return host_; }
    int GetPort() const { return port_; }
    const std::string& GetPath() const { return path_; }

private:
    static void thread_main(HTTPTransfer* transfer);
    void Run();
    void demo_step();
    void fail(int result);
    // libcurl's write callback: the reply body, refused once the status is not 200 or the body is too long.
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);

    std::atomic<int> id_{0};
    std::string request_;
    std::string url_;
    std::string host_;
    int port_ = 80;
    bool port_given_ = false;
    std::string path_;
    mutable std::mutex content_mutex_;
    std::string content_;
    std::atomic<bool> pending_{false};
    std::atomic<bool> thread_running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> aborted_{false};
    std::atomic<int> result_{kIdle};
    int recorded_result_ = kIdle;
};

// The process-wide transfer that serves the crash-report upload; made on first use, destroyed at exit.
HTTPTransfer& GetHTTPTransfer();

} // namespace Kite
