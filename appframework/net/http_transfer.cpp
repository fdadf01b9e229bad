// The HTTP transfer's worker, its URL split and its demo step.
#include "appframework/net/http_transfer.h"

#include <algorithm>
#include <cstring>
#include <thread>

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

int take_transfer_id() { return next_transfer_id.fetch_add(1); }

} // namespace

namespace testing {
void set_next_transfer_id(int id) { next_transfer_id = id; }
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
    std::size_t colon = host_.find(':');
    if (colon != std::string::npos) {
        int port = 0;
        // A port that is not a decimal number in range leaves the default.
        if (ParseInt(host_.substr(colon + 1), port) && port > 0 && port < 65536 &&
            host_.compare(colon + 1, 2, "0x") != 0 && host_.compare(colon + 1, 2, "0X") != 0)
            port_ = port;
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

void HTTPTransfer::append_content(const char* data, std::size_t length)
{
    std::lock_guard<std::mutex> lock(content_mutex_);
    if (content_.size() + length > kMaxContent) {
        fail(kSocketError);
        return;
    }
    content_.append(data, length);
}

bool HTTPTransfer::WaitForSocket(bool read, bool write)
{
    if (stop_.load())
        return true;
    for (;;) {
        fd_set read_set, write_set, except_set;
        FD_ZERO(&read_set);
        FD_ZERO(&write_set);
        FD_ZERO(&except_set);
        if (read)
            FD_SET(socket_, &read_set);
        if (write)
            FD_SET(socket_, &write_set);
        FD_SET(socket_, &except_set);
        TIMEVAL timeout{0, 100000};
        int n = select(0, &read_set, &write_set, &except_set, &timeout);
        if (n == SOCKET_ERROR || FD_ISSET(socket_, &except_set)) {
            fail(kSocketError);
            return false;
        }
        if ((read && FD_ISSET(socket_, &read_set)) || (write && FD_ISSET(socket_, &write_set)) || stop_.load())
            return true;
    }
}

// Long on purpose: the transfer's stages on its worker thread in their order (resolve, connect, send, read the head
// and the body, chunked or not), each ending the run when asked to stop; split, every stage would need the whole
// state passed on.
void HTTPTransfer::Run()
{
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) {
        socket_ = 0;
        fail(kSocketError);
    } else {
        ULONG non_blocking = 1;
        ioctlsocket(socket_, static_cast<long>(FIONBIO), &non_blocking);
    }

    sockaddr_in address{};
    if (!stop_.load()) {
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<USHORT>(port_));
        address.sin_addr.s_addr = inet_addr(host_.c_str());
        if (address.sin_addr.s_addr == INADDR_NONE) {
            hostent* entry = gethostbyname(host_.c_str());
            if (entry && entry->h_addr_list && entry->h_addr_list[0])
                std::memcpy(&address.sin_addr.s_addr, entry->h_addr_list[0], 4);
            else
                fail(kUnresolved);
        }
    }

    if (!stop_.load()) {
        if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                fail(kConnectFailed);
            if (!WaitForSocket(false, true))
                result_ = kConnectFailed;
        }
    }

    while (!request_.empty() && !stop_.load()) {
        oxlin::info_log << request_ << std::endl;
        if (!WaitForSocket(false, true) || stop_.load())
            break;
        int sent = ::send(socket_, request_.data(), static_cast<int>(request_.size()), 0);
        if (sent < 1) {
            fail(kSendFailed);
            break;
        }
        request_.erase(0, static_cast<std::size_t>(sent));
    }

    if (!stop_.load()) {
        std::string buffer;
        std::size_t pos = 0;
        std::size_t previous_pos = 0; // nothing parsed yet: the first pass reads
        bool headers_done = false;
        bool chunked = false;
        bool chunk_open = false;
        std::size_t chunk_left = 0;
        std::size_t content_length = 0;
        for (;;) {
            if (pos == previous_pos) {
                if (!WaitForSocket(true, false) || stop_.load())
                    break;
                char bytes[2049];
                int got = ::recv(socket_, bytes, static_cast<int>(sizeof bytes), 0);
                if (got < 1)
                    break;
                // Headers and chunk framing are bounded like the body, so a hostile server cannot grow this
                // without end.
                if (buffer.size() - pos + static_cast<std::size_t>(got) > kMaxContent + 4096) {
                    fail(kSocketError);
                    break;
                }
                buffer.append(bytes, static_cast<std::size_t>(got));
                oxlin::info_log << buffer << std::endl;
            }
            previous_pos = pos;
            if (!headers_done) {
                std::size_t end = buffer.find("\r\n", pos);
                if (end != std::string::npos) {
                    std::string line = buffer.substr(pos, end - pos);
                    pos = end + 2;
                    if (line.starts_with("HTTP/1.")) {
                        std::string code = line.size() >= 12 ? line.substr(9, 3) : std::string();
                        if (code == "404") {
                            fail(kNotFound);
                        } else if (code != "200") {
                            fail(kBadStatus);
                        }
                    } else if (line == "Transfer-Encoding: chunked" ||
                               (line.starts_with("Transfer-Encoding: ") && line.substr(19) != "identity")) {
                        chunked = true;
                    } else if (line.starts_with("Content-Length: ")) {
                        int length = 0;
                        std::string digits = line.substr(16);
                        content_length = (!digits.starts_with("0x") && !digits.starts_with("0X") &&
                                          ParseInt(digits, length) && length > 0)
                                             ? static_cast<std::size_t>(length)
                                             : 0;
                    } else if (line.empty()) {
                        headers_done = true;
                    }
                }
            } else if (chunked) {
                if (!chunk_open) {
                    std::size_t end = buffer.find("\r\n", pos);
                    if (end != std::string::npos) {
                        int size = 0;
                        std::string line = TrimBlanks(buffer.substr(pos, end - pos));
                        if (line.empty() || !ParseInt("0x" + line, size) || size <= 0)
                            break;
                        pos = end + 2;
                        chunk_open = true;
                        chunk_left = static_cast<std::size_t>(size);
                    }
                }
                if (chunk_open) {
                    std::size_t take = std::min(chunk_left, buffer.size() - pos);
                    append_content(buffer.data() + pos, take);
                    pos += take;
                    chunk_left -= take;
                    // The chunk's closing line end is skipped once it has arrived.
                    if (chunk_left == 0 && buffer.size() - pos >= 2) {
                        pos += 2;
                        chunk_open = false;
                    }
                }
            } else if (content_length > 0) {
                std::size_t take = std::min(content_length, buffer.size() - pos);
                append_content(buffer.data() + pos, take);
                pos += take;
                content_length -= take;
                if (content_length == 0)
                    break;
            } else {
                append_content(buffer.data() + pos, buffer.size() - pos);
                pos = buffer.size();
            }
            if (stop_.load())
                break;
            // What has been parsed is dropped, so that a long reply does not keep its whole text twice.
            if (pos > 65536) {
                buffer.erase(0, pos);
                previous_pos = previous_pos == pos ? 0 : std::string::npos;
                pos = 0;
            }
        }
    }

    if (socket_ != 0)
        closesocket(socket_);
    socket_ = 0;
    WSACleanup();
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
