#pragma once
// A Windows (GDI) font rendered into one square A4R4G4B4 texture, with the place of every character in it, so
// that text can be drawn as textured quads. The device makes one for itself ("Arial", 11 points, bold, characters
// 32 to 128).
#include <cstdint>
#include <map>
#include <memory>

#include "platform/d3d9/d3d9.h"

namespace oxlin::g::d3d {

class Device;
class Texture;

// Left, top, right, bottom in texture coordinates (0 to 1).
struct GlyphRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    friend bool operator==(const GlyphRect&, const GlyphRect&) = default;
};

class FontGlyphTable {
public:
    // The rectangle of a character; zeros for a character that was not rendered.
    const GlyphRect& lookup(std::uint32_t code) const;

    // The blank's width in texels.
    float space_width = 1.0f;
    std::int32_t unused[2] = {};
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::map<std::uint16_t, GlyphRect> map;
    GlyphRect rects[256] = {};
};

class Font {
public:
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    virtual ~Font();

    // Renders characters first to last of the face into a new texture of the device (replacing the old one).
    // Throws oxlin::Exception "Can't create font" when GDI cannot make the font.
    void create(Device* device, const char* face, int point_size, std::uint8_t bold, std::uint8_t italic,
                std::uint8_t first, std::uint8_t last);

    Device* device() const { return device_; }
    Texture* texture() const { return texture_; }
    const FontGlyphTable& glyphs() const { return glyphs_; }

private:
    Device* device_ = nullptr;
    Texture* texture_ = nullptr;
    bool owns_texture_ = true;
    FontGlyphTable glyphs_;
};

// The side of the square atlas for a point size.
unsigned font_texture_size(int point_size);

} // namespace oxlin::g::d3d
