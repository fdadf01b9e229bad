// The saved game (".game"): loaded from a profile's folder as the session continues a game, with the game's
// factories registered as at start-up; a game that loads is saved again, and one that does not is kept aside.
// Links: game
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/game_harness.h"
#include "fuzz/support/refusals.h"
#include "game/session/saved_games.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = (ox_fuzz::prepare_game_data(ox_fuzz::scratch_folder() + "/game"), true);
    (void)prepared;
    const std::string path = ox_fuzz::write_input(data, size, "game/profile/adventure.game");
    ox_fuzz::refusing([&] {
        oxlin::brackenfold::SavedGames saves(ox_fuzz::scratch_folder() + "/game/profile");
        if (saves.load("adventure"))
            saves.save();
    });
    return 0;
}
