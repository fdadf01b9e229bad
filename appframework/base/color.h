#pragma once
// The colour of every drawing call: four ints red, green, blue, alpha, each meant to lie in 0..255 (nothing
// clamps them). Packed, a colour is the pixel format of the whole image layer: alpha << 24 | red << 16 |
// green << 8 | blue.
#include <cstdint>

namespace Kite {

class Color {
public:
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;

    Color() = default;
    // Unpacks alpha from bits 24-31, red 16-23, green 8-15, blue 0-7 (the value taken unsigned).
    Color(int argb)
        : red(static_cast<int>((static_cast<std::uint32_t>(argb) >> 16) & 0xFF)),
          green(static_cast<int>((static_cast<std::uint32_t>(argb) >> 8) & 0xFF)),
          blue(static_cast<int>(static_cast<std::uint32_t>(argb) & 0xFF)),
          alpha(static_cast<int>(static_cast<std::uint32_t>(argb) >> 24))
    {
    }
    Color(int r, int g, int b) : red(r), green(g), blue(b), alpha(255) {}
    Color(int r, int g, int b, int a) : red(r), green(g), blue(b), alpha(a) {}

    // Copying keeps all four components: drawing states, text runs and pixels pass colours around by copy and
    // rely on the alpha staying. The opaque version of a colour is asked for by name.
    Color(const Color&) = default;
    Color& operator=(const Color&) = default;
    static Color Opaque(const Color& rgb) { return Color(rgb.red, rgb.green, rgb.blue, 255); }

    int GetRed() const { return red; }
    int GetGreen() const { return green; }
    int GetBlue() const { return blue; }
    int GetAlpha() const { return alpha; }

    // Packs without masking the components (done in unsigned arithmetic, so out-of-range values wrap, never
    // overflow).
    int ToInt() const
    {
        return static_cast<int>(static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(red) << 16 |
                                static_cast<std::uint32_t>(green) << 8 | static_cast<std::uint32_t>(blue));
    }
    std::uint32_t ToUInt() const { return static_cast<std::uint32_t>(ToInt()); }

    bool operator!=(const Color& o) const
    {
        return red != o.red || green != o.green || blue != o.blue || alpha != o.alpha;
    }
    bool operator==(const Color& o) const { return !(*this != o); }

    static const Color White; // 255, 255, 255, 255
    static const Color Black; // 0, 0, 0, 255
};

inline const Color Color::White(255, 255, 255, 255);
inline const Color Color::Black(0, 0, 0, 255);

} // namespace Kite
