// Replays saved inputs through the harnesses without libFuzzer, so that the ordinary sanitizer build checks every
// corpus and regression file on each run:  fuzz_replay <harness> <folder or file>...
// Each input runs once, in name order; a fault stops the run through the sanitizer that found it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/support/harness_table.h"

namespace {

std::vector<std::filesystem::path> inputs_in(const std::filesystem::path& where)
{
    std::vector<std::filesystem::path> found;
    if (std::filesystem::is_regular_file(where)) {
        found.push_back(where);
    } else if (std::filesystem::is_directory(where)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(where))
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    // A damaged input makes the game tell the player in a message box; on a display that box would wait for a
    // click, so the replay answers every box with its default (a test entry may still ask for another backend).
    setenv("BRACKENFOLD_UI", "null", 0);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <harness> <folder or file>...\n", argv[0]);
        return 2;
    }
    const ox_fuzz::Harness* harness = ox_fuzz::find_harness(argv[1]);
    if (!harness) {
        std::fprintf(stderr, "no harness named '%s'\n", argv[1]);
        return 2;
    }
    std::size_t replayed = 0;
    std::size_t corpus = 0;
    for (int i = 2; i < argc; ++i) {
        const std::vector<std::filesystem::path> files = inputs_in(argv[i]);
        if (i == 2)
            corpus = files.size();
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::printf("%s\n", file.string().c_str());
            std::fflush(stdout);
            harness->run(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    // A harness whose seed corpus went missing would pass without testing anything.
    if (corpus == 0) {
        std::fprintf(stderr, "%s: the corpus %s holds no input\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("%s: %zu inputs replayed\n", argv[1], replayed);
    return 0;
}
