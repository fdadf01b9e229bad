#pragma once
// Shared pieces of the web client tests: HTTP replies for the test server, the body of a recorded request, and
// a per-user folder of the test's own.
#include <string>

#include "kite_base/files/application_paths.h"
#include "kite_base/files/application_paths_testing.h"
#include "tests/support/temp_dir.h"

namespace web_test {

inline std::string ok_reply(const std::string& body = std::string())
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

inline std::string error_reply()
{
    return "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

inline std::string body_of(const std::string& request)
{
    const std::size_t at = request.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : request.substr(at + 4);
}

inline std::string header_of(const std::string& request, const std::string& name)
{
    const std::size_t at = request.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return std::string();
    const std::size_t start = at + name.size() + 4;
    return request.substr(start, request.find("\r\n", start) - start);
}

// The per-user folder of the test: "<temp>/user/Maker/Game/".
struct UserFolder {
    UserFolder()
    {
        oxlin::kite::testing::reset_application_paths(dir.str() + "/prog/game", dir.str() + "/user");
        set_path_postfix("Maker/Game/");
    }
    ~UserFolder() { oxlin::kite::testing::reset_application_paths(); }
    ox_test::TempDir dir;
};

} // namespace web_test
