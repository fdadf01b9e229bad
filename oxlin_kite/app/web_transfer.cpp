#include "oxlin_kite/app/web_transfer.h"

#include <algorithm>
#include <mutex>

#include <curl/curl.h>

namespace oxlin::kite::web {

namespace {

std::atomic<bool> initialised{false};

// Once per process, with all of libcurl's features: before main (below), so no thread is running yet, as
// curl_global_init asks.
void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { initialised.store(curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK); });
}

const bool initialised_at_load = (global_init(), true);

struct Body {
    std::string text;
    std::size_t limit = 0;
};

std::size_t append_text(char* data, std::size_t size, std::size_t count, void* out)
{
    auto* body = static_cast<Body*>(out);
    const std::size_t n = size * count;
    // Counted as the bytes arrive: a server that sends no length, or lies about it, is stopped all the same.
    if (body->limit != 0 && n > body->limit - std::min(body->limit, body->text.size()))
        return 0;
    body->text.append(data, n);
    return n;
}

} // namespace

bool is_globally_initialised() { return initialised.load(); }

Transfer::Transfer(const std::atomic<bool>* stop, TransferLimits limits) : stop_(stop)
{
    global_init();
    handle_ = curl_easy_init();
    if (handle_ == nullptr)
        return;
    // A server-given address must never read or send local files, nor lead elsewhere.
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, limits.https_only ? "https" : "http,https");
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, limits.connect_seconds);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);
    // The progress call is also how a stop request reaches a transfer that waits on the network.
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
}

Transfer::~Transfer()
{
    if (handle_ != nullptr)
        curl_easy_cleanup(handle_);
}

int Transfer::on_progress(void* self, long long total, long long now, long long, long long)
{
    auto* t = static_cast<Transfer*>(self);
    if (t->stop_ != nullptr && t->stop_->load())
        return 1;
    if (t->progress_ && t->progress_(total > 0 ? static_cast<float>(now) / static_cast<float>(total) : 0.0f))
        return 1;
    return 0;
}

bool Transfer::perform() { return handle_ != nullptr && curl_easy_perform(handle_) == CURLE_OK; }

std::string get_text(const std::string& url, const std::string& user_agent, const std::atomic<bool>* stop,
                     TransferLimits limits)
{
    Transfer transfer(stop, limits);
    if (transfer.handle() == nullptr)
        return std::string();
    Body body;
    body.limit = limits.max_body_bytes;
    if (body.limit != 0)
        curl_easy_setopt(transfer.handle(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(body.limit));
    curl_easy_setopt(transfer.handle(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(transfer.handle(), CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(transfer.handle(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(transfer.handle(), CURLOPT_WRITEFUNCTION, &append_text);
    curl_easy_setopt(transfer.handle(), CURLOPT_WRITEDATA, &body);
    if (!transfer.perform())
        return std::string();
    return body.text;
}

} // namespace oxlin::kite::web
