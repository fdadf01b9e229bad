// The high-score tables: the input is a table file ("<name>.hs" in the profiles folder) or, by its first byte, the
// language's default table that a missing file falls back to; the table is loaded, a row sorted in, and saved.
// Links: game
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/game_harness.h"
#include "fuzz/support/refusals.h"
#include "game/session/high_scores.h"
#include "oxlin_kite/app/app_paths.h"
#include "platform/files/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The default table lies in the data folder under the working folder: a scratch folder stands in.
    const std::string folder = ox_fuzz::scratch_folder() + "/scores";
    std::filesystem::create_directories(folder);
    const ox_fuzz::InGameData in_data(folder);
    const std::string table = oxlin::kite::high_scores_path("fuzz");
    const std::string defaults = oxlin::kite::default_scores_path();
    std::remove(platform::native_path(table).c_str());
    std::remove(platform::native_path(defaults).c_str());
    ox_fuzz::write_file(platform::native_path(data[0] % 2 ? defaults : table), data + 1, size - 1);
    ox_fuzz::refusing([&] {
        oxlin::brackenfold::HighScores scores;
        scores.load("fuzz");
        oxlin::brackenfold::HighScores::Entry entry;
        entry.name = "Fuzz";
        entry.days = 12;
        entry.money = 3400;
        scores.add(entry);
        for (std::int32_t i = 0; i < scores.size(); ++i)
            (void)scores.at(i).days;
        scores.save();
    });
    return 0;
}
