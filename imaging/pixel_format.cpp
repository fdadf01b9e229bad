/*
 * Converts single pixels and whole palettes between pixel layouts whose codes are known only at
 * run time. A run-time source code is turned into a layout tag, and the templates in the header
 * then do the channel arithmetic. Palettes and pixel formats both go through that one conversion:
 * a palette reads an entry and converts it, and a format with a palette looks its value up there
 * first. Codes that are not RGB layouts fall through to 0 instead of raising an error.
 */
#include "imaging/pixel_format.h"

#include <algorithm>
#include <cstring>

namespace oxlin::g {

namespace {

// Indexed by format code, so the order must follow FormatCode.
constexpr int bytes_table[13] = {4, 3, 4, 4, 2, 2, 2, 2, 2, 1, 2, 4, 2};

// The smallest number of entries a converted palette holds, so that an index byte never reads past it.
constexpr std::uint32_t min_converted_entries = 256;

} // namespace

int bytes_per_pixel(int code) { return code >= 0 && code <= 12 ? bytes_table[code] : 4; }

const std::uint8_t* channel_table(int from_bits, int to_bits)
{
// Both widths become template arguments here, so each supported pair needs its own line; equal
// widths are not listed and give null.
#define OX_CHANNEL_TABLE(f, t)                                                                                         \
    if (from_bits == f && to_bits == t)                                                                                \
        return detail::ChannelTable<f, t>::values.data();
    OX_CHANNEL_TABLE(1, 4)
    OX_CHANNEL_TABLE(1, 8)
    OX_CHANNEL_TABLE(4, 1)
    OX_CHANNEL_TABLE(4, 5)
    OX_CHANNEL_TABLE(4, 6)
    OX_CHANNEL_TABLE(4, 8)
    OX_CHANNEL_TABLE(5, 4)
    OX_CHANNEL_TABLE(5, 6)
    OX_CHANNEL_TABLE(5, 8)
    OX_CHANNEL_TABLE(6, 4)
    OX_CHANNEL_TABLE(6, 5)
    OX_CHANNEL_TABLE(6, 8)
    OX_CHANNEL_TABLE(8, 1)
    OX_CHANNEL_TABLE(8, 4)
    OX_CHANNEL_TABLE(8, 5)
    OX_CHANNEL_TABLE(8, 6)
#undef OX_CHANNEL_TABLE
    return nullptr;
}

std::uint32_t convert_pixel(int src_code, const void* src, int dst_code)
{
    // Stays 0 when the source code is not an RGB layout, because the lambda is then never called.
    std::uint32_t result = 0;
    with_rgb_format(src_code, [&](auto tag) { result = convert_pixel<decltype(tag)>(src, dst_code); });
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Palette

Palette::Palette(int type_code, std::uint32_t entry_count, const void* data) : type(type_code), count(entry_count)
{
    // Sized from type and count, so `data` must supply at least count * entry_size() bytes.
    entries.assign(std::size_t(count) * entry_size(), 0);
    if (data != nullptr && !entries.empty())
        std::memcpy(entries.data(), data, entries.size());
}

void Palette::assign(const Palette& other)
{
    if (&other == this)
        return;
    count = other.count;
    type = other.type;
    // The converted buffer is not copied; marking it stale makes the next converted() call rebuild
    // it from the new entries.
    cache_type = 0;
    entries = other.entries;
}

const std::uint8_t* Palette::entry(std::uint32_t index) const
{
    const std::size_t size = entry_size();
    // The second test covers a public `count` or `type` that claims more bytes than `entries`
    // holds.
    if (index >= count || (std::size_t(index) + 1) * size > entries.size())
        return nullptr;
    return entries.data() + std::size_t(index) * size;
}

void Palette::entry_rgba(std::uint8_t out[4], std::uint32_t index) const
{
    const std::uint8_t* e = entry(index);
    if (e != nullptr && (type == format_rgba8888 || type == format_rgbx8888)) {
        // Stored blue, green, red, alpha; handed out red, green, blue, alpha.
        out[0] = e[2];
        out[1] = e[1];
        out[2] = e[0];
        if (type == format_rgba8888)
            out[3] = e[3];
        return;
    }
    std::memset(out, 0, 4);
}

const std::uint8_t* Palette::converted(int dst_code)
{
    // Only the code is compared, so whoever edits `entries` directly must also reset cache_type to
    // 0. A rebuild for another code overwrites the buffer returned earlier.
    if (cache_type == dst_code && cache_type != 0)
        return cache.data();
    cache_type = dst_code;
    const int size = bytes_per_pixel(dst_code);
    const std::uint32_t slots = std::max(count, min_converted_entries);
    cache.assign(std::size_t(slots) * size, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = entry(i);
        const std::uint32_t v = e != nullptr ? convert_pixel(type, e, dst_code) : 0;
        // Low byte first, as load_pixel expects: 0xF800 in a two-byte layout is stored as 00, F8.
        for (int b = 0; b < size; ++b)
            cache[std::size_t(i) * size + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return cache.data();
}

std::uint32_t Palette::nearest(const std::uint32_t& colour) const
{
    if (count == 0)
        return 0;
    const int b = colour & 0xFF;
    const int g = (colour >> 8) & 0xFF;
    const int r = (colour >> 16) & 0xFF;
    std::uint32_t best = 0;
    // One channel off by 99 gives 9801 and can win; off by 100 gives 10000 and fails the strict
    // comparison below.
    int best_distance = 10000;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = entry(i);
        const std::uint32_t rgb = e != nullptr ? convert_pixel(type, e, format_rgbx8888) : 0;
        const int eb = rgb & 0xFF;
        const int eg = (rgb >> 8) & 0xFF;
        const int er = (rgb >> 16) & 0xFF;
        const int d = (eb - b) * (eb - b) + (er - r) * (er - r) + (eg - g) * (eg - g);
        // An exact match ends the search, so the lowest index wins among duplicates, as it does
        // for equal distances.
        if (d == 0)
            return i;
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------------------------
// PelFmt

PelFmt& PelFmt::operator=(const PelFmt& other)
{
    if (&other == this)
        return *this;
    type = other.type;
    // Copy the other palette first: it may be the very palette this object is about to delete.
    Palette* copy = other.palette != nullptr ? new Palette(*other.palette) : nullptr;
    // A borrowed palette belongs to the caller and is only let go of, not deleted.
    if (owned)
        delete palette;
    palette = copy;
    owned = copy != nullptr;
    return *this;
}

PelFmt::~PelFmt()
{
    if (owned)
        delete palette;
}

std::uint32_t PelFmt::convert(std::uint32_t value, int dst_code) const
{
    if (palette != nullptr) {
        const std::uint8_t* e = palette->entry(value);
        return e != nullptr ? convert_pixel(palette->type, e, dst_code) : 0;
    }
    std::uint8_t bytes[4];
    // All four bytes are written low byte first, so a narrower layout reads just the low bytes it
    // needs.
    store_pixel<4>(bytes, value);
    return convert_pixel(type, bytes, dst_code);
}

std::uint32_t PelFmt::from_rgb(const std::uint32_t& colour) const
{
    if (palette != nullptr)
        return palette->nearest(colour);
    std::uint8_t bytes[4];
    store_pixel<4>(bytes, colour);
    // Reading the colour as Rgba8888 carries its alpha into layouts that have one. For Rgb565,
    // 0xFFFF0000 has red 255, which rescales to 31 and gives 0xF800.
    return convert_pixel<Rgba8888>(bytes, type);
}

} // namespace oxlin::g
