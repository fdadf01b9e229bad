// GDI fonts over FreeType: face mapping, metrics, measuring and white-on-black rendering agree with each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/font_faces.h"
#include "platform/win32.h"

namespace {

// Asks for a character height in pixels: the minus sign makes CreateFontW leave the internal
// leading out of the requested size. The caller owns the font and has to pass it to DeleteObject.
// The charset given here is the one MetricsHoldTogether expects to read back from tmCharSet.
HFONT make_font(const wchar_t* face, int pixels, bool bold = false, bool italic = false, bool underline = false)
{
    return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, FALSE, RUSSIAN_CHARSET,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// A memory context with a black 32-bit top-down bitmap and a font selected; white text, transparent background.
class Canvas {
public:
    // The font remains the caller's: the destructor takes it out of the context but doesn't delete
    // it. The bitmap and the context belong to the Canvas.
    Canvas(int width, int height, HFONT font) : width_(width), height_(height)
    {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, so row 0 in memory is the top row. The
        // indexing in at() depends on this.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        // The pixel memory belongs to the bitmap, so bits_ is valid only until the destructor
        // deletes bitmap_.
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<std::uint32_t*>(bits);
        // SelectObject returns what was selected before. Both old objects are kept so that the
        // destructor can put them back.
        old_bitmap_ = SelectObject(dc_, bitmap_);
        old_font_ = SelectObject(dc_, font);
        RECT all{0, 0, width, height};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, RGB(255, 255, 255));
    }
    ~Canvas()
    {
        // The bitmap has to leave the context before it is deleted, because GDI doesn't delete a
        // bitmap that is still selected. That is why both old objects go back first and the
        // context goes last.
        SelectObject(dc_, old_font_);
        SelectObject(dc_, old_bitmap_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Rows of 32-bit pixels need no padding, so the stride equals the width: on a canvas 200 wide,
    // (40, 10) is element 10 * 200 + 40 = 2040. Coordinates aren't checked, so callers stay inside
    // the bitmap.
    std::uint32_t at(int x, int y) const { return bits_[y * width_ + x]; }
    // The inked columns and rows [first, last]; false when nothing is inked.
    bool ink_bounds(int& left, int& top, int& right, int& bottom) const
    {
        // The bounds start inverted, so the first inked pixel sets all four of them. A blank
        // canvas leaves right at -1, which is what the return value tests.
        left = width_, top = height_, right = -1, bottom = -1;
        // Only the low byte, blue, decides whether a pixel is inked. That is enough for grey text
        // on black, but a pure red pixel, 0xFF0000, would count as blank.
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (at(x, y) & 0xFF) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return right >= 0;
    }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    HGDIOBJ old_font_ = nullptr;
};

// Measures with whatever font is selected in dc. The length is passed explicitly, so an empty
// string is measured as zero characters. A failed call is recorded as a test failure, but the test
// goes on.
int width_of(HDC dc, const std::wstring& text)
{
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size));
    return size.cx;
}

TEST(GdiFonts, FaceNamesMapToTheirStandIns)
{
    // The last two rows, a face without a Liberation counterpart and an empty name, both expect
    // DejaVu Sans.
    struct Case {
        const wchar_t* face;
        const char* family;
        const char* file_part;
    } cases[] = {
        {L"Arial", "Liberation Sans", "LiberationSans-Regular"},
        {L"tahoma", "Liberation Sans", "LiberationSans-Regular"},
        {L"Times New Roman", "Liberation Serif", "LiberationSerif-Regular"},
        {L"Courier New", "Liberation Mono", "LiberationMono-Regular"},
        {L"Comic Sans MS", "DejaVu Sans", "DejaVuSans.ttf"},
        {L"", "DejaVu Sans", "DejaVuSans.ttf"},
    };
    // Each face is checked twice: first the name mapping alone, then the file behind a font that
    // was really created. Agreement in the mapping alone would not show that CreateFontW uses it.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::gdi_family_for_face(c.face), c.family);
        HFONT font = make_font(c.face, 16);
        ASSERT_NE(font, nullptr);
        // Only part of the path is compared, so the directory the fonts are installed in doesn't
        // matter.
        EXPECT_NE(platform::gdi_font_file(font).find(c.file_part), std::string::npos) << platform::gdi_font_file(font);
        DeleteObject(font);
    }
    // Bold and italic together must pick the face's own bold italic file, not the regular one.
    HFONT bold_italic = make_font(L"Arial", 16, true, true);
    EXPECT_NE(platform::gdi_font_file(bold_italic).find("LiberationSans-BoldItalic"), std::string::npos);
    DeleteObject(bold_italic);
}

