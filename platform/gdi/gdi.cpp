// GDI objects, device contexts, DIB sections, text drawing and measuring over the FreeType faces of gdi_font.cpp.
#include "platform/gdi/font_faces.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_font.h"

namespace {

using platform::gdi::FontFace;
using platform::gdi::GlyphBitmap;
using platform::gdi::GlyphMetrics;

// Base of what the handle table holds. The type tag is set by each derived constructor and is what
// gets checked before a static cast, so a new kind of object needs its own OBJ_ value and a
// constructor that passes it on.
struct Object {
    explicit Object(DWORD t) : type(t) {}
    virtual ~Object() = default;
    DWORD type;
    // DeleteObject answers TRUE for a stock object but leaves it in the table, so its handle stays
    // usable for the whole run.
    bool stock = false;
};

// A logical font: the description as it was asked for, which GetObjectW and GetTextFaceW hand
// back, next to the face opened for it. The face can be null; the functions that draw or measure
// text then fail.
struct FontObject : Object {
    FontObject() : Object(OBJ_FONT) {}
    LOGFONTW description{};
    std::shared_ptr<FontFace> face;
};

struct BrushObject : Object {
    BrushObject() : Object(OBJ_BRUSH) {}
    COLORREF color = 0;
    // FillRect with a hollow brush reports success and paints nothing, so the colour does not
    // matter then.
    bool hollow = false;
};

// A 32-bit image with no padding between its rows. The pixel memory belongs to this object, and
// the address CreateDIBSection gives its caller points into it, so that address is good for as
// long as the table or a context holds the bitmap.
struct BitmapObject : Object {
    BitmapObject() : Object(OBJ_BITMAP) {}
    int width = 0;
    int height = 0;
    // Row order in memory, taken from the sign of biHeight: a negative height stores the top row
    // first.
    bool top_down = true;
    std::unique_ptr<std::uint32_t[]> pixels;

    // Start of the row y pixels below the top, whichever way the rows are stored. In a bottom-up
    // bitmap of height 4, y = 0 gives memory row 3 and y = 3 gives memory row 0. The range is not
    // checked, so callers clip y to 0..height-1 first.
    std::uint32_t* row(int y) const
    {
        const int r = top_down ? y : height - 1 - y;
        return pixels.get() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
    }
};

// The selected objects are held by shared pointers: one that is deleted while selected lives on
// until something else is selected in its place or the context itself goes.
struct DeviceContext {
    bool memory = false;
    HWND window = nullptr;
    std::shared_ptr<FontObject> font;
    // Null in a window context, where SelectObject refuses bitmaps. Drawing into such a context
    // changes no pixels, yet the calls report success.
    std::shared_ptr<BitmapObject> bitmap;
    std::shared_ptr<BrushObject> brush;
    // Both colours stay in COLORREF order here and are turned into pixel order by pixel_of when
    // something is drawn.
    COLORREF text_color = 0;
    COLORREF background = 0xFFFFFF;
    int background_mode = OPAQUE;
    UINT align = TA_TOP | TA_LEFT;
};

// One lock over the handle tables; FreeType has its own (gdi_font.cpp).
std::recursive_mutex g_mutex;
// Both tables are keyed by the address of the entry, which is also its handle. A handle is looked
// up before it is used as a pointer, so a value that is not in the table is never dereferenced.
std::unordered_map<const void*, std::shared_ptr<Object>> g_objects;
std::unordered_map<const void*, std::unique_ptr<DeviceContext>> g_dcs;

// Null for an unknown handle or for another kind of object. T must be the class that goes with
// `type`, since the tag comparison is the one check made before the static cast.
template <typename T>
std::shared_ptr<T> find_object(const void* handle, DWORD type)
{
    const auto found = g_objects.find(handle);
    if (found == g_objects.end() || found->second->type != type)
        return nullptr;
    return std::static_pointer_cast<T>(found->second);
}

// The table keeps ownership, so the pointer is good until the context is erased; callers hold
// g_mutex for as long as they use it.
DeviceContext* find_dc(HDC dc)
{
    const auto found = g_dcs.find(dc);
    return found == g_dcs.end() ? nullptr : found->second.get();
}

HGDIOBJ handle_of(const std::shared_ptr<Object>& object) { return reinterpret_cast<HGDIOBJ>(object.get()); }

// The handle is read before the move, which leaves `object` empty. Callers hold g_mutex.
HGDIOBJ add_object(std::shared_ptr<Object> object)
{
    const HGDIOBJ handle = handle_of(object);
    g_objects[handle] = std::move(object);
    return handle;
}

std::shared_ptr<FontObject> make_font(const LOGFONTW& description)
{
    auto font = std::make_shared<FontObject>();
    font->description = description;
    // A caller's LOGFONTW may fill the whole name array without a terminator, and GetTextFaceW
    // later runs wcslen over this copy.
    font->description.lfFaceName[LF_FACESIZE - 1] = 0;
    font->face = FontFace::open(font->description);
    return font;
}

LOGFONTW stock_font_description(const wchar_t* face, LONG height, LONG weight)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    // wcsncpy adds no terminator when the name fills the space it is given; the zeroed structure
    // supplies it in the last place.
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Stock objects are made on first use and never freed.
std::shared_ptr<Object> stock_object(int index)
{
    // This cache has no lock of its own, so g_mutex must be held on entry, as it is by
    // GetStockObject and by the callers of add_dc.
    static std::unordered_map<int, std::shared_ptr<Object>> stock;
    if (const auto found = stock.find(index); found != stock.end())
        return found->second;
    std::shared_ptr<Object> object;
    static const COLORREF brush_colors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000, 0x000000};
    // The brush constants run without a gap from WHITE_BRUSH (0) to NULL_BRUSH (5) and index the
    // colour table directly. The last entry just fills the slot of the hollow brush.
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) {
        auto brush = std::make_shared<BrushObject>();
        brush->color = brush_colors[index];
        brush->hollow = index == NULL_BRUSH;
        object = brush;
    } else if (index == SYSTEM_FONT) {
        object = make_font(stock_font_description(L"System", -16, FW_NORMAL));
    } else if (index == DEFAULT_GUI_FONT) {
        object = make_font(stock_font_description(L"Tahoma", -11, FW_NORMAL));
    } else {
        // Other indices, the stock pens among them, have no object here, and GetStockObject
        // returns null for them.
        return nullptr;
    }
    object->stock = true;
    stock[index] = object;
    add_object(object);
    return object;
}

