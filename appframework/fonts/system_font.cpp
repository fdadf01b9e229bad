/*
 * Wraps a GDI font handle for measuring, and turns it into a sheet of glyph pictures for drawing.
 * The two public constructors store mApp before Init, because Init and FontDC take their window
 * from it; Init makes mHFont and then caches its ascent and height. StringWidth asks GDI on every
 * call for text that isn't empty. DrawString goes through mDrawFont, built under a lock by
 * CreateImageFont from the cached metrics and the same handle, so the metrics must be read before
 * the first draw.
 */
#include "appframework/fonts/system_font.h"

#include <cstdint>
#include <vector>

#include "appframework/fonts/font_host.h"
#include "appframework/fonts/image_font.h"
#include "appframework/image/memory_image.h"
#include "oxlin/utils/string_utils.h"

namespace Kite {

namespace {

// A device context of the application's main window with the font selected, for one scope.
class FontDC {
public:
    FontDC(FontHost* app, HFONT font) : window_(app != nullptr ? app->GetMainWindow() : nullptr)
    {
        dc_ = GetDC(window_);
        old_ = SelectObject(dc_, font);
    }
    ~FontDC()
    {
        // The previous object goes back before the release, so that the font isn't left selected
        // in a device context; GDI won't delete a font that is still selected.
        if (old_ != nullptr)
            SelectObject(dc_, old_);
        // ReleaseDC needs the same window that GetDC was given, which is why window_ is kept.
        ReleaseDC(window_, dc_);
    }
    // A copy would release the same device context twice.
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline)
{
    mApp = GetGlobalFontHost();
    Init(face, pointSize, RUSSIAN_CHARSET, bold, italic, underline, false);
}

SysFont::SysFont(FontHost* app, const std::string& face, int pointSize, int charSet, bool bold, bool italic,
                 bool underline)
{
    mApp = app;
    Init(face, pointSize, charSet, bold, italic, underline, true);
}

// The mutex and mDrawFont aren't copied: the duplicate starts with a null mDrawFont and renders
// its own on its first draw, so the two destructors don't delete one image font twice. The GDI
// font is likewise recreated from its description, giving each object a handle of its own; if the
// description can't be read, mHFont stays null.
SysFont::SysFont(const SysFont& other) : Font(other), mApp(other.mApp)
{
    LOGFONTW description{};
    if (GetObjectW(other.mHFont, sizeof description, &description) == static_cast<int>(sizeof description))
        mHFont = CreateFontIndirectW(&description);
    mAscentPadding = 0;
    mLineSpacingOffset = 0;
}

SysFont::~SysFont()
{
    delete mDrawFont;
    if (mHFont != nullptr)
        DeleteObject(mHFont);
}

void SysFont::Init(const std::string& face, int pointSize, int charSet, bool bold, bool italic, bool underline,
                   bool screen_dpi)
{
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;
    const HWND window = mApp != nullptr ? mApp->GetMainWindow() : nullptr;
    HDC dc = GetDC(window);
    const int dpi = screen_dpi ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    ReleaseDC(window, dc);
    // A point is 1/72 inch, so 12 points give 16 pixels at 96 per inch and 24 at 144. The height
    // is negated in the CreateFontW call, which makes GDI match the character height rather than
    // the cell height with its internal leading.
    const int height = MulDiv(pointSize, dpi, 72);
    const std::wstring wide_face = StringToWide(face);
    mHFont = CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, FALSE,
                         static_cast<DWORD>(charSet), OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, wide_face.c_str());
    ReadMetrics();
}

void SysFont::ReadMetrics()
{
    FontDC scope(mApp, mHFont);
    TEXTMETRICW metrics{};
    // If the call fails, the zeros set by Init remain, and with mHeight 0 CreateImageFont makes no
    // bitmap.
    if (GetTextMetricsW(scope.dc(), &metrics)) {
        mAscent = metrics.tmAscent;
        mHeight = metrics.tmHeight;
    }
}

int SysFont::StringWidth(const std::wstring& text)
{
    if (text.empty())
        return 0;
    FontDC scope(mApp, mHFont);
    // DrawTextExW takes a writable buffer, hence the copy. DT_CALCRECT makes it size the rectangle
    // without drawing, and since left is 0, right is the width. DT_NOPREFIX counts '&' as an
    // ordinary character instead of an underline mark.
    std::wstring copy = text;
    RECT rect{0, 0, 0, 0};
    DrawTextExW(scope.dc(), copy.data(), static_cast<int>(copy.size()), &rect, DT_NOPREFIX | DT_CALCRECT, nullptr);
    return rect.right;
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip)
{
    ImageFont* font = nullptr;
    {
        // The lock covers the build and the reading of the pointer; the drawing itself runs
        // outside it.
        std::lock_guard<std::mutex> guard(mDrawFontLock);
        if (mDrawFont == nullptr)
            mDrawFont = CreateImageFont();
        font = mDrawFont;
    }
    font->DrawString(g, x, y, text, color, clip);
}

Font* SysFont::Duplicate() { return new SysFont(*this); }

ImageFont* SysFont::CreateImageFont()
{
    // A cell is twice the width of 'W' and the sheet twice the font's height, which leaves a
    // margin around each glyph for strokes that reach beyond its advance width. The products are
    // computed in 64 bits, so a huge font can't overflow them before the limits below are applied.
    const int cell = 2 * CharWidth(L'W');
    const int h = mHeight;
    const long long width = 514LL * cell;
    const long long height = 2LL * h;

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(std::min<long long>(width, INT32_MAX));
    // A negative height makes the bitmap top-down, so the first row in memory is the top row.
    info.bmiHeader.biHeight = -static_cast<LONG>(std::min<long long>(height, INT32_MAX));
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // A font too large (or too small) for a bitmap gets an empty glyph image; it then measures but draws nothing.
    HBITMAP bitmap = width > 0 && height > 0 ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;

    auto* image = new MemoryImage(mApp != nullptr ? mApp->GetMemoryImageHost() : GetGlobalImageHost());
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
        HGDIOBJ old_font = SelectObject(dc, mHFont);
        RECT all{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Without this, each character's background box would paint over strokes of a neighbour
        // that reach into it.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        // Cell k starts at k * cell, and the character is placed a quarter cell in and half a font
        // height down. With cell 32 and h 20, 'A' (65) has k = 34 and is drawn at x = 1096, y =
        // 10. Characters 31 to 255 take cells 0 to 224, and U+0400 to U+04FF take 225 to 480.
        auto draw_cell = [&](int k, wchar_t ch) { TextOutW(dc, cell / 4 + k * cell, h / 2, &ch, 1); };
        for (int ch = 31; ch <= 255; ++ch)
            draw_cell(ch - 31, static_cast<wchar_t>(ch));
        for (int ch = 0x400; ch <= 0x4FF; ++ch)
            draw_cell(225 + (ch - 0x400), static_cast<wchar_t>(ch));
        // GDI may batch its drawing, so it must be flushed before the bitmap's memory is read
        // directly.
        GdiFlush();
        // The bitmap must be out of the device context before DeleteObject can free it.
        SelectObject(dc, old_font);
        SelectObject(dc, old_bitmap);

        image->Create(static_cast<int>(width), static_cast<int>(height));
        if (std::uint32_t* pixels = image->GetBits()) {
            const auto* source = static_cast<const std::uint32_t*>(bits);
            const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
            // White everywhere, the coverage (the blue byte of white-on-black text) as alpha.
            for (std::size_t i = 0; i < n; ++i)
                pixels[i] = (source[i] << 24) | 0xFFFFFFu;
            image->BitsChanged();
        }
        DeleteObject(bitmap);
    }

    auto* font = new ImageFont(image);
    FontLayer& layer = font->mFontData->mFontLayerList.front();
    layer.mAscent = mAscent;
    layer.mHeight = mHeight;
    layer.GetOrCreateCharData(0);
    layer.GetOrCreateCharData(0x400);
    const int image_height = image->GetHeight();
    // The cell numbers must match those used by draw_cell. The negative offsets cancel the margin:
    // with cell 32 and h 20 the picture is placed 8 left and 10 up, which brings the glyph back to
    // the pen. The advance is the character's own width, so neighbouring pictures overlap in their
    // margins. The bitmap handle has been deleted by now when there was one, and serves here just
    // as a flag.
    auto set_cell = [&](int k, wchar_t ch) {
        CharData* entry = layer.GetOrCreateCharData(ch);
        entry->mImageRect = bitmap != nullptr ? Rect(k * cell, 0, cell, image_height) : Rect();
        entry->mOffsetX = -(cell / 4);
        entry->mOffsetY = -(h / 2);
        entry->mWidth = CharWidth(ch);
    };
    for (int ch = 31; ch <= 255; ++ch)
        set_cell(ch - 31, static_cast<wchar_t>(ch));
    for (int ch = 0x400; ch <= 0x4FF; ++ch)
        set_cell(225 + (ch - 0x400), static_cast<wchar_t>(ch));
    // The active layers are generated after the metrics and cells are filled in, and then marked
    // valid.
    font->GenerateActiveFontLayers();
    font->mActiveListValid = true;
    DeleteDC(dc);
    return font;
}

} // namespace Kite
