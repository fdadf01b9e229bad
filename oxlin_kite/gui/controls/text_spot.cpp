/*
 * Breaks a text into lines and draws them aligned and, if asked, partly revealed. A change of text
 * or font and a resize empty the list of lines, and an empty list is the sign that layout must run
 * before lines are read or drawn. Layout also computes the block's width and height, which place
 * the block in the rectangle. Drawing then spends the shown and appearing counts line by line.
 */
#include "oxlin_kite/gui/controls/text_spot.h"

#include <algorithm>

#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "oxlin/core/profiler.h"

namespace oxlin::kite {

namespace {

// Every occurrence, until none is left; each replacement is shorter than its pattern or free of it, so this ends.
void replace_all(std::wstring& text, const std::wstring& pattern, const std::wstring& replacement)
{
    for (std::size_t at = text.find(pattern); at != std::wstring::npos; at = text.find(pattern))
        text.replace(at, pattern.size(), replacement);
}

} // namespace

TextSpot::TextSpot() = default;
TextSpot::~TextSpot() = default;

void TextSpot::set_text(const std::wstring& t)
{
    // The comparison is with the text after replacement, so a text that contains escapes counts as
    // new each time it is set.
    if (t == text_)
        return;
    std::wstring replaced = t;
    replace_all(replaced, L"\\n", L"\n");
    replace_all(replaced, L"&quot;", L"\"");
    replace_all(replaced, L"\\t", L"    ");
    text_ = replaced;
    lines_.clear();
    shown_chars_ = static_cast<int>(t.size());
    // Called last, so that the function already sees the new text and can ask for its lines.
    if (text_changed_)
        text_changed_();
}

void TextSpot::set_font(const std::shared_ptr<Kite::Font>& font)
{
    font_ = font;
    lines_.clear();
}

void TextSpot::set_color(const Kite::Color& color)
{
    ProfileScope scope("TextSpotProp::set_color");
    color_ = color;
}

void TextSpot::set_paragraph_offset(int indent, int spacing)
{
    paragraph_indent_ = indent;
    paragraph_spacing_ = spacing;
}

void TextSpot::set_appearing_chars(int count, float fraction)
{
    appearing_chars_ = count;
    appearing_fraction_ = fraction;
}

void TextSpot::ensure_layout()
{
    // Without a font layout leaves the list empty, so it is tried again at the next request.
    if (lines_.empty() && !text_.empty())
        layout();
}

int TextSpot::line_count()
{
    ensure_layout();
    return static_cast<int>(lines_.size());
}

std::wstring TextSpot::line(int index)
{
    ensure_layout();
    if (index < 0 || index >= static_cast<int>(lines_.size()))
        return std::wstring();
    return lines_[static_cast<std::size_t>(index)].text;
}

math::Vector2<int> TextSpot::line_offset(int index)
{
    ensure_layout();
    if (index < 0 || index >= static_cast<int>(lines_.size()))
        return math::Vector2<int>();
    const TextLine& l = lines_[static_cast<std::size_t>(index)];
    return math::Vector2<int>(l.x_offset, l.spacing);
}

math::Dimensions2<int> TextSpot::text_extent()
{
    // Unlike ensure_layout this also runs for an empty text, because layout is what resets the
    // extent to (0, 0); otherwise the previous text's size would be returned.
    if (lines_.empty())
        layout();
    return math::Dimensions2<int>(text_width_, text_height_);
}

void TextSpot::fit_dimensions_to_text()
{
    if (lines_.empty())
        layout();
    set_dimensions(math::Dimensions2<int>(text_width_, text_height_));
}

void TextSpot::size_to_extent() { set_dimensions(math::Dimensions2<int>(text_width_, text_height_)); }

// The wrapping depends on the width, so the lines are no longer valid.
void TextSpot::on_resized() { lines_.clear(); }

// Greedy wrapping in one pass: the current line grows by a character until it is too wide, then
// ends at its last space or, without one, inside the word. start is the index just before the
// line's first character, space the last space seen in the line or -1, and consumed the count of
// characters already dealt with, which equals start + 1 until the last line is taken.
void TextSpot::layout()
{
    lines_.clear();
    text_width_ = 0;
    text_height_ = 0;
    if (!font_)
        return;
    const int width = dimensions().width;
    const int n = static_cast<int>(text_.size());
    int x_offset = paragraph_indent_;
    int spacing = 0;
    int start = -1;
    int space = -1;
    int consumed = 0;
    auto part = [this](int from, int to) { // characters from .. to, inclusive
        return to < from ? std::wstring()
                         : text_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from + 1));
    };
    auto push = [&](const std::wstring& text) { lines_.push_back(TextLine{text, x_offset, spacing}); };

    for (int i = 0; i < n; ++i) {
        const wchar_t c = text_[static_cast<std::size_t>(i)];
        // Noted before the width test, so a space that itself overflows the line can serve as the
        // break.
        if (c == L' ')
            space = i;
        if (c == L'\n') {
            // Two feeds in a row give an empty line, which keeps its height. A feed at the very
            // end adds no further line: consumed is then n.
            const std::wstring line = part(start + 1, i - 1);
            push(line);
            consumed += static_cast<int>(line.size()) + 1;
            x_offset = paragraph_indent_;
            spacing = paragraph_spacing_;
            space = -1;
            start = i;
            continue;
        }
        const std::wstring candidate = part(start + 1, i);
        // The indent uses up part of the width, so a paragraph's first line holds less text.
        const int w = font_->StringWidth(candidate) + x_offset;
        if (w > width) {
            if (space == -1) {
                if (!break_words_)
                    continue; // the line grows past the width
                // Character i did not fit and begins the next line. If four of "aaaaaa" fit, i is
                // 4, the line is "aaaa" and start becomes 3.
                const std::wstring line = part(start + 1, i - 1);
                consumed += static_cast<int>(line.size());
                start = i - 1;
                push(line);
            } else {
                const std::wstring line = part(start + 1, space - 1);
                consumed += static_cast<int>(line.size()) + 1; // the space at the break is dropped
                start = space;
                space = -1;
                push(line);
            }
            // Only the first line of a paragraph carries the indent and the spacing.
            x_offset = 0;
            spacing = 0;
        } else if (i == n - 1) {
            push(candidate);
            consumed = n;
            x_offset = 0;
            spacing = 0;
        }
    }
    // The loop pushes the last line only if its final character fits. In "aa bb" with room for
    // four characters, the break happens at the last b: "aa" is pushed, consumed is 3, and "bb" is
    // left for this step.
    if (consumed < n)
        push(part(consumed, n - 1));

    const int line_gap = font_->GetLineSpacingOffset();
    for (const TextLine& l : lines_) {
        text_width_ = std::max(text_width_, l.x_offset + font_->StringWidth(l.text));
        text_height_ += font_->GetHeight() + line_gap + l.spacing;
    }
    // The gap belongs between lines, not below the last: three lines of height 20 with a gap of 4
    // give 3 * 24 - 4 = 68.
    if (!lines_.empty())
        text_height_ -= line_gap;
}