// What a fresh memory context holds until a bitmap is selected: one pixel.
std::shared_ptr<BitmapObject> default_bitmap()
{
    // One bitmap shared by all memory contexts. It is put in the table because SelectObject
    // returns its handle as the previous object, and the program must be able to select that
    // handle again before it deletes its own bitmap.
    static std::shared_ptr<BitmapObject> bitmap = [] {
        auto b = std::make_shared<BitmapObject>();
        b->width = 1;
        b->height = 1;
        b->pixels = std::make_unique<std::uint32_t[]>(1);
        b->stock = true;
        add_object(b);
        return b;
    }();
    return bitmap;
}

// Makes either kind of context with g_mutex held. Font and brush are set from the start, so the
// first SelectObject of each kind has a previous handle to return. The address of the context
// becomes its handle and has to be read before the pointer is moved into the table.
HDC add_dc(bool memory, HWND window)
{
    auto dc = std::make_unique<DeviceContext>();
    dc->memory = memory;
    dc->window = window;
    dc->font = std::static_pointer_cast<FontObject>(stock_object(SYSTEM_FONT));
    dc->brush = std::static_pointer_cast<BrushObject>(stock_object(WHITE_BRUSH));
    if (memory)
        dc->bitmap = default_bitmap();
    const HDC handle = reinterpret_cast<HDC>(dc.get());
    g_dcs[handle] = std::move(dc);
    return handle;
}

FontFace* face_of(const DeviceContext& dc) { return dc.font ? dc.font->face.get() : nullptr; }

// Turns a COLORREF (0x00BBGGRR) into the pixel layout 0x00RRGGBB: 0x00332211 becomes 0x00112233.
// The top byte of the result is zero, which fill relies on.
std::uint32_t pixel_of(COLORREF color)
{
    return static_cast<std::uint32_t>(GetRValue(color)) << 16 | static_cast<std::uint32_t>(GetGValue(color)) << 8 |
           GetBValue(color);
}

