// The narrow (UTF-8) text calls: fonts by narrow face names, extents and ExtTextOutA, and the mapping mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/gdi/font_faces.h"
#include "platform/win32.h"

namespace {

// The negative height asks for the size of the characters themselves, without the internal leading
// that a positive cell height would include.
HFONT narrow_font(const char* face, int height, bool bold)
{
    return CreateFontA(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
}

// A memory context with a 64 x 32 top-down DIB filled with one colour, and a font selected.
struct Dib {
    explicit Dib(HFONT font)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        // The negative height makes the rows run from the top down, so at() can index them as y *
        // 64 + x. With 32 bits a pixel, the rows need no padding.
        info.bmiHeader = {40, 64, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* data = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &data, nullptr, 0);
        // The pixels belong to the bitmap, so this pointer is valid only until the bitmap is
        // deleted in the destructor.
        bits = static_cast<std::uint32_t*>(data);
        // The fill is a colour that no test draws with, so a pixel that still holds it was not
        // touched.
        for (int i = 0; i < 64 * 32; ++i)
            bits[i] = 0x00123456u;
        SelectObject(dc, bitmap);
        SelectObject(dc, font);
    }
    ~Dib()
    {
        // The context goes first, because a bitmap cannot be deleted while it is selected into
        // one. The font belongs to the caller.
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    std::uint32_t at(int x, int y) const { return bits[y * 64 + x]; }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    std::uint32_t* bits = nullptr;
};

SIZE extent_a(HDC dc, const std::string& text)
{
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size));
    return size;
}

SIZE extent_w(HDC dc, const std::wstring& text)
{
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size));
    return size;
}

TEST(GdiNarrow, ArialBoldIsLiberationSansBoldAndNarrowTextIsUtf8)
{
    // 11 points at 96 dots an inch are 11 * 96 / 72 = 14.67 pixels, which MulDiv rounds to 15;
    // plain integer division would give 14.
    const int cell = MulDiv(11, 96, 72);
    EXPECT_EQ(cell, 15);
    HFONT font = narrow_font("Arial", cell, true);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(platform::gdi_font_file(font).find("LiberationSans-Bold"), std::string::npos)
        << platform::gdi_font_file(font);
    Dib dib(font);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(dib.dc, &metrics));
    const SIZE a = extent_a(dib.dc, "Wa");
    EXPECT_EQ(a.cx, extent_w(dib.dc, L"Wa").cx);
    EXPECT_EQ(a.cy, metrics.tmHeight);
    // A lone byte 128 is no UTF-8: it measures as the replacement character; "é" is one character of two bytes.
    EXPECT_EQ(extent_a(dib.dc, "\x80").cx, extent_w(dib.dc, L"\xFFFD").cx);
    EXPECT_EQ(extent_a(dib.dc, "\xC3\xA9").cx, extent_w(dib.dc, L"\u00E9").cx);
    SIZE size{};
    // A negative length and a null context must both fail rather than measure something.
    EXPECT_FALSE(GetTextExtentPoint32A(dib.dc, "a", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "a", 1, &size));
    DeleteObject(font);
}

TEST(GdiNarrow, OpaqueTextFillsTheCellWithTheBackgroundWhateverTheMode)
{
    HFONT font = narrow_font("Arial", 15, true);
    Dib dib(font);
    SetBkMode(dib.dc, TRANSPARENT);
    SetBkColor(dib.dc, RGB(0, 0, 255));
    SetTextColor(dib.dc, RGB(255, 255, 255));
    const SIZE blank = extent_a(dib.dc, " ");

    ASSERT_TRUE(ExtTextOutA(dib.dc, 2, 3, ETO_OPAQUE, nullptr, " ", 1, nullptr));
    // A DIB pixel keeps blue in its lowest byte while RGB() keeps red there, so RGB(0, 0, 255) is
    // read back as 0x000000FF.
    EXPECT_EQ(dib.at(2, 3), 0x000000FFu);
    // The last pixel inside the cell is at width - 1 and height - 1. The column right after it and
    // the one before the start keep the fill colour.
    EXPECT_EQ(dib.at(2 + blank.cx - 1, 3 + blank.cy - 1), 0x000000FFu);
    EXPECT_EQ(dib.at(2 + blank.cx, 3), 0x00123456u);
    EXPECT_EQ(dib.at(1, 3), 0x00123456u);
    EXPECT_EQ(GetBkMode(dib.dc), TRANSPARENT);

    // With a rectangle, the rectangle is filled.
    const RECT r{40, 0, 50, 5};
    // The right and bottom edges are exclusive: x = 49 is filled and x = 50 is not. The string is
    // empty, so the filling comes from the rectangle alone.
    ASSERT_TRUE(ExtTextOutA(dib.dc, 40, 10, ETO_OPAQUE, &r, "", 0, nullptr));
    EXPECT_EQ(dib.at(49, 4), 0x000000FFu);
    EXPECT_EQ(dib.at(50, 4), 0x00123456u);

    // Without the option a transparent mode leaves the background alone.
    ASSERT_TRUE(ExtTextOutA(dib.dc, 2, 20, 0, nullptr, " ", 1, nullptr));
    EXPECT_EQ(dib.at(2, 20), 0x00123456u);
    // Ink where a character is drawn.
    ASSERT_TRUE(ExtTextOutA(dib.dc, 20, 3, ETO_OPAQUE, nullptr, "W", 1, nullptr));
    // Smoothed edges blend text and background, so only a fully covered pixel has the pure text
    // colour. One such pixel is enough.
    bool inked = false;
    for (int y = 3; y < 3 + blank.cy; ++y)
        for (int x = 20; x < 40; ++x)
            inked = inked || dib.at(x, y) == 0x00FFFFFFu;
    EXPECT_TRUE(inked);

    // An array of character spacings is refused, not ignored, so a caller is not misled about the
    // layout.
    const INT spacing[1] = {8};
    EXPECT_FALSE(ExtTextOutA(dib.dc, 0, 0, 0, nullptr, "a", 1, spacing));
    EXPECT_FALSE(ExtTextOutA(nullptr, 0, 0, 0, nullptr, "a", 1, nullptr));
    DeleteObject(font);
}

TEST(GdiNarrow, OnlyTheTextMappingModeIsAccepted)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // A successful call returns the previous mode, which is MM_TEXT in a new context; 0 stands for
    // failure.
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    EXPECT_EQ(SetMapMode(dc, 2), 0);
    EXPECT_EQ(SetMapMode(nullptr, MM_TEXT), 0);
    DeleteDC(dc);
}

} // namespace
