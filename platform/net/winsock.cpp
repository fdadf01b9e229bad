// Windows Sockets 1.1 over the POSIX side in sys_sockets.cpp.
#include "platform/win32/winsock.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/net/net_testing.h"
#include "platform/net/sys_sockets.h"

namespace {

// Successful WSAStartup calls not yet matched by a WSACleanup; started() lets calls through while
// this is above zero.
std::atomic<int> startups{0};
std::mutex resolver_mutex;
platform::net::testing::Resolver test_resolver;

bool started()
{
    if (startups.load() > 0)
        return true;
    WSASetLastError(WSANOTINITIALISED);
    return false;
}

// Values beyond the int range, INVALID_SOCKET among them, become -1. A bare cast could cut a large
// value down to the number of some other open descriptor.
int fd_of(SOCKET s) { return s > static_cast<SOCKET>(0x7FFFFFFF) ? -1 : static_cast<int>(s); }

// Lets a caller set the error and return in one statement. socket() has to fail with
// INVALID_SOCKET instead, hence its comma expressions.
int failed(int error)
{
    WSASetLastError(error);
    return SOCKET_ERROR;
}

} // namespace

namespace platform::net::testing {
void set_resolver(Resolver resolver)
{
    std::lock_guard<std::mutex> lock(resolver_mutex);
    test_resolver = std::move(resolver);
}
} // namespace platform::net::testing

// Failures come back as the return value and leave the last error alone. Only a successful call
// raises the count, so only that one needs a WSACleanup.
int WSAStartup(WORD version_requested, LPWSADATA data)
{
    if (data == nullptr)
        return WSAEFAULT;
    // The low byte is the major version, the high byte the minor: 0x0101 asks for 1.1, 0x0202 asks
    // for 2.2 and is granted 1.1, and 0x0001 asks for 1.0 and is refused.
    BYTE major = static_cast<BYTE>(version_requested & 0xFF);
    BYTE minor = static_cast<BYTE>(version_requested >> 8);
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;
    std::memset(data, 0, sizeof *data);
    // The highest version this layer implements is 1.1; a request above it is granted 1.1, as Winsock does.
    data->wVersion = (major > 1 || minor > 1) ? MAKEWORD(1, 1) : version_requested;
    data->wHighVersion = MAKEWORD(1, 1);
    std::strcpy(data->szDescription, "POSIX sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 1024;
    data->iMaxUdpDg = 65467;
    ++startups;
    return 0;
}

int WSACleanup()
{
    // Lowers the count only while it is above zero. A failed exchange reloads n, so when two
    // threads race over a count of 1, one brings it to 0 and the other gets WSANOTINITIALISED.
    int n = startups.load();
    while (n > 0 && !startups.compare_exchange_weak(n, n - 1)) {
    }
    if (n <= 0)
        return failed(WSANOTINITIALISED);
    return 0;
}

// Socket errors share their store with GetLastError, so a SetLastError between the failed call and
// this one replaces the code.
int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

SOCKET socket(int af, int type, int protocol)
{
    if (!started())
        return INVALID_SOCKET;
    if (af != AF_INET)
        return failed(WSAEAFNOSUPPORT), INVALID_SOCKET;
    if (type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP))
        return failed(WSAEINVAL), INVALID_SOCKET;
    int error = 0;
    int fd = platform::net::sys_socket_tcp(&error);
    if (fd < 0)
        return failed(error), INVALID_SOCKET;
    return static_cast<SOCKET>(fd);
}

int closesocket(SOCKET s)
{
    if (!started())
        return SOCKET_ERROR;
    int fd = fd_of(s);
    if (fd < 0 || platform::net::sys_close(fd) != 0)
        return failed(WSAENOTSOCK);
    return 0;
}

