/*
 * Runs HTTPTransfer against a small server on the local machine and against a demo recording held
 * in memory. A transfer is started with a URL and the full request text, works in the background,
 * and is then waited for before its result and content are read. Demo tests go further: Poll
 * records each change of result into a bit buffer, and a replay reads the changes back by transfer
 * id without touching the network. The transfer ids, the installed demo, the resolved names and
 * the proxy variable outlive a single transfer, so the tests set them before a start and put back
 * the ones that could disturb a later test.
 */
#include <gtest/gtest.h>

#include "appframework/net/http_demo.h"
#include "appframework/net/http_transfer.h"
#include "appframework/net/http_transfer_testing.h"
#include "platform/win32/time.h"
#include "tests/support/http_server.h"

namespace {

using Kite::HTTPTransfer;
using ox_test::HttpTestServer;

// The complete request as it goes over the wire, blank line included; the server's copy is
// compared with it byte for byte.
const std::string kRequest = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

struct ReplyCase {
    const char* name;
    std::string reply;
    // Sends the reply one byte at a time, so that headers and chunk sizes arrive cut at every
    // possible place.
    bool byte_by_byte;
    // In the table, 0 is an answered request, 3 a page not found and 4 a redirect.
    int result;
    std::string content;
};

TEST(HTTPTransfer, RepliesGiveTheirResultAndContent)
{
    // The length of 5 cuts off EXTRA. Chunk sizes are hexadecimal, so "a" announces ten bytes, and
    // a space after the size is accepted. When the connection closes early or a chunk size can't
    // be read, the result is still 0 and the content is what came before, such as "hel" out of 50
    // bytes. With the identity coding, text that looks like a chunk end is plain content.
    const ReplyCase cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", false, 0, "hello"},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nhello", false, 3, ""},
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: /y\r\n\r\n", false, 4, ""},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false, 0, "hello"},
        {"chunked bytes", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2 \r\nlo\r\n0\r\n\r\n",
         true, 0, "hello"},
        // A coding nobody asked for, and the bytes not in it: answered (the server took the request), no body.
        {"other coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false, 0,
         ""},
        {"identity", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\nhello\r\n0\r\n", false, 0,
         "hello\r\n0\r\n"},
        {"until close", "HTTP/1.0 200 OK\r\n\r\nall of it", true, 0, "all of it"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nmore\r\n", false,
         0, "hello"},
        {"early close", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhel", false, 0, "hel"},
        {"early close chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\nhel", false, 0, "hel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server({{c.reply, c.byte_by_byte}});
        HTTPTransfer transfer;
        transfer.StartRequest(server.url("/x"), kRequest);
        // The worker may finish before this line runs, so either state is right: still running, or
        // already no longer pending.
        EXPECT_EQ(transfer.GetResult() == HTTPTransfer::kRunning || !transfer.IsPending(), true);
        transfer.WaitUntilDone();
        EXPECT_EQ(transfer.GetResult(), c.result);
        EXPECT_EQ(transfer.GetContent(), c.content);
        // The server is stopped before its record of requests is read.
        server.stop();
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0], kRequest); // sent as given, no header of libcurl's own
    }
}

TEST(HTTPTransfer, LargeRequestArrivesWhole)
{
    std::string body(300000, 'b');
    // Every seventh byte gets a letter that changes with its position, so that a lost or swapped
    // piece of the body would show.
    for (std::size_t i = 0; i < body.size(); i += 7)
        body[i] = char('a' + i % 26);
    std::string request =
        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    HttpTestServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    HTTPTransfer transfer;
    transfer.StartRequest(server.url(), request);
    transfer.WaitUntilDone();
    EXPECT_EQ(transfer.GetResult(), 0);
    EXPECT_EQ(transfer.GetContent(), "ok");
    server.stop();
    ASSERT_EQ(server.requests().size(), 1u);
    // Compared inside EXPECT_TRUE, so that a failure doesn't print two texts of 300000 bytes.
    EXPECT_TRUE(server.requests()[0] == request);
}

