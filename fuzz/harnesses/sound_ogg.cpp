// Ogg Vorbis sound effects, loaded into a sound id of the sound manager on the null output as the game loads them.
// Links: appframework
#include "fuzz/support/sound_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return ox_fuzz::load_sound(data, size, "ogg");
}
