// Object streams over bytes in memory, with the game's factories registered as at start-up.
// Links: game
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/object_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::stringbuf buffer(ox_fuzz::as_bytes(data, size));
    oxlin::io::IStream stream(&buffer);
    ox_fuzz::load_objects(stream, false);
    return 0;
}
