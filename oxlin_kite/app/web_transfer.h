#pragma once
// The one way the framework's web clients (the statistics reporter, the patch downloader) talk HTTP: a libcurl
// easy handle that speaks only http and https (or https alone, for what the program installs), verifies the
// server's certificate, follows no redirect, gives up on a server that does not connect or stalls, and stops at
// once when its owner's stop flag is set. libcurl (with its TLS and other libraries, about 7 MB resident and 2 MB
// more once set up) is loaded, and set up globally once with all its features, when the first transfer starts: a
// run that never transfers never holds it. A library that cannot be loaded fails each transfer as a transfer
// that cannot start.
#include <curl/curl.h> // the types and option numbers; the functions come from the loaded library

#include <atomic>
#include <cstddef>
#include <string>

#include <boost/function.hpp>

namespace oxlin::kite::web {

// True once libcurl has been loaded and its global set-up has succeeded.
bool is_globally_initialised();

// The functions of libcurl the transfers call, from the library loaded on first use.
struct CurlFunctions {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL* handle) = nullptr;
    void (*easy_cleanup)(CURL* handle) = nullptr;
};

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

    // Null when the transfer cannot start (no library, no handle).
    CURL* handle() const { return handle_; }
    // Sets an option of the handle, as curl_easy_setopt does; nothing without a handle.
    template <typename T>
    void set(CURLoption option, T value)
    {
        if (handle_ != nullptr)
            curl_->easy_setopt(handle_, option, value);
    }
    // Called with downloaded / total (0 while the total is unknown); true aborts the transfer.
    void set_progress(boost::function<bool(float)> progress) { progress_ = std::move(progress); }
    // Runs the transfer; true when libcurl reports success.
    bool perform();

private:
    static int on_progress(void* self, long long total, long long now, long long, long long);

    const CurlFunctions* curl_;
    CURL* handle_ = nullptr;
    const std::atomic<bool>* stop_;
    boost::function<bool(float)> progress_;
};

// A GET whose body is returned (empty on any failure, a status of 400 or more included).
std::string get_text(const std::string& url, const std::string& user_agent, const std::atomic<bool>* stop,
                     TransferLimits limits = TransferLimits());

} // namespace oxlin::kite::web