TEST(HTTPTransfer, ConnectionFailures)
{
    {
        HTTPTransfer transfer;
        // Nothing listens on this port, so the name resolves but the connection is refused.
        transfer.StartRequest("http://127.0.0.1:" + std::to_string(ox_test::unused_local_port()) + "/", kRequest);
        transfer.WaitUntilDone();
        EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kConnectFailed);
    }
    {
        // A label longer than a name may hold: no resolver can answer it, and no query leaves the machine.
        HTTPTransfer transfer;
        transfer.StartRequest("http://" + std::string(70, 'n') + ".invalid/", kRequest);
        transfer.WaitUntilDone();
        EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kUnresolved);
    }
    {
        // A request text that is no request is not sent.
        HttpTestServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
        HTTPTransfer transfer;
        transfer.StartRequest(server.url(), "hello\r\n\r\n");
        transfer.WaitUntilDone();
        EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kSendFailed);
        server.stop();
        // The count of connections, not of requests: the text is turned down before the server is
        // even contacted.
        EXPECT_EQ(server.connections(), 0);
    }
}

TEST(HTTPTransfer, ResolvedNameConnects)
{
    HttpTestServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    // An entry reads name, port, address, and so applies to this server's port alone.
    Kite::testing::set_resolved_names({"dumps.example:" + std::to_string(server.port()) + ":127.0.0.1"});
    HTTPTransfer transfer;
    // The URL carries no scheme, which is accepted and taken as plain HTTP.
    transfer.StartRequest("dumps.example:" + std::to_string(server.port()), kRequest);
    transfer.WaitUntilDone();
    // Emptied after the wait, when the worker no longer needs the name, so that later tests
    // resolve as usual.
    Kite::testing::set_resolved_names({});
    EXPECT_EQ(transfer.GetResult(), 0);
    EXPECT_EQ(transfer.GetContent(), "ok");
}

// The player's proxy carries the request, as the environment names it; without the proxy the name would not
// resolve at all.
TEST(HTTPTransfer, GoesThroughTheProxyTheEnvironmentNames)
{
    HttpTestServer proxy({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    // Set before the start and removed after the wait, because the variable belongs to the whole
    // process and must hold while the worker runs.
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
    HTTPTransfer transfer;
    // A DNS label holds at most 63 characters, so this one of 70 can't resolve, and a success
    // proves that the proxy was used.
    const std::string host = std::string(70, 'p') + ".invalid";
    transfer.StartRequest("http://" + host + "/dumps/dump.php",
                          "POST /dumps/dump.php HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 4\r\n\r\nbody");
    transfer.WaitUntilDone();
    unsetenv("http_proxy");
    EXPECT_EQ(transfer.GetResult(), 0);
    EXPECT_EQ(transfer.GetContent(), "ok");
    proxy.stop();
    ASSERT_EQ(proxy.requests().size(), 1u);
    const std::string request = proxy.requests()[0];
    // A proxy needs the full URL in the request line, so the path given above is expanded on the
    // way. Searching backwards from position 0 tests for a prefix.
    EXPECT_EQ(request.rfind("POST http://" + host + "/dumps/dump.php HTTP/1.1\r\n", 0), 0u) << request;
    // The last eight bytes are the four of the blank line and the four of the body, so the body
    // follows the headers unchanged.
    EXPECT_EQ(request.substr(request.size() - 8), "\r\n\r\nbody");
}

TEST(HTTPTransfer, AbortWhileWaitingEndsWithFive)
{
    // The reply has no bytes, so the transfer is left waiting for an answer.
    HttpTestServer server({{"", false, true}});
    HTTPTransfer transfer;
    transfer.StartRequest(server.url(), kRequest);
    // Waits up to 2.5 s, 250 times 10 ms, for the request to arrive, so that the abort hits a
    // transfer waiting for its reply and not one still connecting.
    for (int i = 0; i < 250 && server.requests().empty(); ++i)
        Sleep(10);
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kRunning);
    transfer.Abort();
    // The result is read after the worker has ended, not straight after the abort.
    transfer.WaitUntilDone();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kAborted);
    // A new request replaces the aborted one.
    transfer.Clear();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kIdle);
}

