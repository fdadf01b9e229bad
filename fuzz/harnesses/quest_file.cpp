// A town's quest file and its texts, as a town loads them: the file merged into the quest set, the language
// document's texts put in (the same input), the quests updated once and the progress record written and read
// back.
// Links: oxlin_kite
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/quests/quests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "location_quests.xml");
    ox_fuzz::refusing([&] {
        oxlin::kite::quests::Quests quests;
        quests.load(path);
        quests.apply_texts(path, "quests");
        quests.all_finished();
        std::stringbuf buffer;
        oxlin::io::OStream out;
        out.init(&buffer);
        quests.write(out);
        oxlin::kite::quests::Quests restored;
        std::stringbuf saved(buffer.str());
        oxlin::io::IStream in;
        in.init(&saved);
        restored.read(in);
        restored.load(path);
    });
    return 0;
}
