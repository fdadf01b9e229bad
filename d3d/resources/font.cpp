// The font atlas: characters drawn by GDI into a DIB, laid out in rows, and converted to white texels whose alpha
// is the coverage.
#include "d3d/resources/font.h"

#include <algorithm>

#include "d3d/device/device.h"
#include "d3d/resources/texture.h"
#include "oxlin/core/exception.h"
#include "platform/win32/gdi.h"

namespace oxlin::g::d3d {

// Codes below 256 index the flat array, which holds zeros where nothing was stored; larger 16-bit
// codes go to the map. The shared zero rectangle is static, so the returned reference stays valid
// after the call.
const GlyphRect& FontGlyphTable::lookup(std::uint32_t code) const
{
    static const GlyphRect none{};
    if (code < 256)
        return rects[code];
    if (code > 0xFFFF)
        return none;
    const auto found = map.find(static_cast<std::uint16_t>(code));
    return found == map.end() ? none : found->second;
}

// For example 11 points gives 256, 21 gives 512, and anything above 40 gives 1024.
unsigned font_texture_size(int point_size) { return point_size <= 20 ? 256u : point_size <= 40 ? 512u : 1024u; }

Font::~Font()
{
    if (owns_texture_)
        delete texture_;
}

namespace {

// GDI objects of one rendering, deleted however it ends.
struct GdiScratch {
    HDC dc = nullptr;
    HBITMAP dib = nullptr;
    HFONT font = nullptr;
    ~GdiScratch()
    {
        if (dib)
            DeleteObject(dib);
        if (dc)
            DeleteDC(dc);
        if (font)
            DeleteObject(font);
    }
};

// A texel of white with alpha v (0 to 15) in the surface's pixel format; false for a format it cannot write.
bool store_texel(std::uint8_t* at, int code, unsigned v)
{
    // Coverage goes to the top nibble and white to the other three: 8 gives 0x8FFF and 15 gives
    // 0xFFFF. Zero coverage gives all zero bits, not transparent white.
    const std::uint32_t a4r4g4b4 = v == 0 ? 0u : (v << 12) | 0x0FFFu;
    if (code == oxlin::g::format_rgba4444) {
        at[0] = static_cast<std::uint8_t>(a4r4g4b4);
        at[1] = static_cast<std::uint8_t>(a4r4g4b4 >> 8);
        return true;
    }
    if (!oxlin::g::is_rgb_code(code))
        return false;
    const std::uint16_t source = static_cast<std::uint16_t>(a4r4g4b4);
    // Other RGB formats are converted from the same 4-4-4-4 value, then stored low byte first over
    // as many bytes as the format has.
    const std::uint32_t value = oxlin::g::convert_pixel(oxlin::g::format_rgba4444, &source, code);
    for (int i = 0; i < oxlin::g::bytes_per_pixel(code); ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return true;
}

} // namespace

void Font::create(Device* device, const char* face, int point_size, std::uint8_t bold, std::uint8_t italic,
                  std::uint8_t first, std::uint8_t last)
{
    glyphs_.first = first;
    glyphs_.last = last;
    device_ = device;

    const unsigned s = font_texture_size(point_size);
    if (owns_texture_) {
        // The pointer is cleared before the new texture is made, so an exception in between cannot
        // make the destructor delete the old one twice.
        delete texture_;
        texture_ = nullptr;
    }
    texture_ = new Texture(device);
    owns_texture_ = true;
    texture_->create(s, s, D3DFMT_A4R4G4B4, 1, D3DPOOL_MANAGED, 0, 1, nullptr);
    // The scale is 1 when the device keeps the requested size. If it gives a 128-wide texture for
    // 256, the scale is 0.5 and the font height below is halved.
    const float scale = static_cast<float>(texture_->width()) / static_cast<float>(s);

    GdiScratch gdi;
    gdi.dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = static_cast<LONG>(s);
    // A negative height makes the DIB top-down, so its row 0 is the top row, as in the texture.
    info.bmiHeader.biHeight = -static_cast<LONG>(s);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    gdi.dib = CreateDIBSection(gdi.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SetMapMode(gdi.dc, MM_TEXT);
    // Points become pixels: 11 points at 96 dots per inch and scale 1 give 11 * 96 / 72, rounded
    // to 15. Passed negative to CreateFontA, this is the character height without internal
    // leading.
    const int h =
        MulDiv(point_size, static_cast<int>(static_cast<float>(GetDeviceCaps(gdi.dc, LOGPIXELSY)) * scale), 72);

    gdi.font = CreateFontA(-h, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
    // The texture and the first and last codes are already replaced when this throws; gdi's
    // destructor still frees the context and the DIB.
    if (!gdi.font)
        OX_THROW_AT((SourceLocation{"src/d3d/font", 424, "oxlin::g::d3d::Font::create"}),
                    oxlin::Exception("Can't create font"));

    SelectObject(gdi.dc, gdi.dib);
    SelectObject(gdi.dc, gdi.font);
    SetTextColor(gdi.dc, RGB(255, 255, 255));
    SetBkColor(gdi.dc, RGB(0, 0, 0));
    SetTextAlign(gdi.dc, TA_LEFT | TA_TOP);

    const float side = static_cast<float>(s);
    int x = 0;
    int y = 0;
    // The counter is an int because last may be 255, where an 8-bit counter would wrap to 0 and
    // the loop would not end.
    for (int c = first; c <= last; ++c) {
        const char text = static_cast<char>(c);
        SIZE extent{};
        GetTextExtentPoint32A(gdi.dc, &text, 1, &extent);
        const int w = extent.cx;
        const int hc = extent.cy;
        // A character needs its width plus one spare column. With s = 256 and x = 246, a width of
        // 9 still fits, while 10 starts a new row.
        if (w + x + 1 > static_cast<int>(s)) {
            y += hc + 1;
            x = 0;
        }
        ExtTextOutA(gdi.dc, x, y, ETO_OPAQUE, nullptr, &text, 1, nullptr);
        const GlyphRect rect{static_cast<float>(x) / side, static_cast<float>(y) / side,
                             static_cast<float>(x + w) / side, static_cast<float>(y + hc) / side};
        glyphs_.map[static_cast<std::uint16_t>(c)] = rect;
        glyphs_.rects[c] = rect;
        x += w + 1;
    }
    // If no blank has been rendered, the rectangle is all zeros and the width becomes 0 instead of
    // the default 1.
    const GlyphRect& blank = glyphs_.lookup(32);
    glyphs_.space_width = (blank.right - blank.left) * side;

    std::unique_ptr<Surface> surface(texture_->get_surface(0));
    {
        // Mode 2 gives a plain lock without discard or read-only flags. The enclosing block ends
        // the lock before the surface is released.
        oxlin::g::Image::Lock lock(*surface, nullptr, 2);
        // Without the texture's bits (the device was lost) or the DIB's there is nothing to convert. The texture
        // may be smaller than the DIB: only its own rows and columns are written.
        if (lock.buffer && bits) {
            const unsigned rows = std::min<unsigned>(s, static_cast<unsigned>(surface->height));
            const unsigned columns = std::min<unsigned>(s, static_cast<unsigned>(surface->width));
            const int code = surface->format.type;
            const int texel = oxlin::g::bytes_per_pixel(code);
            const auto* dib = static_cast<const std::uint32_t*>(bits);
            for (unsigned r = 0; r < rows; ++r) {
                std::uint8_t* row = lock.buffer + static_cast<std::ptrdiff_t>(r) * lock.pitch;
                const std::uint32_t* from = dib + static_cast<std::size_t>(r) * s;
                // The text is white on black, so the lowest byte alone gives the coverage, and its
                // high nibble is kept: 0xC8 becomes 12. A format that cannot be written ends each
                // row at its first texel.
                for (unsigned col = 0; col < columns; ++col)
                    if (!store_texel(row + static_cast<std::size_t>(col) * texel, code, (from[col] >> 4) & 0xF))
                        break;
            }
        }
    }
    surface.reset();
    // GdiScratch deletes the DIB, the context and the font, in that order.
    texture_->generate_mip_levels();
}

} // namespace oxlin::g::d3d
