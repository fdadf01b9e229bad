#pragma once
// A one-connection-at-a-time server on 127.0.0.1 for the network readers' harnesses: it listens on a port the
// system chooses (once per process) and answers each connection with the given bytes after reading the request's
// head, then closes. Every read and write has a bound.
#include <string>
#include <thread>

namespace ox_fuzz {

class LoopbackReply {
public:
    // Starts serving the reply to the next connection.
    explicit LoopbackReply(std::string reply);
    // Waits for that connection to end.
    ~LoopbackReply();
    LoopbackReply(const LoopbackReply&) = delete;
    LoopbackReply& operator=(const LoopbackReply&) = delete;

    static int port();

private:
    std::thread server_;
};

} // namespace ox_fuzz
