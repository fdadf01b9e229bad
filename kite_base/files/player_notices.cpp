#include "kite_base/files/player_notices.h"
#include "kite_base/files/player_notices_testing.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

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
        std::lock_guard<std::mutex> guard(told().lock);
        if (!told().keys.insert(key).second)
            return;
    }
    show(text);
}

std::string failure_in_words(const std::error_code& error)
{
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
    tell_player("save failed",
                "Your progress could not be saved: " + failure_in_words(error) + ".\n\nFolder: " + folder_of(path) +
                    "\n\nWhat was saved before is kept as it was. Free some space on the disk or make the folder "
                    "writable; the game saves again at the next chance.");
}

bool path_exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(platform::native_path(path), ec));
}

bool is_plain_file(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::status(platform::native_path(path), ec));
}

std::string keep_damaged_file(const std::string& path)
{
    namespace fs = std::filesystem;
    const std::string native = platform::native_path(path);
    if (!path_exists(native))
        return {};
    const std::string kept = native + ".bad";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(kept, ec)))
        fs::remove_all(kept, ec);
    fs::rename(native, kept, ec);
    if (ec) {
        error_log << "The damaged file " << native << " cannot be kept aside: " << ec.message() << std::endl;
        return {};
    }
    warning_log << "The damaged file " << native << " was kept as " << kept << std::endl;
    return kept;
}

} // namespace oxlin::kite
