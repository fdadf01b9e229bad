#pragma once
// The shared body of the object-stream harnesses: the header, then objects loaded one after another with the
// factories the program registers before main, as the loaders of saved games and animations do. Each distinct
// object handed back is the caller's; later records may hand the same one back again.
#include <memory>
#include <set>
#include <vector>

#include "fuzz/support/refusals.h"
#include "oxlin/io/object.h"
#include "oxlin/io/stream.h"

namespace ox_fuzz {

inline void load_objects(oxlin::io::IStream& stream, bool header_read)
{
    std::set<oxlin::io::Object*> loaded;
    refusing([&] {
        if (!header_read)
            stream.read_header();
        for (int i = 0; i < 16 && stream.good(); ++i) {
            if (oxlin::io::Object* object = stream.load_object())
                loaded.insert(object);
        }
        std::string text;
        oxlin::io::read_string(stream, text);
        std::uint32_t count = 0;
        oxlin::io::read_count(stream, count);
    });
    for (oxlin::io::Object* object : loaded)
        delete object;
}

} // namespace ox_fuzz
