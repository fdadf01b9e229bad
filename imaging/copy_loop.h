#pragma once
// The block loop shared by the operations that copy a source rectangle onto a destination (assign, draw, constant
// alpha), with the pixel rules they have in common: the key tests, the copy-or-convert store and the colour mixes.
//
// Every loop is a template on the two pixel sizes, the key test and the per-pixel work, so each (destination,
// source, keyed) combination compiles to its own straight loop with no per-pixel format test.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "imaging/convert_row.h"
#include "imaging/operation.h"
#include "imaging/pixel_format.h"

namespace oxlin::g::detail {

// ---------------------------------------------------------------------------------------------------------------
// Key tests, on the source pixel in its own layout

// The bits of a layout a colour key compares: every stored bit except the X bits.
template <class S>
inline constexpr std::uint32_t key_mask = S::value_mask & ~S::x_mask;

// The plain loop: nothing is skipped.
struct NoKey {
    constexpr bool operator()(std::uint32_t) const { return false; }
};

// An RGB source: the compared bits against the key's low bytes.
template <class S>
struct LayoutKey {
    std::uint32_t key;
    bool operator()(std::uint32_t s) const { return ((s ^ key) & key_mask<S>) == 0; }
};

// An index source: the index against a whole value (a key above 255 matches no index).
struct IndexKey {
    std::uint32_t key;
    bool operator()(std::uint32_t s) const { return s == key; }
};

// ---------------------------------------------------------------------------------------------------------------
// The block loop

inline bool overlapping(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Source rectangle `r` of `src` onto `dst` with its top-left pixel at (x, y): for every source pixel s, in rows from
// top to bottom and each row from left to right, skip(s) or else pixel(destination pixel address, s). The
// destination is locked first and released last; both locks are taken even for an empty block. A block copied
// within one image over itself is read from a copy of its source pixels, so no pixel is read after it was written.
template <int DB, int SB, class Skip, class Pixel>
void copy_block(Image& dst, int x, int y, Image& src, const Rect& r, Skip skip, Pixel pixel)
{
    const int w = std::max(r.width(), 0);
    const int h = std::max(r.height(), 0);
    const Rect d{x, y, x + w, y + h};
    Image::Lock to(dst, &d, Image::lock_write);
    Image::Lock from(src, &r, Image::lock_read);
    if (to.buffer == nullptr || from.buffer == nullptr || w == 0 || h == 0)
        return;

    const std::uint8_t* s_row = from.buffer;
    std::ptrdiff_t s_pitch = from.pitch;
    std::vector<std::uint8_t> staging;
    if (&dst == &src && overlapping(d, r)) {
        const std::size_t row_bytes = std::size_t(w) * SB;
        staging.resize(row_bytes * std::size_t(h));
        for (int row = 0; row < h; ++row)
            std::memcpy(staging.data() + row_bytes * row, from.buffer + std::ptrdiff_t(row) * from.pitch, row_bytes);
        s_row = staging.data();
        s_pitch = static_cast<std::ptrdiff_t>(row_bytes);
    }

    // Rows that follow each other without a gap on both sides run as one long row, so the start and the remainder
    // of the loops below are paid once per block rather than once per row (small pictures have short rows).
    int rows = h;
    int cols = w;
    if (s_pitch == std::ptrdiff_t(w) * SB && to.pitch == std::ptrdiff_t(w) * DB &&
        static_cast<long long>(w) * h <= INT_MAX) {
        cols = w * h;
        rows = 1;
    }
    std::uint8_t* d_row = to.buffer;
    for (int row = 0; row < rows; ++row, d_row += to.pitch, s_row += s_pitch) {
        if constexpr (std::is_same_v<Skip, NoKey> && requires { pixel.row(d_row, s_row, cols); }) {
            // The pixel rule has a whole-row form of its own.
            pixel.row(d_row, s_row, cols);
        } else if constexpr (std::is_same_v<Skip, NoKey>) {
            // Indexed and without a test, so that the compiler can run several pixels at a time.
            for (int col = 0; col < cols; ++col)
                pixel(d_row + std::ptrdiff_t(col) * DB, load_pixel<SB>(s_row + std::ptrdiff_t(col) * SB));
        } else if constexpr (requires { pixel.over(std::uint32_t{}, std::uint32_t{}); }) {
            // A select in place of a branch: where the key matches, the destination pixel is written back with its
            // own value. Keyed pictures mix both kinds of pixel at random, so a branch would be mispredicted often,
            // and the select lets the compiler run several pixels at a time.
            for (int col = 0; col < cols; ++col) {
                std::uint8_t* dp = d_row + std::ptrdiff_t(col) * DB;
                const std::uint32_t s = load_pixel<SB>(s_row + std::ptrdiff_t(col) * SB);
                const std::uint32_t old = load_pixel<DB>(dp);
                const std::uint32_t value = pixel.over(s, old);
                store_pixel<DB>(dp, skip(s) ? old : value);
            }
        } else {
            std::uint8_t* dp = d_row;
            const std::uint8_t* sp = s_row;
            for (int col = 0; col < cols; ++col, dp += DB, sp += SB) {
                const std::uint32_t s = load_pixel<SB>(sp);
                if (!skip(s))
                    pixel(dp, s);
            }
        }
    }
}

// Runs the block loop of a source operation with its rectangles: the keyed loop (with `key`) when the source has a
// colour key, else the plain loop. A missing source rectangle stands for the whole source.
template <int DB, int SB, class Key, class Pixel>
void copy_rect(const BOp& op, Key key, Pixel pixel)
{
    Image& src = *op.src;
    const Rect r = op.src_rect != nullptr ? *op.src_rect : src.bounds();
    const int x = op.dst_rect != nullptr ? op.dst_rect->left : 0;
    const int y = op.dst_rect != nullptr ? op.dst_rect->top : 0;
    if (src.has_color_key)
        copy_block<DB, SB>(*op.dst, x, y, src, r, key, pixel);
    else
        copy_block<DB, SB>(*op.dst, x, y, src, r, NoKey{}, pixel);
}

// ---------------------------------------------------------------------------------------------------------------
// Pixel rules

// True for the pairs whose store is the whole source value: one layout on both sides, and Rgba8888 into Rgbx8888
// (the alpha byte lands in the X byte).
template <class D, class S>
inline constexpr bool whole_copy = std::is_same_v<D, S> || (std::is_same_v<D, Rgbx8888> && std::is_same_v<S, Rgba8888>);

// The value store_converted writes over a destination pixel whose old value is d_old.
template <class D, class S>
constexpr std::uint32_t converted_over(std::uint32_t s, std::uint32_t d_old)
{
    if constexpr (whole_copy<D, S>)
        return s & D::value_mask;
    else
        return convert_into<D, S>(s, d_old);
}

// Writes source pixel s of layout S over the destination pixel at d: the whole value for the whole-copy pairs, else
// the in-place conversion (the destination's X bits kept).
template <class D, class S>
inline void store_converted(std::uint8_t* d, std::uint32_t s)
{
    if constexpr (whole_copy<D, S>)
        store_pixel<D::bytes>(d, s);
    else if constexpr (D::x_mask != 0)
        store_pixel<D::bytes>(d, convert_into<D, S>(s, load_pixel<D::bytes>(d)));
    else
        store_pixel<D::bytes>(d, convert_into<D, S>(s, 0));
}

// The copy-or-convert store as a pixel rule; over() gives the value it stores, which the keyed loop selects.
template <class D, class S>
struct StoreConverted {
    void operator()(std::uint8_t* d, std::uint32_t s) const { store_converted<D, S>(d, s); }
    std::uint32_t over(std::uint32_t s, std::uint32_t d_old) const { return converted_over<D, S>(s, d_old); }
};

// Writes entry i of a palette already converted to the destination's layout.
template <int DB>
inline void store_entry(std::uint8_t* d, const std::uint8_t* converted, std::uint32_t i)
{
    std::memcpy(d, converted + std::size_t(i) * DB, DB);
}

// The red, green and blue bits of a layout (neither alpha nor X).
template <class D>
inline constexpr std::uint32_t rgb_mask = (((1u << D::r_bits) - 1) << D::r_shift) |
                                          (((1u << D::g_bits) - 1) << D::g_shift) |
                                          (((1u << D::b_bits) - 1) << D::b_shift);

template <int Bits, int Shift>
constexpr std::uint32_t mix_field(std::uint32_t d, std::uint32_t s, unsigned w)
{
    const unsigned df = field<Bits, Shift>(d);
    const unsigned sf = field<Bits, Shift>(s);
    return (((sf * w) >> 8) + ((df * (256 - w)) >> 8)) << Shift;
}

// True for the layouts whose colour is three bytes: red 16-23, green 8-15, blue 0-7.
template <class D>
inline constexpr bool byte_colour =
    D::r_bits == 8 && D::g_bits == 8 && D::b_bits == 8 && D::r_shift == 16 && D::g_shift == 8 && D::b_shift == 0;

// floor(c x w / 256) of the three colour bytes of v at once: red and blue share one product, each in a 16-bit lane
// (255 x 256 stays below 65536, so no lane reaches the next), green takes another.
constexpr std::uint32_t scale_bytes(std::uint32_t v, unsigned w)
{
    return ((((v & 0xFF00FFu) * w) >> 8) & 0xFF00FFu) | ((((v & 0xFF00u) * w) >> 8) & 0xFF00u);
}

// Every weight and byte value, each byte alone and beside others: no lane ever reaches its neighbour.
constexpr bool scale_bytes_is_exact()
{
    for (unsigned w = 0; w <= 256; ++w)
        for (unsigned v = 0; v < 256; ++v) {
            const unsigned q = v * w / 256;
            const unsigned p = (255 - v) * w / 256;
            if (scale_bytes(v * 0x010101u, w) != q * 0x010101u || scale_bytes(v << 16, w) != q << 16 ||
                scale_bytes(v, w) != q || scale_bytes(0xFF000000u | v << 8 | (255 - v), w) != (q << 8 | p))
                return false;
        }
    return true;
}
static_assert(scale_bytes_is_exact());

// Each colour field of D becomes floor(s x w / 256) + floor(d x (256 - w) / 256), w from 0 to 256; the other bits of
// d (alpha, X) keep their value. The two terms of a field add up to at most its maximum, so fields never carry.
template <class D>
constexpr std::uint32_t mix(std::uint32_t d, std::uint32_t s, unsigned w)
{
    if constexpr (byte_colour<D>)
        return (d & ~rgb_mask<D>) | (scale_bytes(s, w) + scale_bytes(d, 256 - w));
    else
        return (d & ~rgb_mask<D>) | mix_field<D::r_bits, D::r_shift>(d, s, w) |
               mix_field<D::g_bits, D::g_shift>(d, s, w) | mix_field<D::b_bits, D::b_shift>(d, s, w);
}

template <int Bits, int Shift>
constexpr std::uint32_t difference_field(std::uint32_t d, std::uint32_t s, unsigned k)
{
    const int df = static_cast<int>(field<Bits, Shift>(d));
    const int sf = static_cast<int>(field<Bits, Shift>(s));
    // The signed product shifted right is its quotient by 256 rounded toward minus infinity.
    return static_cast<std::uint32_t>(df + (((sf - df) * static_cast<int>(k)) >> 8)) << Shift;
}

// Each colour field of D becomes d + floor((s - d) x k / 256), k from 0 to 256; the other bits keep their value.
template <class D>
constexpr std::uint32_t mix_difference(std::uint32_t d, std::uint32_t s, unsigned k)
{
    return (d & ~rgb_mask<D>) | difference_field<D::r_bits, D::r_shift>(d, s, k) |
           difference_field<D::g_bits, D::g_shift>(d, s, k) | difference_field<D::b_bits, D::b_shift>(d, s, k);
}

// ---------------------------------------------------------------------------------------------------------------
// The copy routines of the assign operation, which the draw also runs for the sources it does not blend.

// The index copy: destination with a palette or of code 9, from a source of code 9. Indices are copied unchanged;
// the keyed form compares them with the key's low byte.
inline void assign_indices(const BOp& op)
{
    if (op.src == nullptr || op.src->format.type != format_p8)
        return;
    copy_rect<1, 1>(op, IndexKey{op.src->color_key & 0xFFu},
                    [](std::uint8_t* d, std::uint32_t s) { *d = static_cast<std::uint8_t>(s); });
}

// The store of a palette's converted entries. Four-byte destinations have a row form: four indices, then their
// four entries, then the four stores, since a store through a byte pointer could change what a later load reads
// and would otherwise hold every load back until the store before it is done.
template <int DB>
struct StorePaletteEntry {
    const std::uint8_t* entries;
    void operator()(std::uint8_t* d, std::uint32_t s) const { store_entry<DB>(d, entries, s); }
    std::uint32_t over(std::uint32_t s, std::uint32_t) const { return load_pixel<DB>(entries + std::size_t(s) * DB); }
    void row(std::uint8_t* d, const std::uint8_t* s, int w) const requires(DB == 4)
    {
        int col = 0;
        for (; col + 4 <= w; col += 4, s += 4, d += 16) {
            std::uint32_t v[4];
            const std::uint32_t i0 = s[0], i1 = s[1], i2 = s[2], i3 = s[3];
            std::memcpy(&v[0], entries + std::size_t(i0) * 4, 4);
            std::memcpy(&v[1], entries + std::size_t(i1) * 4, 4);
            std::memcpy(&v[2], entries + std::size_t(i2) * 4, 4);
            std::memcpy(&v[3], entries + std::size_t(i3) * 4, 4);
            std::memcpy(d, v, 16);
        }
        for (; col < w; ++col, ++s, d += 4)
            store_entry<4>(d, entries, *s);
    }
};

// RGB destination D from a source with a palette: the converted entry of each index (a converted palette holds
// 256 entries, so no index reads past it).
template <class D>
void assign_from_palette(const BOp& op)
{
    const std::uint8_t* entries = op.src->format.palette->converted(D::code);
    copy_rect<D::bytes, 1>(op, IndexKey{op.src->color_key}, StorePaletteEntry<D::bytes>{entries});
}

// The converting store of Rgb565 from an 8888 layout, with the row form the plain loop runs.
template <class S>
struct StoreRgb565From8888 : StoreConverted<Rgb565, S> {
    void row(std::uint8_t* d, const std::uint8_t* s, int w) const { rgb565_from_8888_row(d, s, w); }
};

// RGB destination D from RGB source S.
template <class D, class S>
void assign_rgb(const BOp& op)
{
    if constexpr (std::is_same_v<D, Rgb565> && rgb565_row_source<S>)
        copy_rect<D::bytes, S::bytes>(op, LayoutKey<S>{op.src->color_key}, StoreRgb565From8888<S>{});
    else
        copy_rect<D::bytes, S::bytes>(op, LayoutKey<S>{op.src->color_key}, StoreConverted<D, S>{});
}

// The source of an operation, which must be there once a destination slot runs.
inline Image& source_of(const BOp& op)
{
    if (op.src == nullptr)
        fail("pixel operation without a source image");
    return *op.src;
}

} // namespace oxlin::g::detail
