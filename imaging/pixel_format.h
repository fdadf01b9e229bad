#pragma once
// Pixel layouts, exact channel rescaling between them, palettes and the pixel-format object images carry.
//
// A pixel value travels in the low bytes of a 32-bit unsigned integer; multi-byte pixels are stored little-endian.
// Channels are rescaled to the nearest representable value (never by bit replication), one table lookup each.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace oxlin::g {

// Format codes. 10 to 12 are reserved layouts: they have a size but no channel meaning.
enum FormatCode : int {
    format_none = 0,
    format_rgb888 = 1,
    format_rgbx8888 = 2,
    format_rgba8888 = 3,
    format_rgb565 = 4,
    format_rgbx5551 = 5,
    format_rgba5551 = 6,
    format_rgbx4444 = 7,
    format_rgba4444 = 8,
    format_p8 = 9,
    format_code10 = 10,
    format_code11 = 11,
    format_code12 = 12,
};

// Bytes per pixel of a format code; code 0 and unknown codes count as 4 bytes.
int bytes_per_pixel(int code);

// True for the eight RGB layouts (codes 1 to 8).
constexpr bool is_rgb_code(int code) { return code >= format_rgb888 && code <= format_rgba4444; }

// ---------------------------------------------------------------------------------------------------------------
// Channel rescaling

namespace detail {

// The integer nearest to v * (2^to - 1) / (2^from - 1); the exact quotient is never a half.
constexpr std::uint8_t rescale_channel(unsigned v, int from, int to)
{
    const unsigned from_max = (1u << from) - 1;
    const unsigned to_max = (1u << to) - 1;
    return static_cast<std::uint8_t>((v * to_max * 2 + from_max) / (2 * from_max));
}

template <int From, int To>
struct ChannelTable {
    static constexpr std::array<std::uint8_t, (1u << From)> make()
    {
        std::array<std::uint8_t, (1u << From)> t{};
        for (unsigned v = 0; v < t.size(); ++v)
            t[v] = rescale_channel(v, From, To);
        return t;
    }
    static constexpr std::array<std::uint8_t, (1u << From)> values = make();
};

} // namespace detail

namespace detail {

// The same rescaling as one multiply, add and shift, (v * mul + add) >> shift, which conversion loops can run
// several pixels at a time where a table lookup cannot. Constants for the sixteen width pairs the layouts use;
// the static_assert below proves them equal to the rounding formula for every input.
template <int From, int To>
struct RescaleArithmetic;

#define OX_RESCALE_ARITHMETIC(f, t, m, a, s)                                                                           \
    template <>                                                                                                        \
    struct RescaleArithmetic<f, t> {                                                                                   \
        static constexpr unsigned mul = m, add = a, shift = s;                                                         \
    };
OX_RESCALE_ARITHMETIC(1, 4, 15, 0, 0)
OX_RESCALE_ARITHMETIC(1, 8, 255, 0, 0)
OX_RESCALE_ARITHMETIC(4, 1, 1, 0, 3)
OX_RESCALE_ARITHMETIC(4, 5, 17, 0, 3)
OX_RESCALE_ARITHMETIC(4, 6, 67, 9, 4)
OX_RESCALE_ARITHMETIC(4, 8, 17, 0, 0)
OX_RESCALE_ARITHMETIC(5, 4, 1, 0, 1)
OX_RESCALE_ARITHMETIC(5, 6, 33, 0, 4)
OX_RESCALE_ARITHMETIC(5, 8, 527, 23, 6)
OX_RESCALE_ARITHMETIC(6, 4, 61, 121, 8)
OX_RESCALE_ARITHMETIC(6, 5, 1, 0, 1)
OX_RESCALE_ARITHMETIC(6, 8, 259, 33, 6)
OX_RESCALE_ARITHMETIC(8, 1, 1, 0, 7)
OX_RESCALE_ARITHMETIC(8, 4, 15, 135, 8)
OX_RESCALE_ARITHMETIC(8, 5, 249, 1014, 11)
OX_RESCALE_ARITHMETIC(8, 6, 253, 505, 10)
#undef OX_RESCALE_ARITHMETIC

template <int From, int To>
constexpr bool arithmetic_matches_table()
{
    using A = RescaleArithmetic<From, To>;
    for (unsigned v = 0; v < (1u << From); ++v)
        if (v * A::mul + A::add > 0xFFFFu || ((v * A::mul + A::add) >> A::shift) != rescale_channel(v, From, To))
            return false;
    return true;
}

static_assert(arithmetic_matches_table<1, 4>() && arithmetic_matches_table<1, 8>() &&
              arithmetic_matches_table<4, 1>() && arithmetic_matches_table<4, 5>() &&
              arithmetic_matches_table<4, 6>() && arithmetic_matches_table<4, 8>() &&
              arithmetic_matches_table<5, 4>() && arithmetic_matches_table<5, 6>() &&
              arithmetic_matches_table<5, 8>() && arithmetic_matches_table<6, 4>() &&
              arithmetic_matches_table<6, 5>() && arithmetic_matches_table<6, 8>() &&
              arithmetic_matches_table<8, 1>() && arithmetic_matches_table<8, 4>() &&
              arithmetic_matches_table<8, 5>() && arithmetic_matches_table<8, 6>());

} // namespace detail

