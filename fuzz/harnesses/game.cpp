// The saved game (".game"): loaded from a profile's folder as the session continues a game, with the game's
// factories registered as at start-up; a game that loads plays a few frames of its farm, as a continued game does
// (what a load lets through is met there: positions become grid nodes), and is saved again; one that does not
// load is kept aside.
// Links: game
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/game_harness.h"
#include "fuzz/support/refusals.h"
#include "game/session/saved_games.h"
#include "game/vira/vira.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = ox_fuzz::scratch_folder() + "/game";
    static const bool prepared = (ox_fuzz::prepare_game_data(folder), true);
    (void)prepared;
    ox_fuzz::write_input(data, size, "game/profile/adventure.game");
    const ox_fuzz::InGameData in_data(folder);
    ox_fuzz::refusing([&] {
        oxlin::brackenfold::SavedGames saves(folder + "/profile");
        if (!saves.load("adventure"))
            return;
        if (const auto farm = saves.game()->enter_vira())
            for (int frame = 0; frame < 3; ++frame)
                farm->update(0.032f);
        saves.save();
    });
    return 0;
}