// Colours the pixels from left up to but not including right, and from top up to but not including
// bottom, cut to the bitmap; an empty or reversed rectangle paints nothing. The 64-bit edges take
// text positions that would overflow an int.
void fill(const BitmapObject& bitmap, long long left, long long top, long long right, long long bottom,
          std::uint32_t value)
{
    left = std::max(0LL, left);
    top = std::max(0LL, top);
    right = std::min<long long>(bitmap.width, right);
    bottom = std::min<long long>(bitmap.height, bottom);
    for (long long y = top; y < bottom; ++y) {
        std::uint32_t* row = bitmap.row(static_cast<int>(y));
        for (long long x = left; x < right; ++x)
            row[x] = (row[x] & 0xFF000000u) | value;
    }
}

// Blends the text colour over the pixel by coverage; the pixel's fourth byte stays.
void blend(std::uint32_t& pixel, std::uint32_t color, unsigned coverage)
{
    std::uint32_t out = pixel & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned d = (pixel >> shift) & 0xFF;
        const unsigned s = (color >> shift) & 0xFF;
        // A weighted mean of the old and new channel, with 127 added so that the division rounds
        // to nearest. Old 0, new 255 and coverage 128 give (0 + 32640 + 127) / 255 = 128; coverage
        // 255 gives exactly the new value and 0 the old one.
        out |= ((d * (255 - coverage) + s * coverage + 127) / 255) << shift;
    }
    pixel = out;
}

// Sums the advances one character at a time, with no kerning. draw_text moves its pen by the same
// advances, so a measured width and a drawn one agree. The sum is 64-bit, and callers that report
// it as a LONG cap it.
long long text_width(FontFace& face, const wchar_t* text, int count)
{
    long long width = 0;
    for (int i = 0; i < count; ++i)
        width += face.measure(static_cast<char32_t>(text[i])).advance;
    return width;
}

// Draws one run with its top-left (TA_TOP) or per the context's alignment.
void draw_text(DeviceContext& dc, FontFace& face, int x, int y, const wchar_t* text, int count)
{
    const TEXTMETRICW& tm = face.metrics();
    const long long width = text_width(face, text, count);
    long long pen = x;
    // TA_CENTER contains the bit of TA_RIGHT, so it must be compared as a whole and tested first;
    // otherwise centred text would be treated as right-aligned. With x = 100 and a width of 40,
    // centred text starts at 80 and right-aligned text at 60.
    if ((dc.align & TA_CENTER) == TA_CENTER)
        pen -= width / 2;
    else if (dc.align & TA_RIGHT)
        pen -= width;
    long long baseline = y + static_cast<long long>(tm.tmAscent);
    // TA_BASELINE likewise contains the bit of TA_BOTTOM and has to be tested first. By default y
    // is the top of the cell, and the baseline lies tmAscent below it.
    if ((dc.align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (dc.align & TA_BOTTOM)
        baseline = y - static_cast<long long>(tm.tmDescent);
    if (!dc.bitmap || !dc.bitmap->pixels)
        return;
    const BitmapObject& bitmap = *dc.bitmap;
    // The whole run is filled before the first glyph is drawn. Filling cell by cell would wipe out
    // parts of a glyph that reach over into its neighbour's cell.
    if (dc.background_mode == OPAQUE)
        fill(bitmap, pen, baseline - tm.tmAscent, pen + width, baseline + tm.tmDescent, pixel_of(dc.background));

    const std::uint32_t color = pixel_of(dc.text_color);
    // The pen moves on with each glyph, so the start is kept for the underline and the strike-out.
    const long long start = pen;
    GlyphBitmap glyph;
    for (int i = 0; i < count; ++i) {
        const char32_t c = static_cast<char32_t>(text[i]);
        // A character that cannot be rendered leaves no pixels, but the pen still advances below,
        // so the text after it stays where text_width expects it.
        if (face.render(c, glyph)) {
            const long long left = pen + glyph.left;
            const long long top = baseline - glyph.top;
            for (int gy = 0; gy < glyph.rows; ++gy) {
                const long long py = top + gy;
                if (py < 0 || py >= bitmap.height)
                    continue;
                std::uint32_t* row = bitmap.row(static_cast<int>(py));
                // Coverage is one byte per pixel with rows exactly glyph.width bytes apart. Rows
                // and columns outside the bitmap are skipped one by one, so a glyph that is partly
                // outside still shows its other part.
                const std::uint8_t* cover =
                    glyph.coverage.data() + static_cast<std::size_t>(gy) * static_cast<std::size_t>(glyph.width);
                for (int gx = 0; gx < glyph.width; ++gx) {
                    const long long px = left + gx;
                    if (px >= 0 && px < bitmap.width && cover[gx] != 0)
                        blend(row[px], color, cover[gx]);
                }
            }
        }
        pen += face.measure(c).advance;
    }
    // Here dc.font cannot be null, because `face` was taken from it by face_of. The underline
    // offset counts downwards from the baseline and the strike-out offset upwards; both bars share
    // the underline's thickness.
    if (dc.font->description.lfUnderline) {
        const long long top = baseline + face.underline_offset();
        fill(bitmap, start, top, pen, top + face.underline_thickness(), color);
    }
    if (dc.font->description.lfStrikeOut) {
        const long long top = baseline - face.strike_offset();
        fill(bitmap, start, top, pen, top + face.underline_thickness(), color);
    }
}

} // namespace

namespace platform {

std::string gdi_font_file(HFONT font)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const auto object = find_object<FontObject>(font, OBJ_FONT);
    return object && object->face ? object->face->file() : std::string();
}

} // namespace platform

