#pragma once
// The POSIX side of the Winsock layer. Its interface uses plain integers only, so that the Winsock translation unit
// never sees the C library's socket declarations, whose names Winsock shares. Every call returns -1 with the
// Winsock error number in *error on failure.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

int sys_socket_tcp(int* error);
int sys_close(int fd);
int sys_set_nonblocking(int fd, bool on, int* error);
int sys_bytes_readable(int fd, int* error);
// ipv4 and port in network order.
int sys_connect(int fd, std::uint32_t ipv4, std::uint16_t port, int* error);
int sys_send(int fd, const char* data, int length, int* error);
int sys_recv(int fd, char* data, int length, int* error);
// Waits on the descriptors (each with what is asked of it) for at most timeout_ms (-1: no end). On return the
// three flags say what is ready; a descriptor whose connection failed reports `failed` (its error consumed).
struct WaitEntry {
    int fd = -1;
    bool want_read = false, want_write = false, want_except = false;
    bool readable = false, writable = false, failed = false;
};
int sys_wait(std::vector<WaitEntry>& entries, int timeout_ms, int* error);
// IPv4 addresses (network order) of a host name; false when the name does not resolve.
bool sys_resolve(const std::string& name, std::vector<std::uint32_t>& out);
int winsock_error_from_errno(int e);

} // namespace platform::net
