// Object streams read from a file through the pak layer (the stream that opens a file reads its header), with the
// game's factories registered as at start-up.
// Links: game
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/object_harness.h"
#include "kite_base/files/pak_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "input.dat");
    oxlin::kite::PakIFStream stream(path.c_str());
    if (!stream.is_open())
        return 0;
    ox_fuzz::load_objects(stream, true);
    return 0;
}