// One channel value of From bits rescaled to To bits (v below 2^From).
template <int From, int To>
constexpr unsigned rescale(unsigned v)
{
    if constexpr (From == To) {
        return v;
    } else {
        // Every product and sum stays below 65536, which lets vector code work on 16-bit lanes.
        using A = detail::RescaleArithmetic<From, To>;
        return static_cast<std::uint16_t>(v * A::mul + A::add) >> A::shift;
    }
}

// The constant table of one of the sixteen width pairs the layouts use (1->4, 1->8, 4->1, 4->5, 4->6, 4->8, 5->4,
// 5->6, 5->8, 6->4, 6->5, 6->8, 8->1, 8->4, 8->5, 8->6), or null for any other pair.
const std::uint8_t* channel_table(int from_bits, int to_bits);

// ---------------------------------------------------------------------------------------------------------------
// Layout tags: the eight RGB layouts as template arguments.

template <int Code, int Bytes, int RBits, int RShift, int GBits, int GShift, int BBits, int BShift, int ABits,
          int AShift, std::uint32_t XMask>
struct RgbLayout {
    static constexpr int code = Code;
    static constexpr int bytes = Bytes;
    static constexpr int r_bits = RBits, r_shift = RShift;
    static constexpr int g_bits = GBits, g_shift = GShift;
    static constexpr int b_bits = BBits, b_shift = BShift;
    static constexpr int a_bits = ABits, a_shift = AShift;
    // Bits present in memory that carry no colour (neither alpha nor compared).
    static constexpr std::uint32_t x_mask = XMask;
    // Bits that carry colour or alpha.
    static constexpr std::uint32_t colour_mask = (((1u << RBits) - 1) << RShift) | (((1u << GBits) - 1) << GShift) |
                                                 (((1u << BBits) - 1) << BShift) |
                                                 (ABits ? ((1u << ABits) - 1) << AShift : 0u);
    // Every stored bit.
    static constexpr std::uint32_t value_mask = Bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * Bytes)) - 1;
};

struct Rgb888 : RgbLayout<1, 3, 8, 16, 8, 8, 8, 0, 0, 0, 0u> {};
struct Rgbx8888 : RgbLayout<2, 4, 8, 16, 8, 8, 8, 0, 0, 0, 0xFF000000u> {};
struct Rgba8888 : RgbLayout<3, 4, 8, 16, 8, 8, 8, 0, 8, 24, 0u> {};
struct Rgb565 : RgbLayout<4, 2, 5, 11, 6, 5, 5, 0, 0, 0, 0u> {};
struct Rgbx5551 : RgbLayout<5, 2, 5, 10, 5, 5, 5, 0, 0, 0, 0x8000u> {};
struct Rgba5551 : RgbLayout<6, 2, 5, 10, 5, 5, 5, 0, 1, 15, 0u> {};
struct Rgbx4444 : RgbLayout<7, 2, 4, 8, 4, 4, 4, 0, 0, 0, 0xF000u> {};
struct Rgba4444 : RgbLayout<8, 2, 4, 8, 4, 4, 4, 0, 4, 12, 0u> {};