TEST(GdiFonts, MetricsHoldTogether)
{
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    // The three sizes check that the relations hold from small to large. For 16, the cell may be
    // taller than 16, but taking off the internal leading must give exactly 16.
    for (int pixels : {8, 16, 33}) {
        HFONT font = make_font(L"Arial", pixels);
        HGDIOBJ old = SelectObject(dc, font);
        ASSERT_NE(old, nullptr);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        // A negative height asks for the character height: the cell less its internal leading.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, pixels);
        EXPECT_GT(tm.tmAscent, tm.tmDescent);
        EXPECT_EQ(tm.tmWeight, FW_NORMAL);
        EXPECT_EQ(tm.tmCharSet, RUSSIAN_CHARSET);
        // Putting the old font back must return the font selected above, which shows that the
        // context holds that very handle. It also frees the font for deletion.
        EXPECT_EQ(SelectObject(dc, old), static_cast<HGDIOBJ>(font));
        DeleteObject(font);
    }
    // A positive height is the cell height.
    HFONT cell = CreateFontW(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
    SelectObject(dc, cell);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    // One pixel of tolerance leaves room for rounding when the face is scaled to the cell, so 29
    // to 31 pass.
    EXPECT_NEAR(tm.tmHeight, 30, 1);
    // The font that was selected before wasn't kept here, so a stock font takes the place of this
    // one before it is deleted.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(cell);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
}

TEST(GdiFonts, ExtentsAreTheSumOfCharacterWidths)
{
    HDC dc = GetDC(nullptr);
    HFONT font = make_font(L"Times New Roman", 20);
    HGDIOBJ old = SelectObject(dc, font);
    // The text mixes ASCII with a Latin letter beyond ASCII (U+00E9) and a Cyrillic one (U+0416),
    // so widths are checked outside the basic range too.
    const std::wstring text = L"Hello, W\x00e9rld \x0416!";
    int sum = 0;
    for (wchar_t c : text) {
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsW(dc, c, c, &abc));
        int width = 0;
        ASSERT_TRUE(GetCharWidth32W(dc, c, c, &width));
        // The advance is A + B + C, where A and C may be negative. abcB is unsigned, so without
        // the cast a negative A would be converted to unsigned in the sum.
        EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, width);
        EXPECT_EQ(width_of(dc, std::wstring(1, c)), width);
        sum += width;
    }
    // The whole string must be exactly as wide as its characters taken one by one, so no kerning
    // or rounding may creep in between them.
    EXPECT_EQ(width_of(dc, text), sum);
    EXPECT_EQ(width_of(dc, L""), 0);

    // With DT_CALCRECT nothing is drawn and the rectangle is sized to the text instead. It starts
    // at 0, 0, so its right and bottom edges are the width and height.
    RECT rect{0, 0, 0, 0};
    std::wstring copy = text;
    const int height =
        DrawTextExW(dc, copy.data(), static_cast<int>(copy.size()), &rect, DT_NOPREFIX | DT_CALCRECT, nullptr);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    EXPECT_EQ(rect.right, sum);
    EXPECT_EQ(height, tm.tmHeight);
    EXPECT_EQ(rect.bottom, tm.tmHeight);

    // Without DT_NOPREFIX an ampersand marks the next character and takes no room; two lines stack.
    std::wstring prefixed = L"&Save\nSave";
    // An origin away from zero shows that the size is added to the corner and doesn't replace it,
    // hence the differences below. The length of -1 means the text runs to its terminating null,
    // and both lines come out as wide as "Save".
    rect = RECT{5, 7, 5, 7};
    EXPECT_EQ(DrawTextExW(dc, prefixed.data(), -1, &rect, DT_CALCRECT, nullptr), 2 * tm.tmHeight);
    EXPECT_EQ(rect.right - rect.left, width_of(dc, L"Save"));
    EXPECT_EQ(rect.bottom - rect.top, 2 * tm.tmHeight);

    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
}

TEST(GdiFonts, StylesChangeWidthsAndFixedPitchFacesAreMonospaced)
{
    HDC dc = GetDC(nullptr);
    HFONT regular = make_font(L"Arial", 24);
    HFONT bold = make_font(L"Arial", 24, true);
    HFONT mono = make_font(L"Courier New", 24);
    HGDIOBJ old = SelectObject(dc, regular);
    const int regular_width = width_of(dc, L"Wide words");
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH); // set means variable pitch
    SelectObject(dc, bold);
    EXPECT_GT(width_of(dc, L"Wide words"), regular_width);
    GetTextMetricsW(dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    SelectObject(dc, mono);
    EXPECT_EQ(width_of(dc, L"i"), width_of(dc, L"W"));
    // Longer strings confirm that the equal advances also add up equally.
    EXPECT_EQ(width_of(dc, L"iiii"), width_of(dc, L"MMMM"));
    GetTextMetricsW(dc, &tm);
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    SelectObject(dc, old);
    for (HFONT f : {regular, bold, mono})
        DeleteObject(f);
    ReleaseDC(nullptr, dc);
}

