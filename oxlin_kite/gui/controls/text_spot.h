#pragma once
// The spot that draws a block of wide text in one font and colour inside its rectangle: lines break at line feeds
// and by word wrapping at the rectangle's width, each line is aligned, the block is placed in the rectangle, and
// the text can be revealed character by character (shown characters in full colour, the next few faded), driven
// from outside.
//
// Layout is lazy: the lines are computed by the first operation that needs them after a change of the text, the
// font or the size, and kept until the next such change. Colour, alignments, break words, paragraph offsets and
// the reveal counts take effect without a new layout (the last two only at the next one).
//
// The text is stored with its escapes replaced: backslash-n by a line feed, "&quot;" by a double quote, and
// backslash-t by four spaces.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appframework/base/color.h"
#include "oxlin_kite/gui/controls/basic_spot.h"

namespace Kite {
class Font;
}

namespace oxlin::kite {

struct TextLine {
    std::wstring text; // without line breaks
    int x_offset = 0;  // added to the line's aligned x
    int spacing = 0;   // added to the baseline before the line is drawn
};

class TextSpot : public BasicSpot {
public:
    TextSpot();
    ~TextSpot() override;

    // Nothing when t equals the stored (replaced) text; else stores it, lays out anew, shows every character of t
    // (counted before the replacement) and calls the text-changed function.
    void set_text(const std::wstring& t);
    const std::wstring& text() const { return text_; }
    void set_font(const std::shared_ptr<Kite::Font>& font);
    const std::shared_ptr<Kite::Font>& font() const { return font_; }
    void set_color(const Kite::Color& color);
    const Kite::Color& color() const { return color_; }
    // Each line: 0 left, 1 centre, 2 right.
    void set_align(int align) { align_ = align; }
    int align() const { return align_; }
    // A left-aligned block: 0 left, 1 centre, 2 right; the block: 0 top, 1 centre, 2 bottom.
    void set_rect_alignment_hor(int alignment) { rect_alignment_hor_ = alignment; }
    void set_rect_alignment_ver(int alignment) { rect_alignment_ver_ = alignment; }
    // A word wider than the spot may be broken between characters.
    void set_break_words(bool on) { break_words_ = on; }
    // The first line of every paragraph is indented; every paragraph but the first gets the spacing above.
    void set_paragraph_offset(int indent, int spacing);
    void set_shown_chars(int count) { shown_chars_ = count; }
    int shown_chars() const { return shown_chars_; }
    void set_appearing_chars(int count, float fraction);
    void set_callback(std::function<void()> text_changed) { text_changed_ = std::move(text_changed); }

    int line_count();
    // Empty out of range.
    std::wstring line(int index);
    // (x offset, spacing above); (0, 0) out of range.
    math::Vector2<int> line_offset(int index);
    math::Dimensions2<int> text_extent();
    // The spot becomes as large as its text (laid out at its present width).
    void fit_dimensions_to_text();
    // The stored extent, without laying out.
    void size_to_extent();

protected:
    void on_draw(Kite::Graphics* g) override;
    void on_resized() override;

private:
    void layout();
    void ensure_layout();
    void draw_lines(Kite::Graphics* g);

    std::wstring text_;
    std::shared_ptr<Kite::Font> font_;
    Kite::Color color_{0, 0, 0, 255};
    int align_ = 0;
    int rect_alignment_hor_ = 0;
    int rect_alignment_ver_ = 0;
    int shown_chars_ = 0;
    int appearing_chars_ = 0;
    float appearing_fraction_ = 0.5f;
    int text_width_ = 0;
    int text_height_ = 0;
    bool break_words_ = true;
    int paragraph_indent_ = 0;
    int paragraph_spacing_ = 0;
    std::function<void()> text_changed_;
    std::vector<TextLine> lines_;
};

} // namespace oxlin::kite
