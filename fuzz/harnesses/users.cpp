// The player list and the profiles: the input is, by its first byte, the list ("users.id"), the last player's
// name ("last_logged_user.dat") or the first profile's flags ("user.dat"); the list is read, its first profile
// loaded, a flag added and everything saved again as the profile screen does.
// Links: game
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "game/session/users.h"
#include "oxlin_kite/app/app_paths.h"
#include "platform/files/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace oxlin::brackenfold;
    if (size == 0)
        return 0;
    ox_fuzz::scratch_folder();
    // Each input starts from no profiles at all: the folders and kept-aside copies of the inputs before would pile
    // up, every list read would walk more of them and the rate would fall with each input.
    for (const std::string& folder : {oxlin::kite::profiles_dir(), oxlin::kite::legacy_profiles_dir()}) {
        std::error_code ignored;
        std::filesystem::remove_all(platform::native_path(folder), ignored);
    }
    // A list of one profile in folder "1", made by the list itself, stands beside the file the input replaces.
    {
        UserList list;
        auto made = list.create_user("Fuzz");
        list.save_user(made);
        list.set_last_user("Fuzz");
    }
    const int choice = data[0] % 3;
    const std::string target = choice == 0   ? oxlin::kite::users_id_path()
                               : choice == 1 ? oxlin::kite::last_logged_user_path()
                                             : user_dat_path("1");
    ox_fuzz::write_file(platform::native_path(target), data + 1, size - 1);
    ox_fuzz::refusing([&] {
        UserList list;
        const std::string last = list.last_user();
        for (const auto& [name, folder] : list.entries()) {
            if (auto user = list.load_user(name)) {
                user->add_flag("fuzzed");
                list.save_user(user);
            }
            break;
        }
        list.set_last_user(last.empty() ? "Fuzz" : last);
        list.create_user("Another");
        list.remove_user("Another");
    });
    return 0;
}
