#pragma once
// A font of fixed metrics for the GUI tests: every glyph is as wide as asked (8 pixels by default), height 16 and
// ascent 12 unless a test needs others, and every non-empty draw is recorded instead of drawn.
#include <string>
#include <vector>

#include "appframework/fonts/font.h"

namespace test_support {

struct DrawnText {
    int x;
    int y;
    std::wstring text;
    Kite::Color color;
};

class TestFont : public Kite::Font {
public:
    // A string is glyph_width pixels per character plus extra_width.
    explicit TestFont(int glyph_width = 8, int height = 16, int ascent = 12, int ascent_padding = 0,
                      int line_spacing_offset = 0, int extra_width = 0)
        : glyph_width_(glyph_width), extra_width_(extra_width)
    {
        mHeight = height;
        mAscent = ascent;
        mAscentPadding = ascent_padding;
        mLineSpacingOffset = line_spacing_offset;
    }
    int StringWidth(const std::wstring& text) override
    {
        return glyph_width_ * static_cast<int>(text.size()) + extra_width_;
    }
    void DrawString(Kite::Graphics*, int x, int y, const std::wstring& text, const Kite::Color& color,
                    const Kite::Rect&) override
    {
        if (!text.empty())
            drawn.push_back({x, y, text, color});
    }
    Font* Duplicate() override { return new TestFont(*this); }

    std::vector<DrawnText> drawn;

private:
    int glyph_width_;
    int extra_width_;
};

} // namespace test_support