int ioctlsocket(SOCKET s, long command, ULONG* argument)
{
    if (!started())
        return SOCKET_ERROR;
    if (argument == nullptr)
        return failed(WSAEFAULT);
    int error = 0;
    int fd = fd_of(s);
    if (fd < 0)
        return failed(WSAENOTSOCK);
    // FIONBIO has its top bit set, so the command may arrive as a negative long; the cast makes
    // both sides compare as unsigned.
    if (static_cast<ULONG>(command) == FIONBIO) {
        if (platform::net::sys_set_nonblocking(fd, *argument != 0, &error) < 0)
            return failed(error);
        return 0;
    }
    if (static_cast<ULONG>(command) == FIONREAD) {
        int n = platform::net::sys_bytes_readable(fd, &error);
        if (n < 0)
            return failed(error);
        *argument = static_cast<ULONG>(n);
        return 0;
    }
    return failed(WSAEINVAL);
}

int connect(SOCKET s, const sockaddr* name, int name_length)
{
    if (!started())
        return SOCKET_ERROR;
    if (name == nullptr || name_length < static_cast<int>(sizeof(sockaddr_in)))
        return failed(WSAEFAULT);
    // The copy avoids relying on the alignment of the caller's structure. It reads a whole
    // sockaddr_in, which is why the length is checked first.
    sockaddr_in address;
    std::memcpy(&address, name, sizeof address);
    if (address.sin_family != AF_INET)
        return failed(WSAEAFNOSUPPORT);
    int error = 0;
    int fd = fd_of(s);
    if (fd < 0)
        return failed(WSAENOTSOCK);
    // On a non-blocking socket the usual answer is SOCKET_ERROR with WSAEWOULDBLOCK. The caller
    // then waits with select, where the write set reports success and the except set failure.
    if (platform::net::sys_connect(fd, address.sin_addr.s_addr, address.sin_port, &error) < 0)
        return failed(error);
    return 0;
}

int send(SOCKET s, const char* buffer, int length, int /*flags*/)
{
    if (!started())
        return SOCKET_ERROR;
    // The length is cast to size_t further down, where -1 would become a huge count. A null buffer
    // passes only with length 0.
    if (length < 0 || (buffer == nullptr && length > 0))
        return failed(WSAEFAULT);
    int error = 0;
    int fd = fd_of(s);
    if (fd < 0)
        return failed(WSAENOTSOCK);
    int n = platform::net::sys_send(fd, buffer, length, &error);
    return n < 0 ? failed(error) : n;
}

int recv(SOCKET s, char* buffer, int length, int /*flags*/)
{
    if (!started())
        return SOCKET_ERROR;
    if (length < 0 || (buffer == nullptr && length > 0))
        return failed(WSAEFAULT);
    int error = 0;
    int fd = fd_of(s);
    if (fd < 0)
        return failed(WSAENOTSOCK);
    int n = platform::net::sys_recv(fd, buffer, length, &error);
    return n < 0 ? failed(error) : n;
}

