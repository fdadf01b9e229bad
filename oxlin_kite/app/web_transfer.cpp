#include "oxlin_kite/app/web_transfer.h"

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "oxlin_kite/app/web_transfer_testing.h"
#include "platform/core/notices.h"

namespace oxlin::kite::web {

namespace {

constexpr const char* installed_library = "libcurl.so.4";

struct Loader {
    std::mutex mutex;
    std::string name = installed_library;
    bool tried = false;
    const CurlFunctions* loaded = nullptr;
    // Every table loaded, for the process: transfers hold them, also past a test's renaming.
    std::vector<std::unique_ptr<CurlFunctions>> kept;
};

Loader& loader()
{
    static Loader* l = new Loader; // transfers may still end while static objects go
    return *l;
}

std::atomic<bool> initialised{false};

template <typename F>
bool look_up(void* library, const char* name, F& into)
{
    into = reinterpret_cast<F>(dlsym(library, name));
    return into != nullptr;
}

// libcurl by name, its functions and its global set-up with all features, once (again after a test names
// another file). The library's set-up is safe while other threads run (libcurl 7.84 and later); the load is
// under the loader's lock.
const CurlFunctions* load_curl()
{
    Loader& l = loader();
    std::lock_guard lock(l.mutex);
    if (l.tried)
        return l.loaded;
    l.tried = true;
    void* library = dlopen(l.name.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto functions = std::make_unique<CurlFunctions>();
    if (library == nullptr || !look_up(library, "curl_global_init", functions->global_init) ||
        !look_up(library, "curl_easy_init", functions->easy_init) ||
        !look_up(library, "curl_easy_setopt", functions->easy_setopt) ||
        !look_up(library, "curl_easy_perform", functions->easy_perform) ||
        !look_up(library, "curl_easy_cleanup", functions->easy_cleanup) ||
        functions->global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        platform::debug_notice("web transfers: libcurl (" + l.name + ") cannot be loaded; no transfer starts");
        if (library != nullptr)
            dlclose(library);
        return nullptr;
    }
    initialised.store(true);
    l.loaded = functions.get();
    l.kept.push_back(std::move(functions));
    return l.loaded;
}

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

Transfer::Transfer(const std::atomic<bool>* stop, TransferLimits limits) : curl_(load_curl()), stop_(stop)
{
    if (curl_ == nullptr)
        return;
    handle_ = curl_->easy_init();
    if (handle_ == nullptr)
        return;
    // A server-given address must never read or send local files, nor lead elsewhere.
    set(CURLOPT_PROTOCOLS_STR, limits.https_only ? "https" : "http,https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_CONNECTTIMEOUT, limits.connect_seconds);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);
    // The progress call is also how a stop request reaches a transfer that waits on the network.
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
}

Transfer::~Transfer()
{
    if (handle_ != nullptr)
        curl_->easy_cleanup(handle_);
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

bool Transfer::perform() { return handle_ != nullptr && curl_->easy_perform(handle_) == CURLE_OK; }

std::string get_text(const std::string& url, const std::string& user_agent, const std::atomic<bool>* stop,
                     TransferLimits limits)
{
    Transfer transfer(stop, limits);
    if (transfer.handle() == nullptr)
        return std::string();
    Body body;
    body.limit = limits.max_body_bytes;
    if (body.limit != 0)
        transfer.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(body.limit));
    transfer.set(CURLOPT_URL, url.c_str());
    transfer.set(CURLOPT_USERAGENT, user_agent.c_str());
    transfer.set(CURLOPT_FAILONERROR, 1L);
    transfer.set(CURLOPT_WRITEFUNCTION, &append_text);
    transfer.set(CURLOPT_WRITEDATA, static_cast<void*>(&body));
    if (!transfer.perform())
        return std::string();
    return body.text;
}

namespace testing {

void set_library_name(const std::string& name)
{
    Loader& l = loader();
    std::lock_guard lock(l.mutex);
    l.name = name.empty() ? installed_library : name;
    l.tried = false;
    l.loaded = nullptr;
}

} // namespace testing

} // namespace oxlin::kite::web