TEST(GdiFonts, TextIsDrawnWhiteInsideItsMeasuredBox)
{
    HFONT font = make_font(L"Arial", 32);
    Canvas canvas(200, 80, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
    ABC abc{};
    ASSERT_TRUE(GetCharABCWidthsW(canvas.dc(), L'W', L'W', &abc));
    // This is the top left corner of the character cell, the default text alignment, so the
    // baseline lies tm.tmAscent rows below y.
    const int x = 40, y = 10;
    ASSERT_TRUE(TextOutW(canvas.dc(), x, y, L"W", 1));

    int left, top, right, bottom;
    ASSERT_TRUE(canvas.ink_bounds(left, top, right, bottom));
    // Ink lies in the character's black box, within the cell; "W" stands on the baseline.
    EXPECT_EQ(left, x + abc.abcA);
    // The bounds are inclusive, hence the -1: with abcA 0 and abcB 30, the ink would fill columns
    // 40 to 69.
    EXPECT_EQ(right, x + abc.abcA + static_cast<int>(abc.abcB) - 1);
    EXPECT_GE(top, y);
    EXPECT_LE(bottom, y + tm.tmAscent - 1);
    // The last row above the baseline is y + tmAscent - 1. One row of slack is allowed: with an
    // ascent of 29, the lowest ink may be in row 37 or 38.
    EXPECT_GE(bottom, y + tm.tmAscent - 2);
    // White on black: every pixel is grey (r = g = b); full coverage somewhere.
    bool saw_full = false;
    for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px) {
            const std::uint32_t p = canvas.at(px, py);
            EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
            EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
            // Antialiased edges give intermediate greys, so full white is asked of at least one
            // pixel, not of all of them.
            saw_full = saw_full || (p & 0xFF) == 0xFF;
        }
    EXPECT_TRUE(saw_full);
    DeleteObject(font);
}

TEST(GdiFonts, UnderlineInksTheAdvanceBelowTheBaseline)
{
    HFONT plain = make_font(L"Arial", 20);
    HFONT underlined = make_font(L"Arial", 20, false, false, true);
    {
        // Two spaces drawn in the plain font must leave no ink. This control proves that anything
        // found on the second canvas is the underline.
        Canvas canvas(100, 40, plain);
        TextOutW(canvas.dc(), 10, 5, L"  ", 2);
        int l, t, r, b;
        EXPECT_FALSE(canvas.ink_bounds(l, t, r, b));
    }
    Canvas canvas(100, 40, underlined);
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas.dc(), &tm);
    EXPECT_NE(tm.tmUnderlined, 0);
    TextOutW(canvas.dc(), 10, 5, L"  ", 2);
    int l, t, r, b;
    ASSERT_TRUE(canvas.ink_bounds(l, t, r, b));
    EXPECT_EQ(l, 10);
    // The line spans the full advance of both spaces, and the inclusive right bound again takes
    // off 1.
    EXPECT_EQ(r, 10 + width_of(canvas.dc(), L"  ") - 1);
    // The underline must start at or below the baseline and end inside the cell, which bounds it
    // from 5 + tmAscent to 5 + tmHeight - 1.
    EXPECT_GE(t, 5 + tm.tmAscent);
    EXPECT_LT(b, 5 + tm.tmHeight);
    DeleteObject(plain);
    DeleteObject(underlined);
}

