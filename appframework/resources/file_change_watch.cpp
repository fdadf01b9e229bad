/*
 * Polls one file's last-write time: set_path stores a baseline and check compares a fresh query
 * with it, so a change goes unnoticed until the owner calls check.
 */
#include "appframework/resources/file_change_watch.h"

#include <utility>

#include "platform/win32.h"

namespace Kite {

std::uint64_t FileChangeWatch::query_last_write_time(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

void FileChangeWatch::set_path(const std::string& path)
{
    path_ = path;
    if (!path_.empty())
        last_write_ = query_last_write_time(path_);
}

void FileChangeWatch::set_callback(Callback callback) { callback_ = std::move(callback); }

void FileChangeWatch::check()
{
    if (path_.empty())
        return;
    const std::uint64_t now = query_last_write_time(path_);
    // A file deleted since the last check answers 0, which counts as a change too.
    if (now == last_write_)
        return;
    // Stored before the callback runs, so a check made from inside it does not call it again for
    // the same change.
    last_write_ = now;
    if (callback_)
        callback_();
}

void FileChangeWatch::clear() { callback_ = nullptr; }

} // namespace Kite
