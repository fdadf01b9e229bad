/*
 * Maps GDI face names to font families and turns a LOGFONTW into a sized FreeType face that can be
 * measured and rasterised one character at a time. Opening goes from face name to family, to a
 * fontconfig match, to a face scaled from its own cell measures, and fills the TEXTMETRICW on the
 * way. Measuring and rendering load a glyph into the face's single slot, so results are copied out
 * before the lock is released. The FreeType library, the fontconfig cache and each font's width
 * cache are reached under one mutex.
 */
#include "platform/gdi/gdi_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/core/case_folding.h"
#include "platform/gdi/font_faces.h"

namespace platform {

namespace {

bool same_name(std::wstring_view a, std::wstring_view b)
{
    // Lengths are compared before folding, so names of different length never match.
    return a.size() == b.size() && fold_case(a) == fold_case(b);
}

} // namespace

// Matches whole names, ignoring case: "ARIAL" gives Liberation Sans, while "Arial Black" falls
// through to the last line.
std::string gdi_family_for_face(std::wstring_view face)
{
    if (same_name(face, L"Arial") || same_name(face, L"Tahoma"))
        return "Liberation Sans";
    if (same_name(face, L"Times New Roman"))
        return "Liberation Serif";
    if (same_name(face, L"Courier New"))
        return "Liberation Mono";
    // The rounded face of the data set's titles and buttons, under its own name.
    if (same_name(face, L"Comfortaa"))
        return "Comfortaa";
    return "DejaVu Sans";
}

namespace gdi {

namespace {

// FreeType faces and the library are not safe to use from two threads at once; fonts are measured from loader
// threads, so every FreeType call of the layer goes through this lock.
std::mutex g_freetype_mutex;
FT_Library g_library = nullptr;

// The caller holds g_freetype_mutex, since the test and the initialisation are not atomic. After a
// failure the pointer stays null, so the next call tries again.
FT_Library library()
{
    if (g_library == nullptr && FT_Init_FreeType(&g_library) != 0)
        g_library = nullptr;
    return g_library;
}

// An empty path means that no file was found; index selects a face inside a collection file.
struct FaceFile {
    std::string path;
    int index = 0;
};

// fontconfig's choice for a family and style, asked once per combination.
bool find_face_file(const std::string& family, bool bold, bool italic, FaceFile& out)
{
    // Has no lock of its own: the caller must hold g_freetype_mutex. Failed lookups are stored
    // too, as an empty path, so they are not repeated.
    static std::map<std::tuple<std::string, bool, bool>, FaceFile> cache;
    // fontconfig's configuration is freed at exit; left alone, the leak checker of the test build reports it.
    static bool initialised = [] {
        if (FcInit() != FcTrue)
            return false;
        std::atexit(FcFini);
        return true;
    }();
    if (!initialised)
        return false;
    const auto key = std::make_tuple(family, bold, italic);
    if (const auto found = cache.find(key); found != cache.end()) {
        out = found->second;
        return !out.path.empty();
    }
    FaceFile file;
    if (FcPattern* pattern = FcPatternCreate()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // open() asks for arbitrary pixel sizes, which outline fonts can meet and fixed bitmap
        // strikes cannot.
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // fontconfig needs both substitutions before FcFontMatch. The match is the nearest font,
        // so its family can differ from the one asked for.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* path = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
                // The string belongs to the match pattern, so it is copied before
                // FcPatternDestroy.
                file.path = reinterpret_cast<const char*>(path);
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                    file.index = index;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    cache[key] = file;
    out = file;
    return !file.path.empty();
}

// Rounds to nearest with halves away from zero, for a positive den: 3 * 1 / 2 gives 2 and -3 * 1 /
// 2 gives -2. Negative products are negated first because integer division truncates towards zero.
// A zero den gives 0.
long long scale_round(long long value, long long num, long long den)
{
    if (den == 0)
        return 0;
    const long long p = value * num;
    return p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den);
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Pixel sizes are held to this: a hostile or mistaken height must not ask FreeType for a huge glyph.
constexpr long long max_pixel_size = 2048;

} // namespace

struct FontFace::FaceHandle {
    FT_Face face = nullptr;
};

std::shared_ptr<FontFace> FontFace::open(const LOGFONTW& lf)
{
    std::wstring face_name;
    // The bound matters when the name fills the array and leaves no terminator.
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i] != 0; ++i)
        face_name.push_back(lf.lfFaceName[i]);
    const bool bold = lf.lfWeight >= FW_SEMIBOLD;
    const bool italic = lf.lfItalic != 0;

