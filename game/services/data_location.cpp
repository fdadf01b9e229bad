#include "game/services/data_location.h"

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/files/paths.h"
#include "platform/module/program_folders.h"

#ifndef OX_INSTALLED_DATA_FROM_EXECUTABLE
#define OX_INSTALLED_DATA_FROM_EXECUTABLE "../share/games/brackenfold"
#endif

namespace oxlin::brackenfold {

namespace {

namespace fs = std::filesystem;

bool holds_data(const std::string& folder)
{
    std::error_code error;
    const fs::path root(folder);
    if (fs::is_directory(root / "xml", error))
        return true;
    const fs::path pak = root / "xml.pak";
    return fs::is_regular_file(pak, error) && ::access(pak.c_str(), R_OK) == 0;
}

} // namespace

DataLocation find_data(const std::string& executable_folder)
{
    DataLocation location;
    if (executable_folder.empty())
        return location;
    location.candidates.push_back(executable_folder);
    // Relative to the executable, so that an installed tree still works when moved (or staged under DESTDIR).
    const fs::path installed = (fs::path(executable_folder) / OX_INSTALLED_DATA_FROM_EXECUTABLE).lexically_normal();
    std::string installed_text = installed.string();
    while (installed_text.size() > 1 && installed_text.back() == '/')
        installed_text.pop_back();
    if (installed_text != executable_folder)
        location.candidates.push_back(installed_text);
    for (std::size_t i = 0; i < location.candidates.size(); ++i) {
        if (holds_data(location.candidates[i])) {
            location.folder = location.candidates[i];
            location.installed = i > 0;
            break;
        }
    }
    return location;
}

// The logs are the run's state, not the player's saves: under $XDG_STATE_HOME, with what an older run (or the
// player's .log.ini) left in the data folder's logs/ moved there.
std::string installed_output_folder()
{
    return platform::moved_out_of_user_root(platform::user_root() + "/Oxlinworks/Brackenfold/logs",
                                            platform::state_root());
}

const DataLocation& choose_program_folders()
{
    static DataLocation location;
    static std::once_flag once;
    std::call_once(once, [] {
        location = find_data(platform::executable_folder());
        if (!location.folder.empty())
            platform::set_data_folder(location.folder);
        if (location.installed) {
            const std::string output = installed_output_folder();
            std::error_code error;
            fs::create_directories(output, error);
            platform::set_output_folder(output);
        }
    });
    return location;
}

} // namespace oxlin::brackenfold
