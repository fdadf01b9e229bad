#pragma once
// The rasteriser behind the GDI fonts: one FreeType face per font, sized from its LOGFONTW. Private to the
// platform layer.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/gdi.h"

namespace platform::gdi {

// Horizontal measures of one character, in pixels: the advance and the inked columns (left bearing and width).
struct GlyphMetrics {
    int advance = 0;
    int left = 0;
    int width = 0;
};

// The coverage of one character (0..255 per pixel, rows top to bottom), placed relative to the pen on the
// baseline: its top-left pixel is at (pen + left, baseline - top).
struct GlyphBitmap {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;
};

class FontFace {
public:
    // Null when no face can be opened at all (no fonts installed).
    static std::shared_ptr<FontFace> open(const LOGFONTW& description);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& file() const { return file_; }
    const TEXTMETRICW& metrics() const { return metrics_; }
    // Below the baseline (positive down) and thickness of the underline; the strike-out lies above the baseline.
    int underline_offset() const { return underline_offset_; }
    int underline_thickness() const { return underline_thickness_; }
    int strike_offset() const { return strike_offset_; }

    GlyphMetrics measure(char32_t c);
    // False (and an empty bitmap) for a character with no ink.
    bool render(char32_t c, GlyphBitmap& out);

private:
    FontFace() = default;
    bool load(char32_t c, bool render);
    GlyphMetrics measure_locked(char32_t c);

    struct FaceHandle;
    std::unique_ptr<FaceHandle> face_;
    std::string file_;
    TEXTMETRICW metrics_{};
    bool embolden_ = false;
    bool oblique_ = false;
    int underline_offset_ = 0;
    int underline_thickness_ = 1;
    int strike_offset_ = 0;
    std::unordered_map<char32_t, GlyphMetrics> widths_;
};

} // namespace platform::gdi