TEST(HTTPTransfer, SplitsTheUrl)
{
    // A missing path becomes "/" and a missing port 80. The port 99999 is above 65535 and also
    // falls back to 80. Inside brackets the colons belong to the address, and a bracket that is
    // never closed leaves the whole text up to the slash as the host.
    const struct {
        const char* url;
        const char* host;
        int port;
        const char* path;
    } table[] = {
        {"host", "host", 80, "/"},
        {"http://h:8080/x", "h", 8080, "/x"},
        {"http://dumps.example/dumps/dump.php?a=1", "dumps.example", 80, "/dumps/dump.php?a=1"},
        {"//h/", "h", 80, "/"},
        {"h:99999/p", "h", 80, "/p"},
        {"", "", 80, "/"},
        {"http://[::1]:8080/x", "[::1]", 8080, "/x"},
        {"[fe80::2]/p", "[fe80::2]", 80, "/p"},
        {"[::1:80/p", "[::1:80", 80, "/p"},
    };
    for (const auto& row : table) {
        HTTPTransfer transfer;
        transfer.SplitUrl(row.url);
        EXPECT_EQ(transfer.GetHost(), row.host) << row.url;
        EXPECT_EQ(transfer.GetPort(), row.port) << row.url;
        EXPECT_EQ(transfer.GetPath(), row.path) << row.url;
        // Splitting a URL already marks the transfer as running, even for an empty URL and before
        // a request is sent.
        EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kRunning);
    }
}

TEST(HTTPTransfer, ARequestTakesTwoNumbers)
{
    // The new transfer takes 100, SplitUrl moves the id on by two to 102, and Clear by one to 103.
    // The demo tests rely on this count.
    Kite::testing::set_next_transfer_id(100);
    HTTPTransfer transfer;
    EXPECT_EQ(transfer.GetId(), 100);
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kIdle);
    transfer.SplitUrl("host");
    EXPECT_EQ(transfer.GetId(), 102);
    transfer.Clear();
    EXPECT_EQ(transfer.GetId(), 103);
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kIdle);
}

// A demo over one bit buffer: messages are a 0 bit and five bits of message number, as the application writes them.
struct FakeDemo : Kite::HTTPTransferDemo {
    // One buffer serves both ways: a recording is written to its end and then read from the start.
    Kite::Buffer buffer;
    bool playing = false, recording = false;
    int deltas = 0, consumed = 0;

    bool IsPlayingDemo() const override { return playing; }
    bool IsRecordingDemo() const override { return recording; }
    // Returns the buffer placed just after the six header bits when the wanted message is next.
    // Otherwise it returns null with the read position unchanged, so another reader can still take
    // the message.
    Kite::Buffer* DueDemoMessage(int message) override
    {
        if (buffer.IsAtEnd())
            return nullptr;
        int at = buffer.GetReadPosition();
        // The number is read only if the first bit is 0, so one or six bits may have been used up;
        // going back to the saved position covers both.
        if (buffer.ReadBits(1, false) == 0 && buffer.ReadBits(5, false) == message)
            return &buffer;
        SetDemoReadPosition(at);
        return nullptr;
    }
    void ConsumeDemoMessage() override { ++consumed; }
    int GetDemoReadPosition() const override { return buffer.GetReadPosition(); }
    void SetDemoReadPosition(int bit_position) override
    {
        buffer.Rewind();
        // Moves forward by reading and dropping up to 16 bits at a time: position 38 takes reads
        // of 16, 16 and 6.
        for (int left = bit_position; left > 0; left -= 16)
            buffer.ReadBits(left < 16 ? left : 16, false);
    }
    Kite::Buffer* BeginDemoMessage() override
    {
        // Hands out the buffer without writing to it, so the 0 bit and the number found later are
        // written by the transfer.
        ++deltas;
        return &buffer;
    }
};

