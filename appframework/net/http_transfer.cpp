// The HTTP transfer's worker (over libcurl), its URL split and its demo step.
#include "appframework/net/http_transfer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "appframework/net/http_demo.h"
#include "appframework/net/http_transfer_testing.h"
#include "oxlin/core/log.h"
#include "oxlin/utils/string_utils.h"
#include "platform/debug/crash_stack.h"
#include "platform/win32/time.h"

namespace Kite {

namespace {

std::atomic<int> next_transfer_id{1};
std::atomic<HTTPTransferDemo*> the_demo{nullptr};
std::mutex resolved_names_mutex;
std::vector<std::string> resolved_names;

// libcurl's global set-up, once, before main (no thread runs yet, as curl_global_init asks). It counts its
// callers, so the framework's other libcurl clients doing the same is harmless.
bool transfer_curl_ready()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return ready;
}
const bool transfer_curl_ready_at_load = transfer_curl_ready();

int take_transfer_id() { return next_transfer_id.fetch_add(1); }

} // namespace

namespace testing {
void set_next_transfer_id(int id) { next_transfer_id = id; }
void set_resolved_names(std::vector<std::string> names)
{
    std::lock_guard<std::mutex> lock(resolved_names_mutex);
    resolved_names = std::move(names);
}
} // namespace testing

void SetHTTPTransferDemo(HTTPTransferDemo* demo) { the_demo.store(demo); }
HTTPTransferDemo* GetHTTPTransferDemo() { return the_demo.load(); }

HTTPTransfer& GetHTTPTransfer()
{
    static HTTPTransfer transfer;
    return transfer;
}

HTTPTransfer::HTTPTransfer() : id_(take_transfer_id()) {}

HTTPTransfer::~HTTPTransfer()
{
    stop_ = true;
    aborted_ = true;
    while (thread_running_.load())
        Sleep(20);
}

std::string HTTPTransfer::GetContent() const
{
    std::lock_guard<std::mutex> lock(content_mutex_);
    return content_;
}

void HTTPTransfer::Abort()
{
    stop_ = true;
    aborted_ = true;
}

void HTTPTransfer::Clear()
{
    if (thread_running_.load()) {
        stop_ = true;
        aborted_ = true;
        WaitUntilDone();
        while (thread_running_.load())
            Sleep(20);
    }
    id_ = take_transfer_id();
    result_ = kIdle;
    recorded_result_ = kIdle;
    stop_ = false;
    aborted_ = false;
    pending_ = false;
    {
        std::lock_guard<std::mutex> lock(content_mutex_);
        content_.clear();
    }
    url_.clear();
    request_.clear();
    path_.clear();
}

void HTTPTransfer::SplitUrl(const std::string& url)
{
    Clear();
    id_ = take_transfer_id();
    url_ = url;
    stop_ = false;
    result_ = kRunning;
    {
        std::lock_guard<std::mutex> lock(content_mutex_);
        content_.clear();
    }
    port_ = 80;
    port_given_ = false;
    std::size_t start = url.find("//");
    start = start == std::string::npos ? 0 : start + 2;
    std::size_t slash = url.find('/', start);
    if (slash == std::string::npos) {
        host_ = url.substr(start);
        // One character rather than a literal: GCC 12 at -O3 takes a literal's inlined assignment for an unbounded
        // copy and fails -Werror=stringop-overflow on it.
        path_.assign(1, '/');
    } else {
        host_ = url.substr(start, slash - start);
        path_ = url.substr(slash);
    }
    // A literal IPv6 address stands in brackets ("[::1]:8080") and keeps them, as the URL given to libcurl wants;
    // its port is the colon after the closing bracket.
    const std::size_t bracket = host_.starts_with('[') ? host_.find(']') : 0;
    std::size_t colon = bracket == std::string::npos ? std::string::npos : host_.find(':', bracket);
    if (colon != std::string::npos) {
        int port = 0;
        // A port that is not a decimal number in range leaves the default.
        if (ParseInt(host_.substr(colon + 1), port) && port > 0 && port < 65536 &&
            host_.compare(colon + 1, 2, "0x") != 0 && host_.compare(colon + 1, 2, "0X") != 0) {
            port_ = port;
            port_given_ = true;
        }
        host_.erase(colon);
    }
}

