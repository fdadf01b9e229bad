/*
 * Tells the player about trouble with saved files and moves damaged ones out of the way. A notice
 * is logged, then checked against a set of keys shared under a lock, and only a new key reaches a
 * message box. Setting a file aside lists the numbered copies beside it, picks the next number,
 * removes the lowest ones past the bound and only then renames.
 */
#include "kite_base/files/player_notices.h"
#include "kite_base/files/player_notices_testing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "oxlin/core/log.h"
#include "platform/files/paths.h"
#include "platform/win32.h"

namespace oxlin::kite {

namespace {

struct Told {
    std::mutex lock;
    std::set<std::string> keys;
};

Told& told()
{
    static Told t;
    return t;
}

void show(const std::string& text)
{
    const UINT type = MB_OK | MB_ICONWARNING;
    // The application's own box keeps its cursor and timing right around the pause; while it is being taken
    // down only the system's box is safe.
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    if (app != nullptr && !app->mShutdown && app->mWidgetManager != nullptr)
        app->ShowMessageBox(text, std::string("Your saved files"), type);
    else
        MessageBoxA(nullptr, text.c_str(), "Your saved files", type);
}

std::string folder_of(const std::string& path)
{
    const std::string native = platform::native_path(path);
    const std::string::size_type slash = native.rfind('/');
    // "/saves/a.dat" gives "/saves", "/a.dat" gives "/" and "a.dat" gives ".", so the notice has a
    // folder to name in each case.
    return slash == std::string::npos ? std::string(".") : native.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

namespace testing {

void reset_player_notices()
{
    std::lock_guard<std::mutex> guard(told().lock);
    told().keys.clear();
}

} // namespace testing

void tell_player(const std::string& key, const std::string& text)
{
    warning_log << text << std::endl;
    {
        // The lock ends with this block, before the box is shown: a box can stay open for long,
        // and a notice raised meanwhile would otherwise wait on it.
        std::lock_guard<std::mutex> guard(told().lock);
        if (!told().keys.insert(key).second)
            return;
    }
    show(text);
}

std::string failure_in_words(const std::error_code& error)
{
    // Only the number is looked at, so the error must carry an errno value, as those from
    // write_whole_file do.
    switch (error.value()) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EACCES:
    case EPERM:
    case EROFS:
        return "the folder cannot be written to";
    case EISDIR:
        return "a folder stands where the file belongs";
    default:
        return "the system reported: " + std::string(std::strerror(error.value()));
    }
}

void tell_save_failed(const std::string& path, const std::error_code& error)
{
    error_log << "Cannot write " << path << ": " << error.message() << std::endl;
    // The key is the same for every path, so a second file that fails in the same run is logged
    // but shows no box.
    tell_player("save failed",
                "Your progress could not be saved: " + failure_in_words(error) + ".\n\nFolder: " + folder_of(path) +
                    "\n\nWhat was saved before is kept as it was. Free some space on the disk or make the folder "
                    "writable; the game saves again at the next chance.");
}

bool path_exists(const std::string& path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // something there.
    return std::filesystem::exists(std::filesystem::symlink_status(platform::native_path(path), ec));
}

bool is_plain_file(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::status(platform::native_path(path), ec));
}

std::string damaged_copy_name(const std::string& path, unsigned index)
{
    return path + ".bad" + (index == 0 ? std::string() : "." + std::to_string(index));
}

std::vector<unsigned> damaged_copies(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path native(platform::native_path(path));
    // For "save.dat" this is "save.dat.bad"; the loop takes that name as index 0 and
    // "save.dat.bad.3" as 3.
    const std::string prefix = native.filename().string() + ".bad";
    std::vector<unsigned> found;
    std::error_code ec;
    const fs::path folder = native.has_parent_path() ? native.parent_path() : fs::path(".");
    for (fs::directory_iterator at(folder, ec), end; !ec && at != end; at.increment(ec)) {
        const std::string name = at->path().filename().string();
        if (name == prefix) {
            found.push_back(0);
            continue;
        }
        // Past this check at least one character follows the dot, so digits[0] below exists.
        if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size() + 1, prefix + ".") != 0)
            continue;
        const std::string digits = name.substr(prefix.size() + 1);
        // Nine digits at most keep the number within unsigned. A leading zero is refused because
        // damaged_copy_name writes none: ".bad.07" would be read as 7, which names ".bad.7".
        if (digits.size() > 9 || digits[0] == '0' ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        found.push_back(static_cast<unsigned>(std::stoul(digits)));
    }
    // A folder is listed in no set order, while keep_damaged_file takes the lowest from the front
    // and the highest from the back.
    std::sort(found.begin(), found.end());
    return found;
}

std::string room_made_words(const std::string& removed)
{
    if (removed.empty())
        return {};
    return " To make room, the oldest damaged copy kept before, " + removed + ", was removed (" +
           std::to_string(kept_damaged_copies) + " copies are kept).";
}

std::string keep_damaged_file(const std::string& path, std::string* removed)
{
    namespace fs = std::filesystem;
    if (removed != nullptr)
        removed->clear();
    const std::string native = platform::native_path(path);
    if (!path_exists(native))
        return {};
    // Each copy takes the number after the highest one kept, so that the numbers tell the order in which the
    // copies were set aside; past the bound the lowest numbers, set aside longest ago, make room.
    std::vector<unsigned> copies = damaged_copies(native);
    // Gaps are not filled: with 0, 2 and 5 kept, the next is 6.
    const unsigned next = copies.empty() ? 0 : copies.back() + 1;
    // damaged_copies reads at most nine digits, so a copy with a larger number would not be found
    // again.
    if (next > 999999999u) {
        error_log << "The damaged file " << native << " cannot be kept aside: no free name beside it" << std::endl;
        return {};
    }
    std::error_code ec;
    std::size_t first = 0;
    // Leaves one place free for the new copy: with 0 to 7 kept, 0 goes and seven remain; with ten
    // kept, three go.
    while (copies.size() - first >= kept_damaged_copies) {
        const std::string oldest = damaged_copy_name(native, copies[first++]);
        // remove_all, because a copy may be a folder that was set aside with its contents.
        fs::remove_all(oldest, ec);
        if (ec) {
            error_log << "The damaged file " << native << " cannot be kept aside: the oldest copy " << oldest
                      << " cannot be removed: " << ec.message() << std::endl;
            return {};
        }
        warning_log << "The oldest damaged copy " << oldest << " was removed to keep " << native << std::endl;
        if (removed != nullptr)
            *removed = oldest;
    }
    const std::string kept = damaged_copy_name(native, next);
    fs::rename(native, kept, ec);
    if (ec) {
        error_log << "The damaged file " << native << " cannot be kept aside: " << ec.message() << std::endl;
        return {};
    }
    warning_log << "The damaged file " << native << " was kept as " << kept << std::endl;
    return kept;
}

} // namespace oxlin::kite