void TextSpot::on_draw(Kite::Graphics* g)
{
    ProfileScope scope("TextSpot::on_draw");
    if (text_.empty() || !font_)
        return;
    if (lines_.empty())
        layout();
    draw_lines(g);
}

void TextSpot::draw_lines(Kite::Graphics* g)
{
    Kite::Font& font = *font_;
    const int left = rect().left;
    const int top = rect().top;
    const int width = dimensions().width;
    const int height = dimensions().height;
    int baseline = top + font.GetAscent();
    if (rect_alignment_ver_ == 1)
        baseline += (height - text_height_) / 2;
    else if (rect_alignment_ver_ == 2)
        baseline += height - text_height_;

    Kite::Color faded = color_;
    faded.alpha = static_cast<int>(appearing_fraction_ * static_cast<float>(color_.alpha));
    // The clip has the graphics' translation added, while x and the baseline are passed without
    // it.
    const Kite::Rect clip(static_cast<int>(g->GetTransX() + static_cast<float>(left)),
                          static_cast<int>(g->GetTransY() + static_cast<float>(top)), width + 1, height + 1);

    // Both counts run on from line to line and are reduced by drawn characters alone; feeds and
    // spaces dropped at a break cost nothing. With "ab cd" broken in two, 3 shown characters are
    // "ab" and "c".
    int shown = shown_chars_;
    int appearing = appearing_chars_;
    for (const TextLine& line : lines_) {
        if (shown == 0 && appearing == 0)
            break;
        std::wstring text = line.text;
        text.erase(std::remove(text.begin(), text.end(), L'\n'), text.end());
        const int length = static_cast<int>(text.size());
        const int line_width = font.StringWidth(text);
        int x;
        // The line's own width counts here, the widest line's below. In a spot 200 wide with a
        // block of 120, a line of 80 starts at 60 when centred itself and at 40 when the block is
        // centred.
        if (align_ == 1)
            x = left + (width - line_width) / 2;
        else if (align_ != 0)
            x = left + width - line_width;
        else if (rect_alignment_hor_ == 1)
            x = left + (width - text_width_) / 2;
        else if (rect_alignment_hor_ == 2)
            x = left + width - text_width_;
        else
            x = left;
        x += line.x_offset;
        baseline += line.spacing;

        std::wstring rest;
        if (shown >= length) {
            font.DrawString(g, x, baseline, text, color_, clip);
            shown -= length;
        } else if (shown > 0) {
            const std::wstring drawn = text.substr(0, static_cast<std::size_t>(shown));
            font.DrawString(g, x, baseline, drawn, color_, clip);
            rest = text.substr(static_cast<std::size_t>(shown));
            const wchar_t last = drawn.back();
            const wchar_t next = rest.front();
            // The faded part starts where it would stand in an undivided line: the drawn width
            // plus the kerning between the two neighbours. With a width of 30, a kerned width of 7
            // and a plain width of 8, x moves by 29. Both parts are non-empty here, since shown
            // lies between 0 and length.
            x += font.StringWidth(drawn) + font.CharWidthKern(next, last) - font.CharWidth(next);
            shown = 0;
        } else if (shown == 0) {
            rest = text;
        }
        if (shown == 0 && appearing > 0 && !rest.empty()) {
            if (appearing < static_cast<int>(rest.size())) {
                font.DrawString(g, x, baseline, rest.substr(0, static_cast<std::size_t>(appearing)), faded, clip);
                appearing = 0;
            } else {
                // What is left goes on to the next line: 4 appearing characters with 3 in this
                // rest leave 1.
                font.DrawString(g, x, baseline, rest, faded, clip);
                appearing -= static_cast<int>(rest.size());
            }
        }
        baseline += font.GetHeight() + font.GetLineSpacingOffset();
    }
}

} // namespace oxlin::kite
