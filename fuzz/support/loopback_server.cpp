/*
 * Serves canned replies from one listening socket that the whole process shares. Each reply object
 * runs a thread that accepts a single connection, reads the request head, sends its bytes and
 * closes. A client must connect during the object's life, because the accept has no time limit and
 * the destructor joins the thread.
 */
#include "fuzz/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace ox_fuzz {
namespace {

struct Listener {
    int socket = -1;
    int port = 0;
};

const Listener& listener()
{
    static const Listener made = [] {
        Listener l;
        l.socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (l.socket < 0 || ::bind(l.socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(l.socket, 4) != 0 ||
            ::getsockname(l.socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("cannot listen on 127.0.0.1");
            std::abort();
        }
        // The zeroed address made bind pick a free port; getsockname has since written that port
        // here.
        l.port = ntohs(address.sin_port);
        return l;
    }();
    return made;
}

void answer(const std::string& reply)
{
    const int connection = ::accept(listener().socket, nullptr, nullptr);
    if (connection < 0)
        return;
    timeval bound{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof(bound));
    std::string request;
    char chunk[512];
    // Searching the whole request finds a blank line split between two chunks.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(connection, chunk, sizeof(chunk), 0);
        if (got <= 0)
            break;
        request.append(chunk, static_cast<std::size_t>(got));
    }
    std::size_t sent = 0;
    while (sent < reply.size()) {
        // MSG_NOSIGNAL turns a client's early close into an error return instead of a SIGPIPE that
        // would end the process.
        const ssize_t put = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
            break;
        sent += static_cast<std::size_t>(put);
    }
    ::close(connection);
}

} // namespace

LoopbackReply::LoopbackReply(std::string reply)
{
    // Listening before the thread starts lets an early client wait in the backlog.
    listener();
    server_ = std::thread(answer, std::move(reply));
}

LoopbackReply::~LoopbackReply() { server_.join(); }

int LoopbackReply::port() { return listener().port; }

} // namespace ox_fuzz
