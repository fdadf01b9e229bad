// The game's own documents: the items, the skills (with the experience table) and a location's farm set-up,
// chosen by the input's first byte, each read the way a new game reads them: the tables built, a game made, its
// farm entered, run for a few steps and saved.
// Links: game
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/game_harness.h"
#include "fuzz/support/refusals.h"
#include "game/services/game_documents_testing.h"
#include "game/session/exp_table.h"
#include "game/session/game.h"
#include "game/session/saved_games.h"
#include "game/towns/skills.h"
#include "game/vira/vira.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const documents[] = {"items.xml", "skills.xml", "location_1.xml"};
    const std::string folder = ox_fuzz::scratch_folder() + "/documents";
    // The data set's small documents first, so that only the chosen one is the input.
    ox_fuzz::prepare_game_data(folder);
    std::error_code ignored;
    std::filesystem::remove(folder + "/xml/locations/skills.xml", ignored);
    ox_fuzz::write_input(data + 1, size - 1, "documents/xml/locations/" + std::string(documents[data[0] % 3]));
    oxlin::brackenfold::testing::reset_game_documents();
    const ox_fuzz::InGameData in_data(folder);
    ox_fuzz::refusing([&] {
        using namespace oxlin::brackenfold;
        const ExpTable table;
        volatile std::int32_t level = table.level_for(5000) + table.threshold(7);
        (void)level;
        Skills skills;
        std::map<std::string, SkillChoice> choices;
        skills.make_choices(choices);
        if (!choices.empty())
            skills.level_up(choices.begin()->second);
        std::filesystem::create_directories(folder + "/profile");
        SavedGames saves(folder + "/profile");
        saves.new_game("adventure");
        Game& game = *saves.game();
        game.set_location("location_1");
        auto farm = game.enter_vira();
        for (int step = 0; farm && step < 8; ++step)
            farm->update(0.032f);
        saves.save();
    });
    return 0;
}
