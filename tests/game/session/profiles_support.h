#pragma once
// The profile tests' fixture: the game data folder as the program's folder, and a profiles folder of its own per
// test (a fresh publisher name under the run's per-user root), with the older profiles folder emptied; the high-
// score registry and the debugger output start empty. Byte helpers spell the object-stream files.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/session/game_session.h"
#include "game/session/game_session_testing.h"
#include "game/session/high_scores_testing.h"
#include "game/session/users.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/app_paths_testing.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin/utils/path_utils.h"
#include "platform/files/paths.h"
#include "platform/shell/process_testing.h"
#include "tests/game/support/game_data.h"

namespace profiles_test {

// Little-endian u32 and counted strings, as the object streams write them.
inline std::string u32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
inline std::string str(const std::string& text) { return u32(static_cast<std::uint32_t>(text.size())) + text; }
// The stream header: the magic and the flags word.
inline std::string header() { return std::string("oxlin::io::Stream") + u32(2); }

inline std::string native(const std::string& path) { return platform::native_path(path); }

inline void write_bytes(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path file = native(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string read_bytes(const std::string& path)
{
    std::ifstream in(native(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const std::string& path) { return std::filesystem::exists(native(path)); }

class Profiles : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        if (Kite::GetRoamingAppDataPath().empty())
            Kite::SetAppDataSubFolder("\\Oxlinworks\\Brackenfold\\");
        oxlin::kite::testing::reset_app_paths();
        static int run = 0;
        oxlin::kite::set_publisher_name("profiles_test_" + std::to_string(++run));
        ::set_skin_language("en");
        remove_profile_folders();
        oxlin::brackenfold::testing::reset_high_scores();
        platform::testing::set_debugger_output([this](const std::string& text) { debugger += text; });
    }
    void TearDown() override
    {
        platform::testing::set_debugger_output({});
        oxlin::brackenfold::testing::reset_high_scores();
        remove_profile_folders();
        ::set_skin_language("");
        oxlin::kite::testing::reset_app_paths();
        GameData::TearDown();
    }

    static std::string profiles() { return oxlin::kite::profiles_dir(); }
    static std::string legacy() { return oxlin::kite::legacy_profiles_dir(); }

    // A session without an application, on the stack, with the saved profile "anna" selected and her game
    // "adventure" started, as the program plays it.
    static std::unique_ptr<oxlin::brackenfold::GameSession> start_anna_session(oxlin::screens::ScreenSystem& screens)
    {
        auto session = std::make_unique<oxlin::brackenfold::GameSession>(nullptr);
        oxlin::brackenfold::testing::set_screen_system(*session, &screens);
        auto anna = session->users().create_user("anna");
        session->users().save_user(anna);
        session->select_user(anna);
        session->start_game("adventure");
        return session;
    }

    std::string debugger;

private:
    static void remove_profile_folders()
    {
        std::error_code error;
        std::filesystem::remove_all(native(profiles()), error);
        std::filesystem::remove_all(native(legacy()), error);
    }
};

} // namespace profiles_test