// Computes a * b / c through a 64-bit product, rounded to nearest with halves away from zero: 7 *
// 1 / 2 gives 4 and -7 * 1 / 2 gives -4. A zero divisor or a result that does not fit an int gives
// -1, which is also a possible true result.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    // Negating in unsigned arithmetic gives the magnitude without signed overflow. Rounding on
    // magnitudes is what makes positive and negative results symmetric.
    const unsigned long long magnitude =
        product < 0 ? 0ULL - static_cast<unsigned long long>(product) : static_cast<unsigned long long>(product);
    const unsigned long long divisor =
        c < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(c)) : static_cast<unsigned long long>(c);
    const unsigned long long quotient = (magnitude + divisor / 2) / divisor;
    const bool negative = (product < 0) != (c < 0);
    // A magnitude of 2147483648 fits an int only as a negative number and cannot be made by
    // negating a positive int, so it is answered apart.
    if (negative && quotient == static_cast<unsigned long long>(INT_MAX) + 1)
        return INT_MIN;
    if (quotient > static_cast<unsigned long long>(INT_MAX))
        return -1;
    return negative ? -static_cast<int>(quotient) : static_cast<int>(quotient);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD char_set, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCWSTR face_name)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Compared with zero before narrowing: a plain cast to BYTE would turn a flag of 256 into 0.
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strike_out != 0);
    lf.lfCharSet = static_cast<BYTE>(char_set);
    lf.lfOutPrecision = static_cast<BYTE>(out_precision);
    lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    // Copies at most 31 characters; the zeroed structure leaves the terminator behind them. A null
    // name leaves the face name empty.
    if (face_name != nullptr)
        for (int i = 0; i < LF_FACESIZE - 1 && face_name[i] != 0; ++i)
            lf.lfFaceName[i] = face_name[i];
    return CreateFontIndirectW(&lf);
}

// Succeeds even when no face is found for the description: the handle is valid, but drawing or
// measuring with it fails. The face is opened before g_mutex is taken, as make_font touches
// neither table.
HFONT CreateFontIndirectW(const LOGFONTW* description)
{
    if (description == nullptr)
        return nullptr;
    auto font = make_font(*description);
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    return reinterpret_cast<HFONT>(add_object(font));
}