TEST(HTTPTransfer, RecordsResultChangesAndReplaysThemWithoutNetwork)
{
    FakeDemo demo;
    demo.recording = true;
    // The demo is a local object and the pointer is kept beyond this call, so it is set to null
    // before the test returns.
    Kite::SetHTTPTransferDemo(&demo);
    // The reply waits until the main thread has seen the request running, or a worker that ends before the first
    // poll leaves only its end in the recording.
    HttpTestServer server({{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", .gated = true}});
    Kite::testing::set_next_transfer_id(500);
    int recorded_id = 0;
    {
        HTTPTransfer transfer;
        transfer.StartRequest(server.url(), kRequest);
        recorded_id = transfer.GetId();
        // Records the running state while the reply is still held back; the release after it lets
        // the transfer finish.
        transfer.Poll();
        server.release();
        transfer.WaitUntilDone();
        transfer.Poll(); // the last change may come after the worker's end
        EXPECT_EQ(transfer.GetResult(), 0);
        // Nothing has changed since the last poll, so this one must not add a third message.
        transfer.Poll();
    }
    server.stop();
    EXPECT_EQ(recorded_id, 502);
    EXPECT_EQ(demo.deltas, 2); // running, then done

    // The message layout: 0 bit, 14 in five bits, the id, the result byte, the content string.
    demo.buffer.Rewind();
    EXPECT_EQ(demo.buffer.ReadBits(1, false), 0);
    EXPECT_EQ(demo.buffer.ReadBits(5, false), 14);
    EXPECT_EQ(demo.buffer.ReadInt32(), recorded_id);
    // The first message holds the running state, 2, with no content yet; the second holds 0 and
    // the full content.
    EXPECT_EQ(demo.buffer.ReadByte(), 2);
    EXPECT_EQ(demo.buffer.ReadString(), "");
    EXPECT_EQ(demo.buffer.ReadBits(1, false), 0);
    EXPECT_EQ(demo.buffer.ReadBits(5, false), 14);
    EXPECT_EQ(demo.buffer.ReadInt32(), recorded_id);
    EXPECT_EQ(demo.buffer.ReadByte(), 0);
    EXPECT_EQ(demo.buffer.ReadString(), "hello");

    demo.buffer.Rewind();
    demo.recording = false;
    demo.playing = true;
    const int connections = server.connections();
    // Starting from the same number gives the replayed transfer the id 502 again; with another id
    // the recorded messages would not be its own.
    Kite::testing::set_next_transfer_id(500);
    {
        HTTPTransfer transfer;
        transfer.StartRequest(server.url(), kRequest);
        EXPECT_EQ(transfer.GetId(), recorded_id);
        // No worker brings the end here: the wait has to read the recorded messages until the
        // result is no longer running.
        transfer.WaitUntilDone();
        EXPECT_EQ(transfer.GetResult(), 0);
        EXPECT_EQ(transfer.GetContent(), "hello");
    }
    EXPECT_EQ(demo.consumed, 2);
    // An unchanged count shows that the replay never contacted the server, although it was given
    // its URL.
    EXPECT_EQ(server.connections(), connections);
    Kite::SetHTTPTransferDemo(nullptr);
}

TEST(HTTPTransfer, LeavesAnotherTransfersMessageUnread)
{
    FakeDemo demo;
    // A finished result written by hand in the recorded layout, for the transfer with id 77.
    demo.buffer.WriteBits(0, 1);
    demo.buffer.WriteBits(14, 5);
    demo.buffer.WriteInt32(77);
    demo.buffer.WriteByte(0);
    demo.buffer.WriteString("other");
    demo.playing = true;
    Kite::SetHTTPTransferDemo(&demo);
    // The transfer starts at 10 and gets 12 with its request, so the message for 77 is not its
    // own.
    Kite::testing::set_next_transfer_id(10);
    HTTPTransfer transfer;
    transfer.StartRequest("host", kRequest);
    transfer.Poll();
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kRunning);
    EXPECT_EQ(demo.consumed, 0);
    EXPECT_EQ(demo.buffer.GetReadPosition(), 6); // put back before the number: the message stays due
    EXPECT_EQ(demo.buffer.ReadInt32(), 77);
    EXPECT_EQ(transfer.GetContent(), "");
    // The transfer is still running, so it is ended while the demo is installed.
    transfer.Clear();
    Kite::SetHTTPTransferDemo(nullptr);
}

} // namespace
