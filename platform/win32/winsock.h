#pragma once
// Windows Sockets 1.1, the part the framework's HTTP client calls, over POSIX sockets (platform/net/).
//
// A SOCKET is the descriptor number. Errors are Winsock's numbers (WSAEWOULDBLOCK 10035 for a call that would
// block or a connect in progress), read with WSAGetLastError. As on Winsock, a non-blocking connect that fails
// shows in select's exception set (not as writable), send never raises SIGPIPE, and gethostbyname answers only
// IPv4 addresses. select's time-out is the Winsock TIMEVAL, a type of its own so that the call never binds to the
// C library's select, whose fd_set (and FD_* macros) this interface shares.
//
// A translation unit that includes this header must not include the POSIX socket headers (<sys/socket.h>,
// <netinet/in.h>, <netdb.h>, <arpa/inet.h>): their names are the same.
#include <sys/select.h>

#include "platform/win32/types.h"

using SOCKET = UINT_PTR;
// Winsock's ULONG is 32 bits: it is spelled ULONG here (the C library's ULONG is 64 bits); USHORT is the C
// library's own.

#define INVALID_SOCKET (~static_cast<SOCKET>(0))
#define SOCKET_ERROR (-1)

#define AF_INET 2
#define SOCK_STREAM 1
#define IPPROTO_TCP 6
#define INADDR_NONE 0xFFFFFFFFu
#define INADDR_ANY 0x00000000u
#define FIONBIO 0x8004667Eu
#define FIONREAD 0x4004667Fu

#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEMSGSIZE 10040
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSANO_DATA 11004

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

struct in_addr {
    ULONG s_addr; // network byte order
};

struct sockaddr {
    USHORT sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    USHORT sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0]

struct TIMEVAL {
    long tv_sec;
    long tv_usec;
};

int WSAStartup(WORD version_requested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int ioctlsocket(SOCKET s, long command, ULONG* argument);
int connect(SOCKET s, const sockaddr* name, int name_length);
int send(SOCKET s, const char* buffer, int length, int flags);
int recv(SOCKET s, char* buffer, int length, int flags);
// The sets are the C library's fd_set with its FD_ZERO, FD_SET and FD_ISSET; nfds is ignored, as on Winsock.
// A null time-out waits without end. Returns the number of set entries, 0 on time-out, SOCKET_ERROR on failure.
int select(int nfds, fd_set* read_set, fd_set* write_set, fd_set* except_set, const TIMEVAL* timeout);

// Dotted IPv4 text to an address in network order; INADDR_NONE when it is not one.
ULONG inet_addr(const char* text);
// IPv4 only. The result lives in storage of the calling thread until its next call.
hostent* gethostbyname(const char* name);
USHORT htons(USHORT value);
USHORT ntohs(USHORT value);
ULONG htonl(ULONG value);
ULONG ntohl(ULONG value);