// With a null `out` this returns the size needed. A font may be copied in part, down to a single
// byte, while a bitmap needs room for the whole BITMAP. Brushes and unknown handles give 0.
int GetObjectW(HGDIOBJ object, int size, LPVOID out)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const auto found = g_objects.find(object);
    if (found == g_objects.end())
        return 0;
    if (found->second->type == OBJ_FONT) {
        const auto& font = static_cast<const FontObject&>(*found->second);
        if (out == nullptr)
            return static_cast<int>(sizeof(LOGFONTW));
        const int n = std::min<int>(size, static_cast<int>(sizeof(LOGFONTW)));
        if (n <= 0)
            return 0;
        std::memcpy(out, &font.description, static_cast<std::size_t>(n));
        return n;
    }
    if (found->second->type == OBJ_BITMAP) {
        const auto& bitmap = static_cast<const BitmapObject&>(*found->second);
        if (out == nullptr)
            return static_cast<int>(sizeof(BITMAP));
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        BITMAP info{};
        info.bmWidth = bitmap.width;
        info.bmHeight = bitmap.height;
        info.bmWidthBytes = bitmap.width * 4;
        info.bmPlanes = 1;
        info.bmBitsPixel = 32;
        // The bitmap's own memory, not a copy: writing through bmBits changes the image.
        info.bmBits = bitmap.pixels.get();
        std::memcpy(out, &info, sizeof info);
        return static_cast<int>(sizeof info);
    }
    return 0;
}

// Contexts are kept in a table apart from the other objects, so a handle missing from the first is
// looked up in the second.
DWORD GetObjectType(HGDIOBJ object)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    if (const auto found = g_objects.find(object); found != g_objects.end())
        return found->second->type;
    if (const DeviceContext* dc = find_dc(reinterpret_cast<HDC>(object)))
        return dc->memory ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const auto found = g_objects.find(object);
    if (found == g_objects.end())
        return FALSE;
    if (!found->second->stock)
        g_objects.erase(found); // contexts that still hold it keep it alive
    return TRUE;
}

// Repeated calls with one index return the same handle, since stock_object keeps what it made.
HGDIOBJ GetStockObject(int index)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const auto object = stock_object(index);
    return object ? handle_of(object) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_shared<BrushObject>();
    brush->color = color & 0xFFFFFF;
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    return reinterpret_cast<HBRUSH>(add_object(brush));
}

// A null window gives a context for the screen. Each call makes a new context with default
// settings, so nothing set on an earlier one carries over, and each needs its own ReleaseDC.
HDC GetDC(HWND window)
{
    if (window != nullptr && !IsWindow(window))
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    return add_dc(false, window);
}

int ReleaseDC(HWND, HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const DeviceContext* context = find_dc(dc);
    // Memory contexts are refused here and window contexts in DeleteDC, so each kind goes back
    // through its own call.
    if (context == nullptr || context->memory)
        return 0;
    g_dcs.erase(dc);
    return 1;
}

// The given context is just checked for being known; none of its settings are copied, and null is
// accepted.
HDC CreateCompatibleDC(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    if (dc != nullptr && find_dc(dc) == nullptr)
        return nullptr;
    return add_dc(true, nullptr);
}

BOOL DeleteDC(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const DeviceContext* context = find_dc(dc);
    if (context == nullptr || !context->memory)
        return FALSE;
    g_dcs.erase(dc);
    return TRUE;
}

// Swaps the object of the matching kind and returns the handle of the one it replaces, which
// callers keep to restore the context later. On failure it returns null and the context is
// unchanged.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    DeviceContext* context = find_dc(dc);
    const auto found = g_objects.find(object);
    if (context == nullptr || found == g_objects.end())
        return nullptr;
    HGDIOBJ previous = nullptr;
    switch (found->second->type) {
    case OBJ_FONT:
        previous = handle_of(context->font);
        context->font = std::static_pointer_cast<FontObject>(found->second);
        break;
    case OBJ_BRUSH:
        previous = handle_of(context->brush);
        context->brush = std::static_pointer_cast<BrushObject>(found->second);
        break;
    case OBJ_BITMAP:
        // Leaves a window context without a bitmap, which the drawing functions take as nothing to
        // paint on.
        if (!context->memory)
            return nullptr;
        previous = handle_of(context->bitmap);
        context->bitmap = std::static_pointer_cast<BitmapObject>(found->second);
        break;
    default:
        return nullptr;
    }
    return previous;
}