TEST(GdiFonts, OpaqueBackgroundFillsTheCell)
{
    HFONT font = make_font(L"Arial", 16);
    Canvas canvas(60, 30, font);
    // Replaces the transparent mode that the Canvas constructor set, so TextOutW paints the cell
    // behind the glyph as well.
    SetBkMode(canvas.dc(), OPAQUE);
    SetBkColor(canvas.dc(), RGB(255, 0, 0));
    TextOutW(canvas.dc(), 2, 3, L"a", 1);
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas.dc(), &tm);
    const int advance = width_of(canvas.dc(), L"a");
    // A COLORREF is 0x00BBGGRR; the pixel is 0x00RRGGBB.
    EXPECT_EQ(canvas.at(2, 3) & 0xFFFFFF, 0xFF0000u);
    // The cell covers columns 2 to 2 + advance - 1 and rows 3 to 3 + tmHeight - 1. Its first and
    // last corners must be red, and the pixels one step past its right and bottom edges still
    // black. The letter "a" doesn't reach either corner.
    EXPECT_EQ(canvas.at(2 + advance - 1, 3 + tm.tmHeight - 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(canvas.at(2 + advance, 3), 0u);
    EXPECT_EQ(canvas.at(2, 3 + tm.tmHeight), 0u);
    DeleteObject(font);
}

TEST(GdiFonts, CopiesFromTheLogicalDescriptionMeasureAlike)
{
    HFONT font = make_font(L"Courier New", 18, true, true);
    LOGFONTW lf{};
    // On success GetObjectW returns the number of bytes it copied.
    ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    // The height comes back as it was requested, sign included. Without the sign, the copy would
    // take 18 as a cell height and measure differently.
    EXPECT_EQ(lf.lfHeight, -18);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(std::wstring(lf.lfFaceName), L"Courier New");
    // The second font is built from the description alone, so equal widths and metrics below show
    // that the description carries everything that affects them.
    HFONT copy = CreateFontIndirectW(&lf);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    const int width = width_of(dc, L"Copy me");
    TEXTMETRICW a{}, b{};
    GetTextMetricsW(dc, &a);
    SelectObject(dc, copy);
    EXPECT_EQ(width_of(dc, L"Copy me"), width);
    GetTextMetricsW(dc, &b);
    EXPECT_EQ(a.tmHeight, b.tmHeight);
    EXPECT_EQ(a.tmAscent, b.tmAscent);
    EXPECT_NE(b.tmItalic, 0);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    DeleteObject(copy);
}

TEST(GdiFonts, BadHandlesAndArgumentsFailQuietly)
{
    HFONT font = make_font(L"Arial", 12);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    // For a live font, a null buffer asks for the size needed, so 0 here shows that the deleted
    // handle is no longer recognised.
    EXPECT_EQ(GetObjectW(font, sizeof(LOGFONTW), nullptr), 0);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    // The address of a local variable serves as a handle that no GDI call handed out.
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(&font), GetStockObject(SYSTEM_FONT)), nullptr);
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32W(dc, L"x", -1, &size));
    TEXTMETRICW tm{};
    EXPECT_FALSE(GetTextMetricsW(reinterpret_cast<HDC>(&tm), &tm));
    // A bitmap cannot be selected into a window's context, and a window's context is not deleted by DeleteDC.
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    EXPECT_FALSE(DeleteDC(dc));
    // The refused DeleteDC must leave the context intact, so the first release still succeeds and
    // only the second one fails.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    DeleteObject(bitmap);
    // Only 32-bit uncompressed bitmaps of a sane size are made.
    for (BITMAPINFOHEADER header :
         {BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0},
          BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 0, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0},
          BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1 << 20, -(1 << 20), 1, 32, BI_RGB, 0, 0, 0, 0, 0}}) {
        // One field is wrong in each header: a depth of 24 bits, a width of 0, and sides of 2^20
        // pixels, which would need 2^42 bytes.
        info.bmiHeader = header;
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        // The same variable was passed to the successful call above, so a failing call has to
        // write null itself.
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(GdiFonts, BottomUpBitmapsKeepTheirRowOrder)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // Three pixels wide and two rows high. The positive height makes the bitmap bottom-up.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT top_row{0, 0, 3, 1};
    FillRect(dc, &top_row, red);
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    // Row y is stored at memory row 2 - 1 - y, so the top row starts at element 1 * 3 = 3. Element
    // 0 was never painted, so a new bitmap has to start out as zeros.
    EXPECT_EQ(pixels[0], 0u);          // the first row in memory is the bottom one
    EXPECT_EQ(pixels[3], 0x00FF0000u); // red in the top row
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(GdiFonts, MulDivRoundsHalfAwayFromZero)
{
    // Half cases go away from zero: 5 * 3 / 2 = 7.5 gives 8, and -7.5 gives -8. The failure answer
    // is -1, for a zero divisor and for results that don't fit: 0x40000000 * 4 is 2^32, and
    // INT32_MIN * -1 is 2^31. INT32_MIN itself still fits and is returned.
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {12, 96, 72, 16},       {9, 96, 72, 12},        {10, 96, 72, 13},
        {5, 3, 2, 8},           {-5, 3, 2, -8},         {5, -3, -2, 8},
        {7, 1, 0, -1},          {0x40000000, 4, 1, -1}, {INT32_MIN, 1, 1, INT32_MIN},
        {INT32_MIN, -1, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

} // namespace
