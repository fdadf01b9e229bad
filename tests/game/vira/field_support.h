/*
 * Builds what the field tests feed in and compare against: flat pictures filed under the skin path
 * an obstacle looks up, and expected record bytes put together by hand. Output collects what a
 * save writes, and Input replays such bytes to a load.
 */
#pragma once
// Shared pieces of the farm field tests: flat-colour pictures filed in the main skin, little-endian byte strings
// and streams over memory.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appframework/image/memory_image.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/skins/skin_testing.h"

namespace field_test {

inline std::uint32_t argb(int a, int r, int g, int b)
{
    // Each channel becomes unsigned before its shift, because an int alpha of 128 or more shifted
    // by 24 would run into the sign bit. argb(255, 0, 200, 0) gives 0xFF00C800.
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

inline std::shared_ptr<Kite::MemoryImage> flat_image(int w, int h, std::uint32_t pixel)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, pixel);
    image->SetBits(px.data(), w, h, true);
    return image;
}

// Files a flat picture as the obstacle kind's image in the main skin.
inline std::shared_ptr<Kite::MemoryImage> add_obstacle_image(const std::string& kind, int w, int h, std::uint32_t pixel)
{
    auto image = flat_image(w, h, pixel);
    oxlin::kite::testing_tables(oxlin::kite::get_skin()).add_image("root/obstacles/" + kind, image);
    return image;
}

inline std::uint32_t pixel_at(Kite::MemoryImage& image, int x, int y)
{
    // Rows lie one after another, and x and y are not checked, so the caller keeps them inside the
    // picture.
    return image.GetBits()[static_cast<std::size_t>(y) * image.GetWidth() + x];
}

// Taking 64-bit values lets 0xFFFFFF01 and -10000 share one list without narrowing. Only the low
// 32 bits are kept, low byte first: -10000 becomes F0 D8 FF FF.
inline std::string i32s(std::initializer_list<std::int64_t> values)
{
    std::string out;
    for (const std::int64_t v : values)
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
    return out;
}

inline std::string counted(const std::string& text) { return i32s({static_cast<std::int64_t>(text.size())}) + text; }

struct Output {
    Output() { stream.init(&buffer); }
    std::string bytes() const { return buffer.str(); }
    std::stringbuf buffer;
    oxlin::io::OStream stream;
};

struct Input {
    explicit Input(const std::string& bytes) : buffer(bytes) { stream.init(&buffer); }
    std::stringbuf buffer;
    oxlin::io::IStream stream;
};

} // namespace field_test