int GetDeviceCaps(HDC dc, int index)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const DeviceContext* context = find_dc(dc);
    if (context == nullptr)
        return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        // A fixed 96 dots per inch whatever the display: a 12-point height worked out as
        // MulDiv(12, 96, 72) is 16 pixels.
        return 96;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case HORZRES:
    case VERTRES: {
        const bool horizontal = index == HORZRES;
        // The size depends on the context: the selected bitmap for a memory context (1 by 1 until
        // one is selected), the client area for a window, and the screen otherwise.
        if (context->memory && context->bitmap)
            return horizontal ? context->bitmap->width : context->bitmap->height;
        if (context->window != nullptr) {
            RECT client{};
            if (GetClientRect(context->window, &client))
                return horizontal ? client.right - client.left : client.bottom - client.top;
            return 0;
        }
        return GetSystemMetrics(horizontal ? SM_CXSCREEN : SM_CYSCREEN);
    }
    default:
        return 0;
    }
}

// Makes a zeroed 32-bit bitmap and gives the caller its pixel address. The context, section handle
// and offset are ignored. `*bits` is cleared first, so it is null after any failure.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD)
{
    if (bits != nullptr)
        *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // INT32_MIN is refused because its magnitude does not fit the int height. Widths and heights
    // that pass are at most 2147483647, so their product below fits 64 bits.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 || header.biCompression != BI_RGB ||
        header.biPlanes != 1 || header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return nullptr;
    const long long width = header.biWidth;
    const long long height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
    // A quarter of a gigapixel is far beyond any bitmap the program makes; sizes past it are refused.
    if (width * height > (1LL << 28))
        return nullptr;
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = static_cast<int>(width);
    bitmap->height = static_cast<int>(height);
    bitmap->top_down = header.biHeight < 0;
    // The non-throwing new makes a failed pixel allocation come back as null, and the trailing
    // parentheses zero the pixels.
    bitmap->pixels.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(width * height)]());
    if (!bitmap->pixels)
        return nullptr;
    if (bits != nullptr)
        *bits = bitmap->pixels.get();
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    return reinterpret_cast<HBITMAP>(add_object(bitmap));
}

// Drawing writes straight into the bitmap's memory before each call returns, so there is nothing
// queued to flush.
BOOL GdiFlush() { return TRUE; }

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    DeviceContext* context = find_dc(dc);
    const auto object = find_object<BrushObject>(brush, OBJ_BRUSH);
    if (context == nullptr || rect == nullptr || !object)
        return 0;
    // The right and bottom edges are not painted: a rectangle of 0, 0, 10, 5 covers 50 pixels.
    if (!object->hollow && context->bitmap && context->bitmap->pixels)
        fill(*context->bitmap, rect->left, rect->top, rect->right, rect->bottom, pixel_of(object->color));
    return 1;
}

int SetBkMode(HDC dc, int mode)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    DeviceContext* context = find_dc(dc);
    if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    // Returns the former mode. Neither mode is 0, so 0 stands for failure without ambiguity.
    return std::exchange(context->background_mode, mode);
}

int GetBkMode(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const DeviceContext* context = find_dc(dc);
    return context == nullptr ? 0 : context->background_mode;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    DeviceContext* context = find_dc(dc);
    return context == nullptr ? CLR_INVALID : std::exchange(context->background, color & 0xFFFFFF);
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    DeviceContext* context = find_dc(dc);
    // The top byte is masked off, so a stored colour can never equal CLR_INVALID, the failure
    // result.
    return context == nullptr ? CLR_INVALID : std::exchange(context->text_color, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const DeviceContext* context = find_dc(dc);
    return context == nullptr ? CLR_INVALID : context->text_color;
}

UINT SetTextAlign(HDC dc, UINT align)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    DeviceContext* context = find_dc(dc);
    return context == nullptr ? GDI_ERROR : std::exchange(context->align, align);
}

// An empty run succeeds and draws nothing. The position is read through the context's alignment,
// and the context keeps no current position that the call would move.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    DeviceContext* context = find_dc(dc);
    if (context == nullptr || count < 0 || (text == nullptr && count > 0))
        return FALSE;
    FontFace* face = face_of(*context);
    if (face == nullptr)
        return FALSE;
    draw_text(*context, *face, x, y, text, count);
    return TRUE;
}

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const DeviceContext* context = find_dc(dc);
    if (context == nullptr || metrics == nullptr)
        return FALSE;
    const FontFace* face = face_of(*context);
    if (face == nullptr)
        return FALSE;
    *metrics = face->metrics();
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const DeviceContext* context = find_dc(dc);
    if (context == nullptr || size == nullptr || count < 0 || (text == nullptr && count > 0))
        return FALSE;
    FontFace* face = face_of(*context);
    if (face == nullptr)
        return FALSE;
    size->cx = static_cast<LONG>(std::min<long long>(INT32_MAX, text_width(*face, text, count)));
    // The line height of the font, whatever the text holds; an empty text has width 0 and this
    // same height.
    size->cy = face->metrics().tmHeight;
    return TRUE;
}

BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC widths)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const DeviceContext* context = find_dc(dc);
    if (context == nullptr || widths == nullptr || last < first)
        return FALSE;
    FontFace* face = face_of(*context);
    if (face == nullptr)
        return FALSE;
    // The end is tested after the work, because `c <= last` would never become false for a `last`
    // of UINT_MAX. `widths` must have room for last - first + 1 entries.
    for (UINT c = first;; ++c) {
        const GlyphMetrics m = face->measure(static_cast<char32_t>(c));
        ABC& abc = widths[c - first];
        // A, B and C add up to the advance. With left 1, width 6 and advance 8, C is 1; with
        // advance 6 it is -1, a glyph that reaches past its cell.
        abc.abcA = m.left;
        abc.abcB = static_cast<UINT>(m.width);
        abc.abcC = m.advance - m.left - m.width;
        if (c == last)
            break;
    }
    return TRUE;
}

BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const DeviceContext* context = find_dc(dc);
    if (context == nullptr || widths == nullptr || last < first)
        return FALSE;
    FontFace* face = face_of(*context);
    if (face == nullptr)
        return FALSE;
    for (UINT c = first;; ++c) {
        widths[c - first] = face->measure(static_cast<char32_t>(c)).advance;
        if (c == last)
            break;
    }
    return TRUE;
}

// Gives the name the font was asked for, not the family that was found for it. A null `name`
// returns the length needed, terminator included.
int GetTextFaceW(HDC dc, int count, LPWSTR name)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    const DeviceContext* context = find_dc(dc);
    if (context == nullptr || !context->font)
        return 0;
    const WCHAR* face = context->font->description.lfFaceName;
    const int length = static_cast<int>(std::wcslen(face));
    if (name == nullptr)
        return length + 1;
    if (count <= 0)
        return 0;
    // One place is kept for the terminator: "Tahoma" with a count of 4 is stored as "Tah" and
    // returns 3.
    const int n = std::min(length, count - 1);
    std::wmemcpy(name, face, static_cast<std::size_t>(n));
    name[n] = 0;
    return n;
}

