#pragma once
// Byte helpers of the item tests: little-endian words and strings as the object stream writes them, an item's own
// record, and reading one back.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "oxlin/io/object.h"
#include "oxlin/io/stream.h"

namespace item_bytes {

inline std::string u32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
inline std::string i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
inline std::string f32(float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}
inline std::string u8(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }
inline std::string str(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())) + s; }

// The object's own body, as its save writes it.
inline std::string record(const oxlin::io::Object& object)
{
    std::stringbuf buffer;
    oxlin::io::OStream stream;
    stream.init(&buffer);
    object.save(stream);
    return buffer.str();
}

// Loads the body into the object; whether the stream stayed good.
inline bool load(const std::string& bytes, oxlin::io::Object& object)
{
    std::stringbuf buffer(bytes);
    oxlin::io::IStream stream;
    stream.init(&buffer);
    object.load(stream);
    return stream.good();
}

} // namespace item_bytes
