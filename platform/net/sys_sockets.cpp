// POSIX sockets under the Winsock layer (see sys_sockets.h).
#include "platform/net/sys_sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace platform::net {

// Several errno values share one Winsock number, and one that is not listed becomes 10022, the
// same as EINVAL, so the result cannot be mapped back.
int winsock_error_from_errno(int e)
{
    switch (e) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10038; // not a socket
    case EACCES:
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    // A connect still under way and a read with nothing to read both become 10035
    // (WSAEWOULDBLOCK), Winsock's answer for a non-blocking call that could not finish at once.
    case EINPROGRESS:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where the two constants are equal, a second label of the same value would not compile.
    case EWOULDBLOCK:
#endif
        return 10035;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EMSGSIZE:
        return 10040;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
    case EPIPE:
        return 10054;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case EHOSTUNREACH:
        return 10065;
    default:
        return 10022;
    }
}

namespace {
// Reads errno, so it has to run straight after the failed call, before another one can change it.
// It returns -1 so that callers can report and return in one expression.
int fail(int* error)
{
    *error = winsock_error_from_errno(errno);
    return -1;
}
} // namespace

int sys_socket_tcp(int* error)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return fd < 0 ? fail(error) : fd;
}

int sys_close(int fd) { return ::close(fd); }

int sys_set_nonblocking(int fd, bool on, int* error)
{
    // F_SETFL replaces the status flags as a set, so the present ones are read first and only
    // O_NONBLOCK is altered.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return fail(error);
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, flags) < 0 ? fail(error) : 0;
}

int sys_bytes_readable(int fd, int* error)
{
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) < 0 ? fail(error) : n;
}

int sys_connect(int fd, std::uint32_t ipv4, std::uint16_t port, int* error)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address arrive in network order; converting them here would swap them back.
    address.sin_port = port;
    address.sin_addr.s_addr = ipv4;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? fail(error) : 0;
}

int sys_send(int fd, const char* data, int length, int* error)
{
    // MSG_NOSIGNAL: a peer that has gone away is an error result, never SIGPIPE.
    ssize_t n = ::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    return n < 0 ? fail(error) : static_cast<int>(n);
}

int sys_recv(int fd, char* data, int length, int* error)
{
    // For a non-zero length, 0 means the peer has closed its side; it is passed on as a count and
    // not as an error.
    ssize_t n = ::recv(fd, data, static_cast<size_t>(length), 0);
    return n < 0 ? fail(error) : static_cast<int>(n);
}

// Gives each entry a pollfd at the same index, waits, and translates the answers back into the
// entry's flags. The result counts flags, not descriptors: one that is both readable and writable
// adds 2, and a timeout gives 0.
int sys_wait(std::vector<WaitEntry>& entries, int timeout_ms, int* error)
{
    std::vector<pollfd> fds;
    for (auto& e : entries) {
        short events = 0;
        if (e.want_read)
            events |= POLLIN;
        if (e.want_write)
            events |= POLLOUT;
        fds.push_back(pollfd{e.fd, events, 0});
    }
    int rc = ::poll(fds.data(), fds.size(), timeout_ms);
    if (rc < 0)
        return fail(error);
    int count = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& e = entries[i];
        short got = fds[i].revents;
        // poll does not fail for a descriptor that is not open but marks it, so the whole wait is
        // failed here with Winsock's "not a socket".
        if (got & POLLNVAL) {
            *error = 10038;
            return -1;
        }
        // poll reports errors and hang-ups unasked, so an entry that only wants exceptions is
        // covered although its events are 0.
        int so_error = 0;
        if (got & (POLLERR | POLLHUP)) {
            socklen_t size = sizeof so_error;
            ::getsockopt(e.fd, SOL_SOCKET, SO_ERROR, &so_error, &size);
        }
        // Winsock reports a failed connect in the exception set only; POSIX marks it writable.
        e.failed = e.want_except && so_error != 0;
        // A hang-up or error counts as readable, so that the reader calls recv and learns of it.
        // For a refused connect watched in all three ways, so_error is non-zero: failed is set,
        // the other two stay false, and the entry adds 1.
        e.readable = e.want_read && (got & (POLLIN | POLLHUP | POLLERR)) != 0 && !e.failed;
        e.writable = e.want_write && (got & POLLOUT) != 0 && so_error == 0;
        count += int(e.readable) + int(e.writable) + int(e.failed);
    }
    return count;
}

bool sys_resolve(const std::string& name, std::vector<std::uint32_t>& out)
{
    addrinfo hints{};
    // AF_INET keeps IPv6 results out, and naming one socket type keeps getaddrinfo from listing an
    // address once for each type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || list == nullptr)
        return false;
    for (addrinfo* a = list; a; a = a->ai_next)
        if (a->ai_family == AF_INET)
            out.push_back(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(list);
    return !out.empty();
}

} // namespace platform::net