void HTTPTransfer::StartRequest(const std::string& url, const std::string& request)
{
    SplitUrl(url);
    request_ = request;
    pending_ = true;
    HTTPTransferDemo* demo = GetHTTPTransferDemo();
    if (demo && demo->IsPlayingDemo())
        return;
    thread_running_ = true;
    std::thread(thread_main, this).detach();
}

void HTTPTransfer::Poll() { demo_step(); }

void HTTPTransfer::WaitUntilDone()
{
    while (pending_.load()) {
        demo_step();
        if (!pending_.load())
            break;
        Sleep(20);
    }
}

void HTTPTransfer::demo_step()
{
    HTTPTransferDemo* demo = GetHTTPTransferDemo();
    if (demo == nullptr)
        return;
    if (demo->IsPlayingDemo()) {
        Buffer* buffer = demo->DueDemoMessage(kDemoMessage);
        if (buffer == nullptr)
            return;
        const int position = demo->GetDemoReadPosition();
        if (buffer->ReadInt32() != id_.load()) {
            demo->SetDemoReadPosition(position);
            return;
        }
        const int result = buffer->ReadByte();
        std::string content = buffer->ReadString();
        {
            std::lock_guard<std::mutex> lock(content_mutex_);
            content_ = std::move(content);
        }
        result_ = result;
        recorded_result_ = result;
        // A replayed transfer has no worker: its end in the demo ends the request.
        if (result != kRunning)
            pending_ = false;
        demo->ConsumeDemoMessage();
        return;
    }
    if (demo->IsRecordingDemo()) {
        const int result = result_.load();
        if (result == recorded_result_)
            return;
        Buffer* buffer = demo->BeginDemoMessage();
        if (buffer == nullptr)
            return;
        buffer->WriteBits(0, 1);
        buffer->WriteBits(kDemoMessage, 5);
        buffer->WriteInt32(id_.load());
        buffer->WriteByte(static_cast<unsigned char>(result));
        buffer->WriteString(result == kRunning ? std::string() : GetContent());
        recorded_result_ = result;
    }
}

void HTTPTransfer::thread_main(HTTPTransfer* transfer)
{
    platform::debug::prepare_thread_for_crash();
    transfer->Run();
}

void HTTPTransfer::fail(int result)
{
    result_ = result;
    stop_ = true;
}

namespace {

// The caller's request text taken apart for libcurl: the request line, the header lines in their order and the
// body after the empty line.
struct HttpRequestParts {
    std::string method, target, version;
    std::vector<std::string> headers;
    std::string body;
};

bool http_header_is(const std::string& line, const char* name)
{
    // Header names are case-insensitive.
    const std::size_t n = std::strlen(name);
    if (line.size() <= n || line[n] != ':')
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool split_http_request(const std::string& text, HttpRequestParts& parts)
{
    std::size_t head_end = text.find("\r\n\r\n");
    const std::string head = text.substr(0, head_end);
    if (head_end != std::string::npos)
        parts.body = text.substr(head_end + 4);
    std::size_t line_start = 0;
    for (bool first = true; line_start <= head.size(); first = false) {
        std::size_t line_end = head.find("\r\n", line_start);
        if (line_end == std::string::npos)
            line_end = head.size();
        const std::string line = head.substr(line_start, line_end - line_start);
        line_start = line_end + 2;
        if (first) {
            const std::size_t a = line.find(' '), b = line.rfind(' ');
            if (a == std::string::npos || b == a || line.compare(b + 1, 5, "HTTP/") != 0)
                return false;
            parts.method = line.substr(0, a);
            parts.target = line.substr(a + 1, b - a - 1);
            parts.version = line.substr(b + 1);
        } else if (!line.empty()) {
            parts.headers.push_back(line);
        }
    }
    return !parts.method.empty() && !parts.target.empty() && parts.target[0] == '/';
}

// The result of a transfer that libcurl ended with `code`, the reply's status being `status` (0: none came).
int transfer_result_of(CURLcode code, long status)
{
    if (status == 404)
        return HTTPTransfer::kNotFound;
    if (status != 0 && status != 200)
        return HTTPTransfer::kBadStatus;
    if (status == 200)
        // A 200 reply cut short (the server closed, or broke its chunking) gives what came: it was received
        // until the connection ended.
        return HTTPTransfer::kDone;
    switch (code) {
    case CURLE_OK:
    case CURLE_GOT_NOTHING:
        return HTTPTransfer::kDone;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HTTPTransfer::kUnresolved;
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return HTTPTransfer::kConnectFailed;
    case CURLE_SEND_ERROR:
        return HTTPTransfer::kSendFailed;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HTTPTransfer::kBadStatus;
    default:
        return HTTPTransfer::kSocketError;
    }
}

// Hands the request to libcurl: its address, the caller's headers (libcurl's own defaults switched off), its
// method and its body. The header list it returns must outlive the transfer.
curl_slist* set_up_request(CURL* easy, HttpRequestParts& parts, const std::string& address)
{
    curl_slist* headers = nullptr;
    bool has_accept = false, has_type = false, has_expect = false;
    for (std::string& line : parts.headers) {
        // The body's own length, whatever the text said: a wrong one would leave the server waiting.
        if (http_header_is(line, "Content-Length"))
            line = "Content-Length: " + std::to_string(parts.body.size());
        has_accept = has_accept || http_header_is(line, "Accept");
        has_type = has_type || http_header_is(line, "Content-Type");
        has_expect = has_expect || http_header_is(line, "Expect");
        headers = curl_slist_append(headers, line.c_str());
    }
    // The request goes with the caller's headers only: libcurl's own defaults are switched off.
    if (!has_accept)
        headers = curl_slist_append(headers, "Accept:");
    if (!has_type)
        headers = curl_slist_append(headers, "Content-Type:");
    if (!has_expect)
        headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     parts.version == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 20L);
    // A server that takes nothing and sends nothing for a minute has gone; a slow line still gets through.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (parts.method == "GET" && parts.body.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (parts.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (parts.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, parts.method.c_str());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(parts.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, parts.body.data());
    }
    return headers;
}

} // namespace

