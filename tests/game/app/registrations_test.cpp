// What the game registers before main, in a program linked as brackenfold is (its layers whole): every factory key
// its saved games and animation files name, the game starter the main menu asks for, the screens the game's model
// reaches through its own hooks, the bugs every farm holds, the settings of both configuration stores (no layer
// adds one of its own), and the program's log channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/app/program.h"
#include "game/bugs/bug_swarm.h"
#include "game/session/game_session.h"
#include "game/shop/shop_catalogue.h"
#include "game/towns/simple_town.h"
#include "game/session/tutorial_manager.h"
#include "d3d/core/d3d_log.h"
#include "oxlin/core/log_testing.h"
#include "oxlin/io/factory.h"
#include "kite_base/config/config_values.h"

namespace {

// Each key is written out as a literal rather than derived from its type, so renaming a class or
// its namespace fails here and not when an old saved file is read. The checks do not stop the
// test, so one run lists every key that fails to resolve.
TEST(Registrations, EveryGameFactoryKeyResolves)
{
    // The prefix "class " is part of the key and the lookup gets the string as it stands. A new
    // class that goes into saved files needs its key added here.
    const char* const keys[] = {
        "class oxlin::brackenfold::Vegetation",
        "class oxlin::brackenfold::Product",
        "class oxlin::brackenfold::Weapon",
        "class oxlin::brackenfold::Water",
        "class oxlin::brackenfold::WellItem",
        "class oxlin::brackenfold::UpgradeViraItem",
        "class oxlin::brackenfold::WaterStorageItem",
        "class oxlin::brackenfold::ProductStorageItem",
        "class oxlin::brackenfold::QuestItem",
        "class oxlin::brackenfold::DropProductController",
        "class oxlin::brackenfold::DropBugItemController",
        "class oxlin::brackenfold::ProductBouquetItem",
        "class oxlin::brackenfold::GameHolder",
        "class oxlin::brackenfold::GatherProductEffectController",
    };
    for (const char* key : keys)
        EXPECT_NE(oxlin::AbstractFactory::find(key), nullptr) << key;
    // The bases get none.
    for (const char* key : {"class oxlin::brackenfold::InventoryItem", "class oxlin::brackenfold::BouquetItem"})
        EXPECT_EQ(oxlin::AbstractFactory::find(key), nullptr) << key;
    // The animation files' keys come with the layers below.
    EXPECT_NE(oxlin::AbstractFactory::find("class oxlin::g::VisibilityController"), nullptr);
}

TEST(Registrations, TheAdventureIsTheGameStarter)
{
    // Starters are looked up by string. The second name, which must not be found, shows that the
    // registry does not simply answer yes to whatever it is asked.
    EXPECT_TRUE(oxlin::brackenfold::GameStarterRegistry::has("adventure"));
    EXPECT_FALSE(oxlin::brackenfold::GameStarterRegistry::has("tutorial"));
}

TEST(Registrations, TheScreensTheModelOpensThroughItsHooks)
{
    using namespace oxlin::brackenfold;
    // What these three calls return is only tested for truth, so a hook nobody set fails here.
    EXPECT_TRUE(NewOrContinueQuestion::asker());
    EXPECT_TRUE(TutorialManager::screen_maker());
    EXPECT_TRUE(TownStatPanel::maker());
    // The keys come from the catalogue itself, so a key added there without a kind to go with it
    // fails without any change to this test.
    for (const std::string& key : ShopCatalogue::keys())
        EXPECT_TRUE(ShopCatalogue::has_kind(key)) << key;
}

TEST(Registrations, EveryFarmHoldsTheBugsOfTheBugsRoom)
{
    using namespace oxlin::brackenfold;
    // Fatal, because the next check needs a maker to say anything useful.
    ASSERT_TRUE(FarmBugs::maker());
    // A cast of null gives null, so this one check fails both when nothing is made and when
    // something other than a BugSwarm is. The object made lives until the end of the whole
    // expression, so the pointer from get() is still good during the cast.
    EXPECT_NE(dynamic_cast<BugSwarm*>(FarmBugs::make(nullptr).get()), nullptr);
}

// The lists hold addresses, and comparing vectors compares both length and order. There are 17
// application settings and 7 user settings, 24 together; one that is added, dropped, registered
// twice or moved makes a list differ. A new setting has to be entered at the place where it is
// registered.
TEST(Registrations, TheTwentyFourSettingsAndNoOthersInTheirOrder)
{
    using namespace oxlin::kite;
    using namespace oxlin::kite::settings;
    const std::vector<BasicConfigValue*> app = {&saved_game_debug_quests,
                                                &product_placement,
                                                &quest_condition_debug_quests,
                                                &use_auto_patches_updates,
                                                &cheats_enabled,
                                                &show_load_progress,
                                                &use_patches,
                                                &grm_create,
                                                &create_path_in_language_xml,
                                                &text_spot_can_edit_text,
                                                &string_button_can_edit_text,
                                                &dt,
                                                &dt_fixed,
                                                &allow_sleep,
                                                &use_visual_property_holders,
                                                &mouse_hover_time,
                                                &save_window_pos};
    const std::vector<BasicConfigValue*> user = {&show_capacity, &music_volume,  &sound_volume, &full_screen,
                                                 &acceleration,  &custom_cursor, &game_warnings};
    EXPECT_EQ(app_config().registered_values(), app);
    EXPECT_EQ(user_config().registered_values(), user);
}

// Each row needs at least one live channel that fits it, and further channels do not fail the
// test. Name and level are matched together because a name may occur more than once: "oxlin.io"
// has three rows and "assertion" two, which differ only in level.
TEST(Registrations, TheLogChannelsWithTheirLevelsAndFiles)
{
    // The renderer's channels are made at their first use, so that a run that never draws writes no file.
    const char* const d3d_file = oxlin::g::d3d::texture_log().log_file_name();
    // Called for its effect alone: the result is dropped, but the channel now exists for its row
    // to find.
    oxlin::g::d3d::texture_error_log();
    oxlin::g::d3d::log("%s", "");
    const struct {
        const char* name;
        // One of the log_ constants, not the index a channel reports; level_index turns it into
        // that index for the comparison.
        int level;
        const char* file; // null: the main log
    } expected[] = {
        {"Brackenfold.Main", oxlin::log_info, nullptr},
        {"exception", oxlin::log_error, nullptr},
        {"oxlin.io", oxlin::log_info, nullptr},
        {"oxlin.io", oxlin::log_warning, nullptr},
        {"oxlin.io", oxlin::log_error, nullptr},
        {"assertion", oxlin::log_error, nullptr},
        {"assertion", oxlin::log_info, nullptr},
        {"ScreenSystem", oxlin::log_info, nullptr},
        {"KiteWrapper.PathManager", oxlin::log_info, nullptr},
        {"oxlin.ws", oxlin::log_info, nullptr},
        {"", oxlin::log_info, "d3d.log"},
        {"d3d_texture", oxlin::log_info, "d3d_texture.log"},
        {"d3d_texture_err", oxlin::log_info, "d3d_texture_errs.log"},
        {"Platform", oxlin::log_info, nullptr},
    };
    ASSERT_NE(d3d_file, nullptr);
    const std::string main_log_file = oxlin::default_log_stream()->buffer()->file_name();
    // Taken after the three renderer calls above, since a list taken before them could lack the
    // channels they make.
    const auto channels = oxlin::testing::live_log_channels();
    for (const auto& row : expected) {
        bool found = false;
        for (const oxlin::LogChannel* channel : channels) {
            const char* file = channel->log_file_name();
            // A string must not be built from a null pointer, so no file becomes an empty path. A
            // row that names a file is matched at the end of the path, on a whole file name:
            // "logs/d3d.log" fits "d3d.log" because the character before the match is a separator,
            // while "old_d3d.log" does not. The length is compared first so that the subtractions
            // cannot wrap below zero.
            const std::string path = file != nullptr ? file : "";
            // A channel of the main log has no sink until its first entry, then the main log's.
            const bool file_matches = row.file == nullptr ? file == nullptr || path == main_log_file
                                                          : path.size() >= std::strlen(row.file) &&
                                                                path.compare(path.size() - std::strlen(row.file),
                                                                             std::string::npos, row.file) == 0 &&
                                                                (path.size() == std::strlen(row.file) ||
                                                                 path[path.size() - std::strlen(row.file) - 1] == '/' ||
                                                                 path[path.size() - std::strlen(row.file) - 1] == '\\');
            // All conditions must hold for the same channel. Matching name, level and file on
            // different channels does not count.
            if (std::string(channel->name()) == row.name &&
                channel->level() == oxlin::LogChannel::level_index(row.level) && channel->verbosity() == 0 &&
                file_matches)
                found = true;
        }
        EXPECT_TRUE(found) << '"' << row.name << "\" at level " << row.level;
    }
}

TEST(Registrations, TheProgramsChannelIsTheMainLogsAtInformation)
{
    // This asks the main_log object itself, where the list test above only shows that some live
    // channel has this name. The text is compared, not the pointer.
    EXPECT_STREQ(oxlin::brackenfold::main_log.name(), "Brackenfold.Main");
    EXPECT_EQ(oxlin::brackenfold::main_log.level(), oxlin::LogChannel::level_index(oxlin::log_info));
    EXPECT_EQ(oxlin::brackenfold::main_log.verbosity(), 0);
}

} // namespace
