#pragma once
// Small helpers shared by the software blits of memory images: resolving views, reading 32-bit or palettized
// sources, and the channel arithmetic.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "appframework/image/memory_image.h"

namespace Kite::blit {

// Moves the rectangle by the origin of every view up the chain and returns the image that holds the pixels.
inline Image* resolve(Image* image, Rect& r)
{
    for (int depth = 0; image && image->GetParent() && depth < 256; ++depth) {
        r.x += image->GetParentRect().x;
        r.y += image->GetParentRect().y;
        image = image->GetParent().get();
    }
    return image;
}

// The pixels of a source image: its 32-bit bits, or its index bytes and palette when it is palettized.
struct SourcePixels {
    const std::uint32_t* bits = nullptr;
    const std::uint32_t* palette = nullptr;
    const std::uint8_t* indices = nullptr;
    int width = 0;
    int height = 0;

    explicit SourcePixels(MemoryImage* image) : width(image->GetWidth()), height(image->GetHeight())
    {
        if (image->GetPalette() && image->GetColorIndices() && !image->HasBits()) {
            palette = image->GetPalette();
            indices = image->GetColorIndices();
        } else {
            bits = image->GetBits();
        }
    }
    bool palettized() const { return palette != nullptr; }
    std::uint32_t at(std::size_t i) const { return palette ? palette[indices[i]] : bits[i]; }
    std::uint32_t at(int x, int y) const
    {
        return at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    }
};

// Colour components are meant to lie in 0..255; nothing upstream clamps them.
inline int channel(int c) { return c < 0 ? 0 : c > 255 ? 255 : c; }

inline bool is_white(const Color& c) { return c == Color::White; }

inline int ch_of(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

inline std::uint32_t pack(int a, int r, int g, int b)
{
    return static_cast<std::uint32_t>(a & 0xFF) << 24 | static_cast<std::uint32_t>(r & 0xFF) << 16 |
           static_cast<std::uint32_t>(g & 0xFF) << 8 | static_cast<std::uint32_t>(b & 0xFF);
}

// Truncation toward zero held inside the int range (NaN becomes 0).
inline int trunc_int(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

} // namespace Kite::blit
