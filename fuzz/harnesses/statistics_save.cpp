// The usage-statistics reporter's save file and its in-game block, read as at start and from a saved game.
// Links: oxlin_kite
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/app/web_statistics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes = ox_fuzz::as_bytes(data, size);
    ox_fuzz::refusing([&] {
        oxlin::kite::WebStatistics statistics;
        std::stringbuf buffer(bytes);
        oxlin::io::IStream stream;
        stream.init(&buffer);
        statistics.read_save(stream);
        std::stringbuf ingame(bytes);
        oxlin::io::IStream ingame_stream;
        ingame_stream.init(&ingame);
        statistics.read_ingame(ingame_stream);
        volatile std::size_t queued = statistics.queue().size();
        (void)queued;
    });
    return 0;
}
