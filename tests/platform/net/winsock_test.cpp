/*
 * Checks that the Winsock calls, running over the system's own sockets, give Winsock's results and
 * error numbers. Plain tests cover what needs no startup: the error table, address text and the
 * refusal of calls made too early. The fixture's tests run between WSAStartup and WSACleanup and
 * talk to real ports on the local machine, connecting without blocking and then waiting with
 * select. Name lookup goes through a resolver set by the test, so it needs no network.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/net/net_testing.h"
#include "platform/net/sys_sockets.h"
#include "platform/win32/winsock.h"
#include "tests/support/http_server.h"

namespace {

// Each startup is paired with a cleanup, which also leaves WinsockStartup's test, run without this
// fixture, in the state it needs. Clearing the resolver keeps one test's names from answering in
// the next.
struct Winsock : ::testing::Test {
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    }
    void TearDown() override
    {
        platform::net::testing::set_resolver(nullptr);
        WSACleanup();
    }

    // Starts a connect that may still be pending on return: connect_error is 0 when it finished at
    // once, otherwise the Winsock error. The caller owns the socket and must close it.
    static SOCKET connect_to(int port, int* connect_error)
    {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ULONG on = 1;
        EXPECT_EQ(ioctlsocket(s, static_cast<long>(FIONBIO), &on), 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // The port has to be swapped to network order; inet_addr already returns the address that
        // way.
        a.sin_port = htons(static_cast<USHORT>(port));
        a.sin_addr.s_addr = inet_addr("127.0.0.1");
        *connect_error = connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : WSAGetLastError();
        return s;
    }

    // select on one socket for writing (and exceptions), bounded at two seconds.
    static void wait_write(SOCKET s, bool* writable, bool* failed)
    {
        // A timeout makes the assertion below leave only this helper, with both outputs untouched.
        // Callers therefore start them at the opposite of what they expect, so that a timeout
        // cannot pass for a result.
        fd_set w, e;
        FD_ZERO(&w);
        FD_ZERO(&e);
        FD_SET(s, &w);
        FD_SET(s, &e);
        TIMEVAL timeout{2, 0};
        // Winsock ignores the first argument, so 0 is right here where POSIX wants the highest
        // descriptor plus one.
        ASSERT_GT(select(0, nullptr, &w, &e, &timeout), 0);
        *writable = FD_ISSET(s, &w);
        *failed = FD_ISSET(s, &e);
    }
};

// Several errno values may share one Winsock number: EPIPE becomes WSAECONNRESET, which the send
// after the server's close relies on.
TEST(WinsockErrors, ErrnoMapsOntoWinsockNumbers)
{
    const struct {
        int e;
        int wsa;
    } table[] = {{EINPROGRESS, WSAEWOULDBLOCK}, {EAGAIN, WSAEWOULDBLOCK}, {ECONNREFUSED, WSAECONNREFUSED},
                 {ECONNRESET, WSAECONNRESET},   {EPIPE, WSAECONNRESET},   {ETIMEDOUT, WSAETIMEDOUT},
                 {ENOTSOCK, WSAENOTSOCK},       {EISCONN, WSAEISCONN},    {EALREADY, WSAEALREADY},
                 {ENETUNREACH, WSAENETUNREACH}, {EMFILE, WSAEMFILE},      {ENOTCONN, WSAENOTCONN}};
    for (const auto& row : table)
        EXPECT_EQ(platform::net::winsock_error_from_errno(row.e), row.wsa) << std::strerror(row.e);
}

TEST(WinsockAddresses, DottedTextOnly)
{
    EXPECT_EQ(inet_addr("127.0.0.1"), htonl(0x7F000001u));
    EXPECT_EQ(inet_addr("10.1.2.255"), htonl(0x0A0102FFu));
    // One broken form each: empty, a name, too few or too many parts, a part over 255, a trailing
    // space, an empty part and a part of four digits.
    for (const char* bad : {"", "localhost", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", "1..2.3", "1.2.3.0004"})
        EXPECT_EQ(inet_addr(bad), INADDR_NONE) << bad;
    // This value holds on a little-endian machine, where host and network order differ.
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(ntohl(htonl(0x01020304u)), 0x01020304u);
}

// Needs a moment when no startup is outstanding, so it does not use the fixture.
TEST(WinsockStartup, CallsBeforeStartupFail)
{
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

TEST_F(Winsock, RefusedNonBlockingConnectShowsInTheExceptionSet)
{
    int error = 0;
    SOCKET s = connect_to(ox_test::unused_local_port(), &error);
    ASSERT_NE(s, INVALID_SOCKET);
    // POSIX select marks a refused socket as writable, while Winsock shows it in the exception set
    // alone. The two checks below hold the platform to the Winsock form.
    if (error != 0) {
        EXPECT_EQ(error, WSAEWOULDBLOCK);
        bool writable = true, failed = false;
        wait_write(s, &writable, &failed);
        EXPECT_TRUE(failed);
        EXPECT_FALSE(writable);
    }
    EXPECT_EQ(closesocket(s), 0);
}

TEST_F(Winsock, ConnectSendAndReceiveWithTheServer)
{
    ox_test::HttpTestServer server({{"HTTP/1.0 200 OK\r\n\r\nhi"}});
    int error = 0;
    SOCKET s = connect_to(server.port(), &error);
    EXPECT_TRUE(error == 0 || error == WSAEWOULDBLOCK);
    bool writable = false, failed = true;
    wait_write(s, &writable, &failed);
    EXPECT_TRUE(writable);
    EXPECT_FALSE(failed);
    const char request[] = "GET / HTTP/1.0\r\n\r\n";
    EXPECT_EQ(send(s, request, int(sizeof request - 1), 0), int(sizeof request - 1));
    std::string reply;
    // The 21-byte reply may arrive in pieces, so reading goes on until recv gives 0 at the
    // server's close. The pass limit keeps a fault from looping forever.
    for (int pass = 0; pass < 100; ++pass) {
        fd_set r;
        // select overwrites the set with its answer, so it is filled again on each pass.
        FD_ZERO(&r);
        FD_SET(s, &r);
        TIMEVAL timeout{2, 0};
        ASSERT_GT(select(0, &r, nullptr, nullptr, &timeout), 0);
        char bytes[64];
        int n = recv(s, bytes, sizeof bytes, 0);
        if (n <= 0)
            break;
        reply.append(bytes, std::size_t(n));
    }
    EXPECT_EQ(reply, "HTTP/1.0 200 OK\r\n\r\nhi");
    EXPECT_EQ(server.requests().at(0), request);
    // The server has closed: sending again fails with an error instead of raising SIGPIPE.
    int result = 0;
    // The first send after the close can still succeed, because the peer's reset arrives only
    // afterwards; hence the repeated tries.
    for (int i = 0; i < 50 && result != SOCKET_ERROR; ++i)
        result = send(s, request, 8, 0);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    closesocket(s);
}

TEST_F(Winsock, GetHostByNameAsksTheResolver)
{
    platform::net::testing::set_resolver([](const std::string& name, std::vector<std::uint32_t>& out) {
        if (name != "crash.example")
            return false;
        // Addresses are handed over in network order, as hostent stores them.
        out = {htonl(0x7F000001u), htonl(0x7F000002u)};
        return true;
    });
    hostent* entry = gethostbyname("crash.example");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->h_addrtype, AF_INET);
    EXPECT_EQ(entry->h_length, 4);
    std::uint32_t first = 0;
    // h_addr is a char pointer to the first list entry, so the four bytes are copied out rather
    // than read through a cast.
    std::memcpy(&first, entry->h_addr, 4);
    EXPECT_EQ(first, htonl(0x7F000001u));
    ASSERT_NE(entry->h_addr_list[1], nullptr);
    // Two addresses, then the null that ends the list.
    EXPECT_EQ(entry->h_addr_list[2], nullptr);
    EXPECT_EQ(gethostbyname("elsewhere.example"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

} // namespace
