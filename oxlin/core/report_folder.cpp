/*
 * Keeps the report folder in a fixed buffer, filled by set_report_folder or, on first reading,
 * with the per-user root.
 */
#include "oxlin/core/report_folder.h"

#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/files/paths.h"

namespace oxlin {

namespace {

char folder_buffer[4096] = {};
std::mutex folder_lock;

// The caller holds folder_lock. Trailing slashes go, but a lone "/" stays; a path too long for the
// buffer becomes the current folder.
void keep(const std::string& folder)
{
    std::string text = folder;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (text.size() >= sizeof folder_buffer)
        text = ".";
    std::memcpy(folder_buffer, text.c_str(), text.size() + 1);
}

} // namespace

void set_report_folder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(folder_lock);
    const std::string chosen = folder.empty() ? platform::user_root() : platform::native_path(folder);
    std::error_code ec;
    // The error code keeps a failure from throwing; the name is kept all the same.
    std::filesystem::create_directories(chosen, ec);
    keep(chosen);
}

const char* report_folder()
{
    if (folder_buffer[0] == '\0') {
        std::lock_guard<std::mutex> guard(folder_lock);
        if (folder_buffer[0] == '\0')
            keep(platform::user_root());
    }
    return folder_buffer;
}

std::string report_file(const std::string& name) { return std::string(report_folder()) + "/" + name; }

} // namespace oxlin
