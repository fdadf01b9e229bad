#pragma once
// The one way the framework's web clients (the statistics reporter, the patch downloader) talk HTTP: a libcurl
// easy handle that speaks only http and https (or https alone, for what the program installs), verifies the
// server's certificate, follows no redirect, gives up on a server that does not connect or stalls, and stops at
// once when its owner's stop flag is set. libcurl's global set-up is done once, as the
// program loads.
#include <atomic>
#include <cstddef>
#include <string>

#include <boost/function.hpp>

typedef void CURL;

namespace oxlin::kite::web {

// True once libcurl's global set-up has succeeded; it runs while the program loads, before main.
bool is_globally_initialised();

struct TransferLimits {
    long connect_seconds = 10;
    // Slower than one byte a second for this long counts as stalled.
    long stall_seconds = 20;
    // Refuses plain http: the bytes will be installed and read as the game's own data.
    bool https_only = false;
    // get_text gives up on a body longer than this (0: no limit).
    std::size_t max_body_bytes = 0;
};

class Transfer {
public:
    // stop (may be null) is polled while the transfer runs.
    explicit Transfer(const std::atomic<bool>* stop, TransferLimits limits = TransferLimits());
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* handle() const { return handle_; }
    // Called with downloaded / total (0 while the total is unknown); true aborts the transfer.
    void set_progress(boost::function<bool(float)> progress) { progress_ = std::move(progress); }
    // Runs the transfer; true when libcurl reports success.
    bool perform();

private:
    static int on_progress(void* self, long long total, long long now, long long, long long);

    CURL* handle_;
    const std::atomic<bool>* stop_;
    boost::function<bool(float)> progress_;
};

// A GET whose body is returned (empty on any failure, a status of 400 or more included).
std::string get_text(const std::string& url, const std::string& user_agent, const std::atomic<bool>* stop,
                     TransferLimits limits = TransferLimits());

} // namespace oxlin::kite::web
