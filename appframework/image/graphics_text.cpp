// Text of Graphics built on the current font: colour-coded strings with justification, word-wrapped text in a
// rectangle, and the height wrapped text takes.
#include <algorithm>
#include <cstdint>

#include "appframework/image/graphics.h"

namespace Kite {

namespace {

// A code is '^', six hex digits (or "oldclr") and one closing character.
constexpr int CodeLength = 8;

int hex_value(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return 0;
}

// The packed colour a code stands for; `at` is the position of its '^'.
std::uint32_t code_color(const std::wstring& text, std::size_t at, std::uint32_t old_color)
{
    if (text[at + 1] == L'o')
        return text.compare(at + 1, 6, L"oldclr") == 0 ? old_color : 0;
    std::uint32_t rgb = 0;
    for (std::size_t k = 1; k <= 6; ++k)
        rgb = rgb << 4 | static_cast<std::uint32_t>(hex_value(text[at + k]));
    return rgb;
}

} // namespace

int Graphics::DrawColorCodedText(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                                 int first, int length, int oldColor)
{
    if (!mFont)
        return 0;
    const std::uint32_t old_color = oldColor == -1 ? mColor.ToUInt() : static_cast<std::uint32_t>(oldColor);
    if (draw && (justification == 0 || justification == 1)) {
        const int w = DrawColorCodedText(text, x, y, width, -1, false, first, length, static_cast<int>(old_color));
        x += justification == 0 ? (width - w) / 2 : width - w;
    }

    const std::size_t size = text.size();
    const std::size_t begin = first < 0 ? 0 : std::min(static_cast<std::size_t>(first), size);
    std::size_t end = size;
    if (length >= 0 && begin + static_cast<std::size_t>(length) < size)
        end = begin + static_cast<std::size_t>(length);

    std::wstring segment;
    int advance = 0;
    for (std::size_t i = begin; i < end;) {
        const wchar_t c = text[i];
        if (c != L'^' || !mWriteColoredString) {
            segment += c;
            ++i;
            continue;
        }
        if (i + 1 < end && text[i + 1] == L'^') {
            segment += L'^';
            i += 2;
            continue;
        }
        if (end - i < static_cast<std::size_t>(CodeLength))
            break; // a cut-off code ends the text
        const std::uint32_t rgb = code_color(text, i, old_color);
        if (draw) {
            mFont->DrawString(this, x + advance, y, segment, mColor, mClipRect);
            mColor.red = static_cast<int>((rgb >> 16) & 0xFF);
            mColor.green = static_cast<int>((rgb >> 8) & 0xFF);
            mColor.blue = static_cast<int>(rgb & 0xFF);
        }
        advance += mFont->StringWidth(segment);
        segment.clear();
        i += CodeLength;
    }
    if (draw)
        mFont->DrawString(this, x + advance, y, segment, mColor, mClipRect);
    return advance + mFont->StringWidth(segment);
}

// Long on purpose: measuring and drawing the wrapped lines are one walk over the text (colour codes, the limit,
// breaks at spaces or inside a word), so that what is measured is what is drawn.
int Graphics::DrawWrappedText(const Rect& rect, const std::wstring& text, int spacing, int justification, int* widest,
                              int limit, int* lineOffset)
{
    if (!mFont)
        return 0;
    const Color saved = mColor;
    // Opaque white packs to -1, which would read as "the current colour": the alpha byte is dropped then, and
    // codes set only red, green and blue anyway.
    std::uint32_t packed = saved.ToUInt();
    if ((packed >> 24) == 255)
        packed &= 0x00FFFFFFu;
    const int old_color = static_cast<int>(packed);

    const int len = static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
    if (limit < 0)
        limit = len;
    if (spacing == -1)
        spacing = mFont->GetLineSpacing();
    int top = mFont->GetAscent() - mFont->GetAscentPadding();

    int start = 0;
    int brk = -1;
    int line_width = 0;
    wchar_t previous = 0;
    int x_offset = 0;
    int widest_line = 0;
    bool last_was_newline = false;
    if (lineOffset) {
        x_offset = *lineOffset;
        line_width = *lineOffset;
    }

    // The characters of a line that the limit leaves to draw.
    auto line_count = [&](int from, int count) { return std::min(count, limit - from); };

    int i = 0;
    bool stopped = false;
    while (i < len) {
        wchar_t c = text[i];
        if (c == L'^' && mWriteColoredString && i + 1 < len) {
            if (text[i + 1] != L'^') {
                i += CodeLength; // a code has no width
                continue;
            }
            ++i; // "^^" is measured as one '^'
            c = text[i];
        }
        if (c == L' ')
            brk = i;
        if (c == L'\n') {
            brk = i;
            line_width = rect.width + 1;
        }
        line_width += mFont->CharWidthKern(c, previous);
        previous = c;
        last_was_newline = c == L'\n';
        if (line_width <= rect.width) {
            ++i;
            continue;
        }

        int recorded = 0;
        int next = 0;
        if (brk >= 0) {
            // Break at the last space or newline; the line ends before it.
            const int count = line_count(start, brk - start);
            if (count > 0) {
                const int baseline = static_cast<int>(mTransY + static_cast<float>(rect.y + top));
                const bool visible = baseline >= mClipRect.y && baseline < mClipRect.y + mClipRect.height + spacing;
                recorded = visible ? DrawColorCodedText(text, rect.x + x_offset, rect.y + top, rect.width,
                                                        justification, true, start, count, old_color)
                                   : DrawColorCodedText(text, rect.x + x_offset, rect.y + top, rect.width, -1, false,
                                                        start, count, old_color);
            }
            next = brk + 1;
            if (text[brk] != L'\n')
                while (next < len && text[next] == L' ')
                    ++next;
        } else {
            // Break inside a word: at least one character per line.
            if (i == start)
                ++i;
            const int count = line_count(start, i - start);
            if (count <= 0) {
                stopped = true;
                break;
            }
            recorded = DrawColorCodedText(text, rect.x + x_offset, rect.y + top, rect.width, justification, true, start,
                                          count, old_color);
            if (lineOffset)
                *lineOffset = recorded;
            next = i;
        }
        widest_line = std::max(widest_line, recorded);
        top += spacing;
        brk = -1;
        line_width = 0;
        previous = 0;
        x_offset = 0;
        start = next;
        i = next;
    }

    if (!stopped) {
        if (start < len) {
            const int count = line_count(start, len - start);
            if (count > 0) {
                const int w = DrawColorCodedText(text, rect.x + x_offset, rect.y + top, rect.width, justification, true,
                                                 start, count, old_color);
                widest_line = std::max(widest_line, w);
                if (lineOffset)
                    *lineOffset = w;
                top += spacing;
            }
        } else if (last_was_newline) {
            top += spacing;
            if (lineOffset)
                *lineOffset = 0;
        }
    }

    mColor = saved;
    if (widest)
        *widest = widest_line;
    return top - spacing + mFont->GetDescent();
}

int Graphics::MeasureWrappedText(int width, const std::wstring& text, int spacing, int* widest)
{
    if (!mFont)
        return 0;
    // A context of its own with default state (so codes always count as codes) that draws into nothing.
    Graphics measure(nullptr);
    measure.SetFont(mFont);
    return measure.DrawWrappedText(Rect(0, 0, width, 0), text, spacing, -1, widest, -1, nullptr);
}

} // namespace Kite
