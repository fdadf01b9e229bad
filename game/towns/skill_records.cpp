/*
 * Writes and reads floats and maps of floats for the skill saves. A map is its entry count
 * followed by key and value pairs, and the reader takes them in the same order, checking each
 * value against the bound.
 */
#include "game/towns/skill_records.h"

#include <cstring>

#include "oxlin/io/stream.h"

namespace oxlin::brackenfold::skill_records {

void write_float(io::OStream& stream, float value)
{
    // Copying the bytes keeps the exact bit pattern without breaking the aliasing rules.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    stream.write_pod(bits);
}

float read_float(io::IStream& stream, float bound)
{
    float value = 0.0f;
    io::read_float_in(stream, value, -bound, bound);
    return value;
}

void write_float_map(io::OStream& stream, const std::map<std::string, float>& map)
{
    stream.write_pod(static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        if (!stream.good())
            return;
        io::write_chars(stream, key);
        write_float(stream, value);
    }
}

void read_float_map(io::IStream& stream, std::map<std::string, float>& map, float bound)
{
    map.clear();
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::string key;
        io::read_string(stream, key);
        const float value = read_float(stream, bound);
        // The entry that fails is not stored, but earlier ones remain; a repeated key keeps its
        // last value.
        if (stream.good())
            map[key] = value;
    }
}

} // namespace oxlin::brackenfold::skill_records