    std::lock_guard<std::mutex> guard(g_freetype_mutex);
    FaceFile file;
    // Each later family is tried only if the one before gave no file; all three failing means no
    // font at all.
    if (!find_face_file(gdi_family_for_face(face_name), bold, italic, file) &&
        !find_face_file("DejaVu Sans", bold, italic, file) && !find_face_file("sans-serif", bold, italic, file))
        return nullptr;
    FT_Library lib = library();
    if (lib == nullptr)
        return nullptr;
    std::shared_ptr<FontFace> font(new FontFace);
    font->face_ = std::make_unique<FaceHandle>();
    if (FT_New_Face(lib, file.path.c_str(), file.index, &font->face_->face) != 0) {
        // With a null face the destructor neither frees anything nor takes the mutex, which is
        // still held here.
        font->face_->face = nullptr;
        return nullptr;
    }
    font->file_ = file.path;
    FT_Face face = font->face_->face;

    const long long upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    // Fallback measures in font units, for faces without a usable OS/2 table. FreeType's descender
    // is negative below the baseline, so it is negated to match usWinDescent.
    long long win_ascent = face->ascender;
    long long win_descent = -face->descender;
    long long average = upem / 2;
    long long strike = upem * 3 / 10;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF.
    if (os2 != nullptr && os2->version != 0xFFFF) {
        win_ascent = os2->usWinAscent;
        win_descent = os2->usWinDescent;
        if (os2->xAvgCharWidth > 0)
            average = os2->xAvgCharWidth;
        if (os2->yStrikeoutPosition > 0)
            strike = os2->yStrikeoutPosition;
    }
    long long cell = win_ascent + win_descent;
    if (cell <= 0)
        cell = upem;

    // A negative height is the character (em) height, a positive one the cell height; 0 asks for the default.
    long long em = 16;
    // With upem 2048, ascent 1854 and descent 434 the cell is 2288, so a height of 20 gives an em
    // of 18. Height -20 gives an em of 20 directly.
    if (lf.lfHeight < 0)
        em = -static_cast<long long>(lf.lfHeight);
    else if (lf.lfHeight > 0)
        em = scale_round(lf.lfHeight, upem, cell);
    em = std::clamp(em, 1LL, max_pixel_size);
    long long em_width = em;
    // lfWidth is the wanted average character width: 10 with an average of 1024 in 2048 units
    // gives an em width of 20. Zero keeps the natural proportions.
    if (lf.lfWidth > 0)
        em_width = std::clamp(scale_round(lf.lfWidth, upem, average), 1LL, max_pixel_size);
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(em_width), static_cast<FT_UInt>(em)) != 0)
        return nullptr;

    // Styles are synthesised only when the matched file lacks them; otherwise a real bold would be
    // thickened twice.
    font->embolden_ = bold && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    font->oblique_ = italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;

    TEXTMETRICW& tm = font->metrics_;
    tm.tmAscent = static_cast<LONG>(scale_round(win_ascent, em, upem));
    tm.tmDescent = static_cast<LONG>(scale_round(win_descent, em, upem));
    // Summing the rounded parts keeps height equal to ascent plus descent; with the 18 pixel em
    // above, 16 + 4 = 20.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(em));
    long long line_gap = 0;
    // The hhea gap is reduced by whatever the cell already covers beyond the hhea height, and a
    // negative remainder becomes 0.
    if (const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA)))
        line_gap = hhea->Line_Gap - (cell - (hhea->Ascender - hhea->Descender));
    tm.tmExternalLeading = static_cast<LONG>(std::max(0LL, scale_round(line_gap, em, upem)));
    tm.tmAveCharWidth = static_cast<LONG>(scale_round(average, em_width, upem));
    tm.tmMaxCharWidth = static_cast<LONG>(scale_round(face->bbox.xMax - face->bbox.xMin, em_width, upem));
    tm.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = italic ? 255 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
    // GDI's TMPF_FIXED_PITCH has an inverted sense: the bit is set for variable-pitch fonts. The
    // family nibble is echoed from the request.
    tm.tmPitchAndFamily = static_cast<BYTE>(
        TMPF_VECTOR | TMPF_TRUETYPE | (FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH) | (lf.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = lf.lfCharSet;

    // FreeType's underline position is negative below the baseline. The minimum of one pixel keeps
    // the line visible at small sizes.
    font->underline_offset_ = static_cast<int>(std::max(1LL, scale_round(-face->underline_position, em, upem)));
    font->underline_thickness_ = static_cast<int>(std::max(1LL, scale_round(face->underline_thickness, em, upem)));
    font->strike_offset_ = static_cast<int>(std::max(1LL, scale_round(strike, em, upem)));
    return font;
}

FontFace::~FontFace()
{
    if (face_ && face_->face != nullptr) {
        std::lock_guard<std::mutex> guard(g_freetype_mutex);
        FT_Done_Face(face_->face);
    }
}

// Leaves the glyph in the face's slot, where the next load overwrites it, so the caller must hold
// the mutex until it has read the result. A character the font lacks has index 0 and loads the
// missing-glyph shape.
bool FontFace::load(char32_t c, bool render)
{
    FT_Face face = face_->face;
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0)
        return false;
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Slant and weight change the outline, so they must precede rendering, which replaces it
        // with a bitmap.
        if (oblique_)
            FT_GlyphSlot_Oblique(face->glyph);
        if (embolden_)
            FT_GlyphSlot_Embolden(face->glyph);
    }
    if (render && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    return true;
}