// Works in three steps: strip the prefixes, split into lines, then either measure (DT_CALCRECT) or
// draw line by line through draw_text. The text itself is not changed. Returns the height of all
// lines, or 0 on failure.
int DrawTextExW(HDC dc, LPWSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params)
{
    std::lock_guard<std::recursive_mutex> guard(g_mutex);
    DeviceContext* context = find_dc(dc);
    if (context == nullptr || rect == nullptr || (text == nullptr && count != 0))
        return 0;
    FontFace* face = face_of(*context);
    if (face == nullptr)
        return 0;
    if (count < 0)
        count = static_cast<int>(std::wcslen(text));

    // The visible characters: "&" prefixes dropped ("&&" shows one "&") unless DT_NOPREFIX.
    std::wstring shown;
    shown.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Skipping one place and copying the next handles both cases: "&File" shows "File" and
        // "A&&B" shows "A&B". A lone "&" at the very end has nothing after it and is kept.
        if (!(format & DT_NOPREFIX) && text[i] == L'&' && i + 1 < count)
            ++i;
        shown.push_back(text[i]);
    }

    const int left_margin = params ? params->iLeftMargin : 0;
    const int right_margin = params ? params->iRightMargin : 0;
    const long long box_width = static_cast<long long>(rect->right) - rect->left - left_margin - right_margin;

    // Lines: at "\n" (a "\r" before it dropped) unless single-line, and at blanks when word-breaking.
    std::vector<std::wstring> lines;
    // Adds one line, or several when breaking at blanks: words are joined while they fit the box,
    // and the blank at a break is dropped. If "aa bb" fits and "aa bb cc" does not, the lines are
    // "aa bb" and "cc".
    auto add_words = [&](const std::wstring& line) {
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back(line);
            return;
        }
        std::wstring current;
        std::size_t pos = 0;
        // The comparison includes the end so that an empty line passes through once and still
        // takes up a line.
        while (pos <= line.size()) {
            std::size_t end = line.find(L' ', pos);
            if (end == std::wstring::npos)
                end = line.size();
            const std::wstring word = line.substr(pos, end - pos);
            std::wstring candidate = current.empty() ? word : current + L' ' + word;
            // A word wider than the box gets a line to itself and is not split; without the test
            // for an empty `current`, a blank line would be added before it.
            if (!current.empty() &&
                text_width(*face, candidate.data(), static_cast<int>(candidate.size())) > box_width) {
                lines.push_back(current);
                candidate = word;
            }
            current = candidate;
            pos = end + 1;
        }
        lines.push_back(current);
    };
    // Single-line text is one line even when empty, so it has the height of one line; empty
    // multi-line text has no lines and height 0.
    if (format & DT_SINGLELINE) {
        lines.push_back(shown);
    } else if (!shown.empty()) {
        std::size_t pos = 0;
        for (;;) {
            const std::size_t end = shown.find(L'\n', pos);
            std::wstring line = shown.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos);
            if (!line.empty() && line.back() == L'\r')
                line.pop_back();
            add_words(line);
            if (end == std::wstring::npos)
                break;
            pos = end + 1;
        }
    }

    const TEXTMETRICW& tm = face->metrics();
    long long widest = 0;
    for (const std::wstring& line : lines)
        widest = std::max(widest, text_width(*face, line.data(), static_cast<int>(line.size())));
    const int height = static_cast<int>(
        std::min<long long>(INT32_MAX, static_cast<long long>(lines.size()) * static_cast<long long>(tm.tmHeight)));
    // Counts the characters of the input, prefixes included, not those shown.
    if (params)
        params->uiLengthDrawn = static_cast<UINT>(count);
    // Measuring moves the right and bottom edges alone and returns before anything is drawn. The
    // margins are part of the new width.
    if (format & DT_CALCRECT) {
        rect->right =
            static_cast<LONG>(std::min<long long>(INT32_MAX, rect->left + left_margin + widest + right_margin));
        rect->bottom = static_cast<LONG>(std::min<long long>(INT32_MAX, static_cast<long long>(rect->top) + height));
        return height;
    }

    // Vertical placement applies to single-line text; other text starts at the top. A rectangle
    // from 0 to 40 with a line height of 16 starts centred text at 12.
    long long y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            y = static_cast<long long>(rect->bottom) - tm.tmHeight;
        else if (format & DT_VCENTER)
            y = rect->top + (static_cast<long long>(rect->bottom) - rect->top - tm.tmHeight) / 2;
    }
    // The positions below are top-left corners, so the caller's alignment has to be set aside;
    // with TA_CENTER left in place draw_text would shift each line a second time. It is restored
    // after the loop.
    const UINT saved_align = std::exchange(context->align, TA_TOP | TA_LEFT);
    for (const std::wstring& line : lines) {
        const long long width = text_width(*face, line.data(), static_cast<int>(line.size()));
        long long x = rect->left + left_margin;
        // With a rectangle 200 wide and margins of 10, the box is 180 wide; a line of 60 starts at
        // 10 + 60 = 70 centred and at 10 + 120 = 130 on the right.
        if (format & DT_CENTER)
            x += (box_width - width) / 2;
        else if (format & DT_RIGHT)
            x += box_width - width;
        draw_text(*context, *face, static_cast<int>(x), static_cast<int>(y), line.data(),
                  static_cast<int>(line.size()));
        y += tm.tmHeight;
    }
    context->align = saved_align;
    return height;
}

// DrawTextExW takes writable text, so it gets a copy and the caller's constant string is left
// alone. The copy also settles a negative count, which means text up to its terminator.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    if (text == nullptr && count != 0)
        return 0;
    std::wstring copy = count < 0 ? std::wstring(text) : std::wstring(text, static_cast<std::size_t>(count));
    return DrawTextExW(dc, copy.data(), static_cast<int>(copy.size()), rect, format, nullptr);
}
