// The HTTP transfer's handling of a reply (libcurl's reading of the status line, headers, Content-Length and
// chunked bodies, and the transfer's results and body limit over it): a server on 127.0.0.1 made by the harness
// answers the transfer's request with the input and closes.
// Links: appframework
#include <cstddef>
#include <cstdint>
#include <string>

#include "appframework/net/http_transfer.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/loopback_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ox_fuzz::LoopbackReply server(ox_fuzz::as_bytes(data, size));
    Kite::HTTPTransfer transfer;
    const std::string url = "http://127.0.0.1:" + std::to_string(ox_fuzz::LoopbackReply::port()) + "/patches.txt";
    transfer.StartRequest(url, "GET /patches.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    transfer.WaitUntilDone();
    transfer.GetResult();
    transfer.GetContent();
    return 0;
}