// The caller holds the mutex, which also guards widths_. Controls and failed loads are cached as
// zero measures; entries stay valid because the size is fixed in open().
GlyphMetrics FontFace::measure_locked(char32_t c)
{
    if (const auto found = widths_.find(c); found != widths_.end())
        return found->second;
    GlyphMetrics m;
    if (!is_control(c) && load(c, false)) {
        const FT_GlyphSlot slot = face_->face->glyph;
        // Advances are in 1/64 pixel: 672 is 10.5 pixels and rounds to 11.
        m.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            // The renderer covers the control box rounded out to whole pixels.
            const long left = (box.xMin >= 0 ? box.xMin : box.xMin - 63) / 64;
            // Adding or subtracting 63 turns truncating division into floor on the left and
            // ceiling on the right: xMin -10 and xMax 130 give -1 and 3, a width of 4.
            const long right = (box.xMax + 63 >= 0 ? box.xMax + 63 : box.xMax) / 64;
            m.left = static_cast<int>(left);
            m.width = static_cast<int>(std::max(0L, right - left));
        }
    }
    widths_.emplace(c, m);
    return m;
}

GlyphMetrics FontFace::measure(char32_t c)
{
    std::lock_guard<std::mutex> guard(g_freetype_mutex);
    return measure_locked(c);
}

bool FontFace::render(char32_t c, GlyphBitmap& out)
{
    out = GlyphBitmap();
    if (is_control(c))
        return false;
    std::lock_guard<std::mutex> guard(g_freetype_mutex);
    if (!load(c, true))
        return false;
    const FT_GlyphSlot slot = face_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.buffer == nullptr)
        return false;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(bitmap.width);
    out.rows = static_cast<int>(bitmap.rows);
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.rows));
    for (int y = 0; y < out.rows; ++y) {
        // pitch is signed and may include padding, while the destination rows are packed at width
        // bytes each.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::uint8_t* dst = out.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
        for (int x = 0; x < out.width; ++x) {
            // Mono pixels are packed with the leftmost in the high bit: x = 10 reads row[1] with
            // mask 0x20. Grey levels are stretched to 255, so level 2 of 5 becomes 127.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                dst[x] = static_cast<std::uint8_t>(
                    bitmap.num_grays == 256 || bitmap.num_grays < 2 ? row[x] : row[x] * 255 / (bitmap.num_grays - 1));
            else
                dst[x] = 0;
        }
    }
    return true;
}

} // namespace gdi

} // namespace platform