std::size_t HTTPTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<HTTPTransfer*>(self);
    const std::size_t length = size * count;
    if (transfer->stop_.load())
        return 0;
    std::lock_guard<std::mutex> lock(transfer->content_mutex_);
    if (transfer->content_.size() + length > kMaxContent) {
        transfer->fail(kSocketError);
        return 0;
    }
    transfer->content_.append(data, length);
    return length;
}

void HTTPTransfer::Run()
{
    HttpRequestParts parts;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    if (!split_http_request(request_, parts)) {
        oxlin::error_log << "HTTP transfer: not a request: " << request_.substr(0, request_.find("\r\n")) << std::endl;
        fail(kSendFailed);
    } else if (!transfer_curl_ready() || (easy = curl_easy_init()) == nullptr ||
               (multi = curl_multi_init()) == nullptr) {
        fail(kSocketError);
    }

    if (!stop_.load()) {
        const bool https = url_.starts_with("https://");
        std::string address = std::string(https ? "https://" : "http://") + host_;
        if (port_given_)
            address += ":" + std::to_string(port_);
        address += parts.target;
        {
            std::lock_guard<std::mutex> lock(resolved_names_mutex);
            for (const std::string& name : resolved_names)
                resolve = curl_slist_append(resolve, name.c_str());
        }
        if (resolve != nullptr)
            curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
        headers = set_up_request(easy, parts, address);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HTTPTransfer::on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

        oxlin::info_log << parts.method << ' ' << address << " (" << parts.body.size() << " bytes)" << std::endl;
        curl_multi_add_handle(multi, easy);
        int running = 1;
        // Short waits, so that an abort or the owner's end stops the transfer at once.
        while (running != 0 && !stop_.load()) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                fail(kSocketError);
                break;
            }
            if (running != 0)
                curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE || result_.load() != kRunning)
                continue;
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            const int result = transfer_result_of(message->data.result, status);
            oxlin::info_log << "HTTP transfer: " << curl_easy_strerror(message->data.result) << ", status " << status
                            << ", " << GetContent().size() << " bytes of reply" << std::endl;
            if (result != kDone) {
                std::lock_guard<std::mutex> lock(content_mutex_);
                content_.clear();
                fail(result);
            }
        }
        curl_multi_remove_handle(multi, easy);
    }

    if (multi != nullptr)
        curl_multi_cleanup(multi);
    if (easy != nullptr)
        curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
    request_.clear();
    if (aborted_.load()) {
        result_ = kAborted;
        pending_ = false;
        thread_running_ = false; // last act: the owner may destroy the transfer from here on
        return;
    }
    int expected = kRunning;
    result_.compare_exchange_strong(expected, kDone);
    pending_ = false;
    thread_running_ = false; // last act
}

} // namespace Kite
