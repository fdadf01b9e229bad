#pragma once
// Small pictures for the golden-pixel tests of the spots: images made from a function of the pixel position, and
// a font that paints each glyph as a solid box (so that text drawn through pictures can be seen in pixels).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"

namespace controls_test {

inline std::shared_ptr<Kite::MemoryImage> make_image(int w, int h, const std::function<std::uint32_t(int, int)>& pixel)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(w, h);
    std::uint32_t* bits = image->GetBits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[x + w * y] = pixel(x, y);
    image->BitsChanged();
    return image;
}

// Whether two ARGB pixels agree within one step per channel (the blitters' 8-bit blending may round down).
inline bool same_pixel(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (ca - cb > 1 || cb - ca > 1)
            return false;
    }
    return true;
}

// A canvas of transparent black.
struct Canvas {
    Canvas(int w, int h) : image(make_image(w, h, [](int, int) { return 0u; })), g(image.get()) {}
    std::uint32_t at(int x, int y) { return image->GetBits()[x + image->GetWidth() * y]; }

    std::shared_ptr<Kite::MemoryImage> image;
    Kite::Graphics g;
};

// Glyphs 4 pixels apart, each a 3 x 6 box from the baseline's ascent (5) up; the clip is honoured.
class BoxFont : public Kite::Font {
public:
    BoxFont()
    {
        mHeight = 6;
        mAscent = 5;
    }
    int StringWidth(const std::wstring& text) override { return 4 * static_cast<int>(text.size()); }
    void DrawString(Kite::Graphics* g, int x, int y, const std::wstring& text, const Kite::Color& color,
                    const Kite::Rect& clip) override
    {
        ++draws;
        Kite::Graphics copy(*g);
        copy.ClipRect(clip.x, clip.y, clip.width, clip.height);
        copy.SetColor(color);
        for (std::size_t i = 0; i < text.size(); ++i)
            copy.FillRect(x + 4 * static_cast<int>(i), y - mAscent, 3, mHeight);
    }
    Font* Duplicate() override { return new BoxFont(*this); }

    int draws = 0;
};

} // namespace controls_test