// Gathers the three sets into one list with an entry for each descriptor, waits on it, and
// rewrites the sets to hold just what is ready. The first parameter is ignored, as in Winsock.
int select(int /*nfds*/, fd_set* read_set, fd_set* write_set, fd_set* except_set, const TIMEVAL* timeout)
{
    if (!started())
        return SOCKET_ERROR;
    std::vector<platform::net::WaitEntry> entries;
    for (int fd = 0; fd < FD_SETSIZE; ++fd) {
        platform::net::WaitEntry e;
        e.fd = fd;
        e.want_read = read_set && FD_ISSET(fd, read_set);
        e.want_write = write_set && FD_ISSET(fd, write_set);
        e.want_except = except_set && FD_ISSET(fd, except_set);
        if (e.want_read || e.want_write || e.want_except)
            entries.push_back(e);
    }
    if (entries.empty())
        return failed(WSAEINVAL); // Winsock refuses a select with no socket at all
    int timeout_ms = -1;
    if (timeout) {
        // Microseconds round up, so a very short wait does not become a poll that returns at once:
        // 0 s and 1 us give 1 ms, 1 s and 500 us give 1001 ms, and 0 with 0 stays 0. Results
        // outside the int range are clamped, and without a timeout the -1 waits without end.
        long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
        timeout_ms = ms < 0 ? 0 : (ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms));
    }
    int error = 0;
    int n = platform::net::sys_wait(entries, timeout_ms, &error);
    if (n < 0)
        return failed(error);
    // The sets are cleared only after the wait succeeded, so a failure leaves them as the caller
    // passed them. After a timeout they come back empty with a result of 0.
    if (read_set)
        FD_ZERO(read_set);
    if (write_set)
        FD_ZERO(write_set);
    if (except_set)
        FD_ZERO(except_set);
    // A flag is set only where it was asked for, which took a non-null set, so these writes need
    // no null check.
    for (const auto& e : entries) {
        if (e.readable)
            FD_SET(e.fd, read_set);
        if (e.writable)
            FD_SET(e.fd, write_set);
        if (e.failed)
            FD_SET(e.fd, except_set);
    }
    return n;
}

ULONG inet_addr(const char* text)
{
    if (text == nullptr)
        return INADDR_NONE;
    // Four decimal parts a.b.c.d, each 0-255: the form the framework gives.
    unsigned parts[4];
    int count = 0;
    const char* p = text;
    while (count < 4) {
        if (*p < '0' || *p > '9')
            return INADDR_NONE;
        unsigned v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            // The check after each digit keeps v at 2559 or below, so it cannot overflow. "256"
            // and "0001" are refused, while "007" is read as decimal 7.
            v = v * 10 + static_cast<unsigned>(*p++ - '0');
            if (++digits > 3 || v > 255)
                return INADDR_NONE;
        }
        parts[count++] = v;
        if (count < 4) {
            if (*p != '.')
                return INADDR_NONE;
            ++p;
        }
    }
    if (*p != '\0')
        return INADDR_NONE;
    return htonl((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]);
}

hostent* gethostbyname(const char* name)
{
    if (!started())
        return nullptr;
    if (name == nullptr) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    // The returned entry points into these containers, so it holds until the same thread's next
    // call; other threads have their own set.
    thread_local std::vector<std::uint32_t> addresses;
    thread_local std::vector<char*> pointers;
    thread_local std::string host_name;
    thread_local char* no_aliases[1] = {nullptr};
    thread_local hostent entry;
    addresses.clear();
    platform::net::testing::Resolver resolver;
    {
        // The resolver is copied under the lock and called outside it, so a slow lookup blocks
        // nobody and a resolver may itself call set_resolver.
        std::lock_guard<std::mutex> lock(resolver_mutex);
        resolver = test_resolver;
    }
    bool found = resolver ? resolver(name, addresses) : platform::net::sys_resolve(name, addresses);
    if (!found || addresses.empty()) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    host_name = name;
    pointers.clear();
    // Pointers are taken once the list is complete, since growing the vector could move its
    // elements. The null added after them ends the list for the caller.
    for (auto& a : addresses)
        pointers.push_back(reinterpret_cast<char*>(&a));
    pointers.push_back(nullptr);
    entry.h_name = host_name.data();
    entry.h_aliases = no_aliases;
    entry.h_addrtype = AF_INET;
    entry.h_length = 4;
    entry.h_addr_list = pointers.data();
    return &entry;
}

// The bytes are swapped without asking for the host's order, which fits little-endian machines:
// 0x1F90 becomes 0x901F. Swapping twice restores the value, so ntohs can be the same function.
USHORT htons(USHORT value) { return static_cast<USHORT>((value << 8) | (value >> 8)); }
USHORT ntohs(USHORT value) { return htons(value); }
ULONG htonl(ULONG value) { return __builtin_bswap32(value); }
ULONG ntohl(ULONG value) { return htonl(value); }