// The indexed layout: one byte per pixel.
struct P8 {
    static constexpr int code = 9;
    static constexpr int bytes = 1;
};

// Calls f(Tag{}) with the tag of an RGB format code; returns false (calling nothing) for any other code.
template <class F>
bool with_rgb_format(int code, F&& f)
{
    switch (code) {
    case Rgb888::code:
        f(Rgb888{});
        return true;
    case Rgbx8888::code:
        f(Rgbx8888{});
        return true;
    case Rgba8888::code:
        f(Rgba8888{});
        return true;
    case Rgb565::code:
        f(Rgb565{});
        return true;
    case Rgbx5551::code:
        f(Rgbx5551{});
        return true;
    case Rgba5551::code:
        f(Rgba5551{});
        return true;
    case Rgbx4444::code:
        f(Rgbx4444{});
        return true;
    case Rgba4444::code:
        f(Rgba4444{});
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Pixels in memory (little-endian)

// On a little-endian machine a 2- or 4-byte pixel is one unaligned load or store; written so, loops over pixels can
// be vectorised.
template <int Bytes>
inline std::uint32_t load_pixel(const std::uint8_t* p)
{
    if constexpr (std::endian::native == std::endian::little && (Bytes == 2 || Bytes == 4)) {
        std::conditional_t<Bytes == 2, std::uint16_t, std::uint32_t> v;
        std::memcpy(&v, p, Bytes);
        return v;
    } else if constexpr (Bytes == 1)
        return p[0];
    else if constexpr (Bytes == 2)
        return p[0] | (std::uint32_t(p[1]) << 8);
    else if constexpr (Bytes == 3)
        return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    else
        return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

template <int Bytes>
inline void store_pixel(std::uint8_t* p, std::uint32_t v)
{
    if constexpr (std::endian::native == std::endian::little && (Bytes == 2 || Bytes == 4)) {
        const auto w = static_cast<std::conditional_t<Bytes == 2, std::uint16_t, std::uint32_t>>(v);
        std::memcpy(p, &w, Bytes);
        return;
    }
    p[0] = static_cast<std::uint8_t>(v);
    if constexpr (Bytes >= 2)
        p[1] = static_cast<std::uint8_t>(v >> 8);
    if constexpr (Bytes >= 3)
        p[2] = static_cast<std::uint8_t>(v >> 16);
    if constexpr (Bytes >= 4)
        p[3] = static_cast<std::uint8_t>(v >> 24);
}

// ---------------------------------------------------------------------------------------------------------------
// Conversion between RGB layouts

namespace detail {

template <int Bits, int Shift>
constexpr unsigned field(std::uint32_t v)
{
    return (v >> Shift) & ((1u << Bits) - 1);
}

// Colour and alpha of D from a pixel of S; the X bits of the result are 0.
template <class D, class S>
constexpr std::uint32_t convert_channels(std::uint32_t s)
{
    std::uint32_t d = (rescale<S::r_bits, D::r_bits>(field<S::r_bits, S::r_shift>(s)) << D::r_shift) |
                      (rescale<S::g_bits, D::g_bits>(field<S::g_bits, S::g_shift>(s)) << D::g_shift) |
                      (rescale<S::b_bits, D::b_bits>(field<S::b_bits, S::b_shift>(s)) << D::b_shift);
    if constexpr (D::a_bits != 0) {
        if constexpr (S::a_bits != 0)
            d |= rescale<S::a_bits, D::a_bits>(field<S::a_bits, S::a_shift>(s)) << D::a_shift;
        else
            d |= ((1u << D::a_bits) - 1) << D::a_shift; // a source without alpha is opaque
    }
    return d;
}

} // namespace detail

// Value form: the converted pixel with X = 0. Converting a layout to itself returns the stored pixel, X included,
// except that Rgbx8888 clears its X byte.
template <class D, class S>
constexpr std::uint32_t convert_value(std::uint32_t s)
{
    if constexpr (std::is_same_v<D, S>) {
        if constexpr (D::code == Rgbx8888::code)
            return s & 0x00FFFFFFu;
        else
            return s & D::value_mask;
    } else {
        return detail::convert_channels<D, S>(s);
    }
}

// In-place form: the converted pixel written over an existing destination pixel d_old, whose X bits it keeps.
template <class D, class S>
constexpr std::uint32_t convert_into(std::uint32_t s, std::uint32_t d_old)
{
    return detail::convert_channels<D, S>(s) | (d_old & D::x_mask);
}

// Value-form conversion of one source pixel in memory to a destination code; 0 for a destination outside 1 to 8.
template <class S>
std::uint32_t convert_pixel(const void* src, int dst_code)
{
    const std::uint32_t s = load_pixel<S::bytes>(static_cast<const std::uint8_t*>(src));
    switch (dst_code) {
    case Rgb888::code:
        return convert_value<Rgb888, S>(s);
    case Rgbx8888::code:
        return convert_value<Rgbx8888, S>(s);
    case Rgba8888::code:
        return convert_value<Rgba8888, S>(s);
    case Rgb565::code:
        return convert_value<Rgb565, S>(s);
    case Rgbx5551::code:
        return convert_value<Rgbx5551, S>(s);
    case Rgba5551::code:
        return convert_value<Rgba5551, S>(s);
    case Rgbx4444::code:
        return convert_value<Rgbx4444, S>(s);
    case Rgba4444::code:
        return convert_value<Rgba4444, S>(s);
    default:
        return 0;
    }
}

// The same with the source code chosen at run time; 0 for a source code outside 1 to 8.
std::uint32_t convert_pixel(int src_code, const void* src, int dst_code);

// ---------------------------------------------------------------------------------------------------------------
// Palette

struct Palette {
    Palette() = default;
    // count entries of the layout `type`; copied from `data` when given, else zero.
    Palette(int type, std::uint32_t count, const void* data = nullptr);
    Palette(const Palette& other) { assign(other); }
    Palette& operator=(const Palette& other)
    {
        assign(other);
        return *this;
    }
    ~Palette() = default;

    // Deep copy of the entries; the converted cache becomes stale.
    void assign(const Palette& other);

    // Bytes of one entry.
    int entry_size() const { return bytes_per_pixel(type); }
    // Entry i, or null when i is not an entry.
    const std::uint8_t* entry(std::uint32_t index) const;

    // Entry `index` as red, green, blue, alpha bytes: all four for Rgba8888 entries, the first three for Rgbx8888
    // (the fourth left as it was), four zeros for any other entry layout or an index beyond the entries.
    void entry_rgba(std::uint8_t out[4], std::uint32_t index) const;

    // Every entry converted to dst_code (value form), packed at that code's pixel size. The buffer always holds at
    // least 256 entries, so any byte index can be looked up; entries beyond `count` are 0. Cached per code.
    const std::uint8_t* converted(int dst_code);

    // Index of the entry nearest in red, green and blue to a colour whose bytes 0, 1, 2 are blue, green, red.
    // Entries at squared distance 10000 or more are never chosen; the result is then 0, as for an empty palette.
    std::uint32_t nearest(const std::uint32_t& colour) const;

    std::int32_t type = 0;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> entries;
    std::vector<std::uint8_t> cache;
    std::int32_t cache_type = 0; // 0: cache stale
};

// ---------------------------------------------------------------------------------------------------------------
// Pixel format: a code and an optional palette (borrowed or owned).

class PelFmt {
public:
    PelFmt() = default;
    explicit PelFmt(int code) : type(code) {}
    // The palette is borrowed: the caller keeps it alive for this object's lifetime.
    PelFmt(int code, Palette* borrowed) : type(code), palette(borrowed) {}
    // Copies own a deep copy of the other's palette.
    PelFmt(const PelFmt& other) { *this = other; }
    PelFmt& operator=(const PelFmt& other);
    virtual ~PelFmt();

    // One pixel of this format (a palette index when paletted) converted to dst_code in value form. Codes outside
    // 1 to 8 on either side, and indices that are not palette entries, give 0.
    std::uint32_t convert(std::uint32_t value, int dst_code) const;

    // The native pixel for a colour laid out as 0xAARRGGBB; the nearest entry's index when paletted.
    std::uint32_t from_rgb(const std::uint32_t& colour) const;

    std::int32_t type = format_none;
    Palette* palette = nullptr;
    bool owned = false;
};

} // namespace oxlin::g
