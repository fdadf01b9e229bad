// The crash report's upload: one multipart/form-data POST on the process-wide HTTP transfer.
#include <algorithm>
#include <thread>

#include "appframework/app/crash_app.h"
#include "appframework/app/crash_handler.h"
#include "appframework/app/crash_handler_state.h"
#include "appframework/net/http_transfer.h"
#include "oxlin/utils/path_utils.h"

namespace Kite::CrashHandler {

// The request header names it as it stands; in the body a delimiter has two more dashes before it,
// and the closing one two after it as well, so header and body must share this one string.
const char* const kBoundary = "---------------------------7d3e1f30eec";

namespace {

// The blank line ends the part's headers. The CR LF after the value belongs to the next delimiter,
// so the receiver does not count it as part of the value.
void text_part(std::string& body, const std::string& name, const std::string& value)
{
    body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n" + "\r\n" +
            value + "\r\n";
}

} // namespace

std::string BuildUploadBody(const UploadParts& parts)
{
    std::string body;
    auto extra = parts.extra_fields;
    // Stable, so fields that share a name keep the order they were given in.
    std::stable_sort(extra.begin(), extra.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, value] : extra)
        text_part(body, name, value);
    text_part(body, "prod", parts.product);
    text_part(body, "version", parts.version);
    text_part(body, "usertext", parts.user_text);
    text_part(body, "errortitle", parts.title);
    text_part(body, "errortext", parts.text);
    // The flag decides and not the bytes, so a recording that could not be read still shows up as
    // an empty part.
    if (parts.has_demo)
        body += std::string("--") + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"error.dmo\"\r\n" +
                "Content-Type: application/octet-stream\r\n" + "\r\n" + parts.demo_bytes + "\r\n";
    if (!parts.dump_path.empty())
        // The file is named by its base name: the full path would send the user's home folder.
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"dumpfile\"; filename=\"" +
                StripDirectory(parts.dump_path) + "\"\r\n" + "Content-Type: application/octet-stream\r\n" + "\r\n" +
                parts.dump_bytes + "\r\n";
    body += std::string("--") + kBoundary + "--\r\n";
    return body;
}

std::string BuildUploadRequest(const std::string& host, const std::string& body)
{
    // Content-Length counts the body's bytes only, so the body must be complete before the request
    // is built.
    return std::string("POST /dumps/dump.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=") + kBoundary +
           "\r\nUser-Agent: Mozilla/4.0 (compatible; kite)\r\n" + "Host: " + host + "\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n" + "Connection: close\r\n" + "\r\n" + body;
}

// OpenProgressWindow runs this on a thread and joins it, then polls the transfer for the outcome;
// a retry runs it again and reads the state and the files afresh.
void UploadThread()
{
    State& s = state();
    UploadParts parts;
    std::string host, demo_path;
    {
        // Copies are taken so that the lock is free again before the files are read and the
        // request is started.
        std::lock_guard<std::mutex> lock(s.mutex);
        parts.user_text = s.user_text;
        parts.title = s.title;
        parts.text = s.text;
        parts.dump_path = s.dump_file_path;
        host = s.upload_host;
        demo_path = s.demo_file_path;
        parts.has_demo = !demo_path.empty();
    }
    CrashApp* app = GetCrashApp();
    // Without an application the product fields and file contents stay empty, but the report still
    // goes out.
    if (app) {
        parts.product = app->GetProductName();
        parts.version = app->GetProductVersion();
        std::vector<unsigned char> bytes;
        // A file that cannot be read is sent as an empty part.
        if (parts.has_demo && app->LoadFileIntoBuffer(demo_path, bytes))
            parts.demo_bytes.assign(bytes.begin(), bytes.end());
        bytes.clear();
        if (!parts.dump_path.empty() && app->LoadFileIntoBuffer(parts.dump_path, bytes))
            parts.dump_bytes.assign(bytes.begin(), bytes.end());
    }
    const std::string body = BuildUploadBody(parts);
    GetHTTPTransfer().StartRequest(host, BuildUploadRequest(host, body));
}

} // namespace Kite::CrashHandler
