#pragma once
// Resampling of locked pixel buffers of one format into another size: a nearest-neighbour copy and an
// area-averaging filter with four edge treatments (clamped, or wrapping around as a tiling texture does).
//
// Integer arithmetic throughout: positions, steps and fractions in 16.16 fixed point, channel sums in 64 bits, every
// division truncating. Channels are averaged in their own field widths; nothing is widened or converted. A keyed
// resampling leaves key-coloured pixels out of every average and writes the key where nothing else is left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/image.h"
#include "imaging/pixel_format.h"

namespace oxlin::g {

// Filter codes. Any other code makes the resampler write nothing.
enum ResampleFilter : int {
    nearest = 0,
    area_clamp = 1,  // both axes clamped
    area_wrap_x = 2, // horizontal axis wraps, vertical clamped
    area_wrap_y = 3, // horizontal clamped, vertical wraps
    area_wrap = 4,   // both axes wrap
};

// Sides the resampler accepts: a source length times 65536 must fit a signed 32-bit value.
inline constexpr int resample_max_side = 32767;

// ---------------------------------------------------------------------------------------------------------------
// Accumulators: the samples of one destination pixel, each channel summed in 16.16 form.

namespace detail {

template <class Fmt, bool WithAlpha, bool Keyed>
class Collector {
public:
    explicit Collector(std::uint32_t key = 0) : key_(key & Fmt::value_mask) {}

    // A keyed collector's key pixel: equal to the key in every bit except the layout's X bits.
    bool is_void(std::uint32_t p) const
    {
        if constexpr (Keyed)
            return ((p ^ key_) & Fmt::value_mask & ~Fmt::x_mask) == 0;
        else
            return false;
    }

    std::uint32_t key() const { return key_; }

    // The whole pixel.
    void add_pixel(std::uint32_t p)
    {
        if (is_void(p))
            return;
        for (int c = 0; c < channels; ++c)
            sum_[c] += std::int64_t(value(p, c)) << 16;
        ++count_;
    }

    // p0 and p1 at fraction f (0 to 65536) between them. A void pixel passes its whole weight to its partner.
    void add_linear(std::uint32_t p0, std::uint32_t p1, std::int32_t f)
    {
        if constexpr (Keyed) {
            const bool v0 = is_void(p0);
            const bool v1 = is_void(p1);
            if (v0 && v1)
                return;
            if (v0)
                f = 65536;
            else if (v1)
                f = 0;
        }
        for (int c = 0; c < channels; ++c)
            sum_[c] += std::int64_t(value(p0, c)) * (65536 - f) + std::int64_t(value(p1, c)) * f;
        ++count_;
    }

    // p00 top left, p10 top right, p01 bottom left, p11 bottom right at fractions fx, fy. Keyed, each row's void
    // pixel passes its weight to its partner in the row, and a void row passes its weight to the other row.
    void add_bilinear(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11, std::int32_t fx,
                      std::int32_t fy)
    {
        std::int32_t top_fx = fx;
        std::int32_t bottom_fx = fx;
        if constexpr (Keyed) {
            const bool v00 = is_void(p00);
            const bool v10 = is_void(p10);
            const bool v01 = is_void(p01);
            const bool v11 = is_void(p11);
            if (v00 && v10)
                fy = 65536;
            else if (v00)
                top_fx = 65536;
            else if (v10)
                top_fx = 0;
            if (v01 && v11) {
                if (fy == 65536)
                    return;
                fy = 0;
            } else if (v01) {
                bottom_fx = 65536;
            } else if (v11) {
                bottom_fx = 0;
            }
        }
        for (int c = 0; c < channels; ++c) {
            const std::int64_t top =
                std::int64_t(value(p00, c)) * (65536 - top_fx) + std::int64_t(value(p10, c)) * top_fx;
            const std::int64_t bottom =
                std::int64_t(value(p01, c)) * (65536 - bottom_fx) + std::int64_t(value(p11, c)) * bottom_fx;
            sum_[c] += (top * (65536 - fy) + bottom * fy) >> 16;
        }
        ++count_;
    }

    // The mean pixel (every division truncating), the key when a keyed collector has no sample; then starts over.
    // The X bits of a mean pixel are 0.
    std::uint32_t average()
    {
        if (count_ == 0)
            return Keyed ? key_ : 0u;
        std::uint32_t p = 0;
        for (int c = 0; c < channels; ++c) {
            const std::uint32_t v = static_cast<std::uint32_t>((sum_[c] / count_) >> 16) & ((1u << bits[c]) - 1);
            p |= v << shifts[c];
            sum_[c] = 0;
        }
        count_ = 0;
        return p;
    }

    std::int32_t count() const { return count_; }

private:
    static constexpr int channels = WithAlpha ? 4 : 3;
    static constexpr int bits[4] = {Fmt::r_bits, Fmt::g_bits, Fmt::b_bits, Fmt::a_bits};
    static constexpr int shifts[4] = {Fmt::r_shift, Fmt::g_shift, Fmt::b_shift, Fmt::a_shift};

    static std::uint32_t value(std::uint32_t p, int c) { return (p >> shifts[c]) & ((1u << bits[c]) - 1); }

    std::int64_t sum_[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    std::int32_t count_ = 0;
    std::uint32_t key_;
};

} // namespace detail

// Colour channels; the alpha channel too; keyed forms of both.
template <class Fmt>
using RGBCollector = detail::Collector<Fmt, false, false>;
template <class Fmt>
using RGBACollector = detail::Collector<Fmt, true, false>;
template <class Fmt>
using RGBCollectorVoid = detail::Collector<Fmt, false, true>;
template <class Fmt>
using RGBACollectorVoid = detail::Collector<Fmt, true, true>;

// ---------------------------------------------------------------------------------------------------------------
// The resampling loops. Sizes lie in 1 to resample_max_side and the buffers cover their sizes and pitches.

// Nearest neighbour: destination (j, i) takes the source pixel at the centre of its footprint, bytes unchanged.
template <int Bytes>
void copy_nearest(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                  int src_pitch, int src_width, int src_height)
{
    const std::int32_t step_x = (src_width * 65536) / dst_width;
    const std::int32_t step_y = (src_height * 65536) / dst_height;
    // The source column of each destination column is the same on every row, and a destination row whose source
    // row is the one before's is a copy of the row before (the source is never the destination's own buffer).
    std::vector<std::int32_t> columns(static_cast<std::size_t>(dst_width));
    std::int64_t position = step_x / 2;
    for (int j = 0; j < dst_width; ++j, position += step_x)
        columns[std::size_t(j)] = static_cast<std::int32_t>(position >> 16);
    const std::int32_t* const column = columns.data();
    const std::size_t row_bytes = std::size_t(dst_width) * Bytes;
    const std::uint8_t* previous = nullptr;
    for (int i = 0; i < dst_height; ++i, dst += dst_pitch) {
        const std::int64_t sy = (std::int64_t(i) * step_y + step_y / 2) >> 16;
        const std::uint8_t* row = src + std::ptrdiff_t(sy) * src_pitch;
        if (row == previous) {
            std::memcpy(dst, dst - dst_pitch, row_bytes);
            continue;
        }
        previous = row;
        if constexpr (Bytes == 2 || Bytes == 4) {
            // Whole pixels, four loads before their four stores.
            int j = 0;
            for (; j + 4 <= dst_width; j += 4) {
                const std::uint32_t p0 = load_pixel<Bytes>(row + std::ptrdiff_t(column[j]) * Bytes);
                const std::uint32_t p1 = load_pixel<Bytes>(row + std::ptrdiff_t(column[j + 1]) * Bytes);
                const std::uint32_t p2 = load_pixel<Bytes>(row + std::ptrdiff_t(column[j + 2]) * Bytes);
                const std::uint32_t p3 = load_pixel<Bytes>(row + std::ptrdiff_t(column[j + 3]) * Bytes);
                store_pixel<Bytes>(dst + std::ptrdiff_t(j) * Bytes, p0);
                store_pixel<Bytes>(dst + std::ptrdiff_t(j + 1) * Bytes, p1);
                store_pixel<Bytes>(dst + std::ptrdiff_t(j + 2) * Bytes, p2);
                store_pixel<Bytes>(dst + std::ptrdiff_t(j + 3) * Bytes, p3);
            }
            for (; j < dst_width; ++j)
                store_pixel<Bytes>(dst + std::ptrdiff_t(j) * Bytes,
                                   load_pixel<Bytes>(row + std::ptrdiff_t(column[j]) * Bytes));
        } else {
            for (int j = 0; j < dst_width; ++j)
                std::memcpy(dst + std::ptrdiff_t(j) * Bytes, row + std::ptrdiff_t(column[j]) * Bytes, Bytes);
        }
    }
}

namespace detail {

// Boundary k of `count` equal spans over `extent` source pixels, in 16.16.
inline std::int64_t span_boundary(int k, int extent, int count)
{
    return static_cast<std::int64_t>(std::uint64_t(k) * std::uint64_t(extent) * 65536u / std::uint64_t(count));
}

// The interpolation neighbour after index i, or -1 when a clamped axis has none.
template <bool Wrap>
inline int next_index(int i, int length)
{
    const int n = i + 1;
    if (n < length)
        return n;
    return Wrap ? n - length : -1;
}

// Box means of an unkeyed reduction by whole ratios: each source side is exactly kx (ky) times the destination's,
// so every box is kx x ky whole pixels and a channel's mean is its sum divided by that count, the same truncated
// quotient the collector's 16.16 sums give. KX and KY fix the box at compile time when not 0.
template <class Fmt, int KX, int KY>
void box_means(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src, int src_pitch,
               int kx, int ky)
{
    constexpr int bytes = Fmt::bytes;
    if constexpr (KX != 0)
        kx = KX;
    if constexpr (KY != 0)
        ky = KY;
    const std::uint64_t count = std::uint64_t(kx) * std::uint64_t(ky);
    for (int i = 0; i < dst_height; ++i, dst += dst_pitch) {
        const std::uint8_t* box_row = src + std::ptrdiff_t(i) * ky * src_pitch;
        for (int j = 0; j < dst_width; ++j) {
            const std::uint8_t* box = box_row + std::ptrdiff_t(j) * kx * bytes;
            std::uint64_t r = 0, g = 0, b = 0, a = 0;
            for (int y = 0; y < ky; ++y)
                for (int x = 0; x < kx; ++x) {
                    const std::uint32_t p = load_pixel<bytes>(box + std::ptrdiff_t(y) * src_pitch + x * bytes);
                    r += field<Fmt::r_bits, Fmt::r_shift>(p);
                    g += field<Fmt::g_bits, Fmt::g_shift>(p);
                    b += field<Fmt::b_bits, Fmt::b_shift>(p);
                    if constexpr (Fmt::a_bits != 0)
                        a += field<Fmt::a_bits, Fmt::a_shift>(p);
                }
            std::uint32_t mean = std::uint32_t(r / count) << Fmt::r_shift | std::uint32_t(g / count) << Fmt::g_shift |
                                 std::uint32_t(b / count) << Fmt::b_shift;
            if constexpr (Fmt::a_bits != 0)
                mean |= std::uint32_t(a / count) << Fmt::a_shift;
            store_pixel<bytes>(dst + std::ptrdiff_t(j) * bytes, mean);
        }
    }
}

} // namespace detail

namespace detail {

// Which pixels a destination pixel of the general (not whole-ratio) area filter averages, along one axis: the
// interpolated pair `a` and `b` at fraction f (b is -1 where a clamped axis has no neighbour), then the whole
// pixels `first` to `last`. The same for every row (or column) of the destination.
struct AreaSpan {
    int a, b;
    std::int32_t f;
    int first, last;
};

template <bool Wrap>
AreaSpan area_span(int k, int extent, int count, int length)
{
    const std::int64_t p0 = span_boundary(k, extent, count);
    const std::int64_t p1 = span_boundary(k + 1, extent, count);
    const int a = static_cast<int>(p0 >> 16);
    return AreaSpan{a, next_index<Wrap>(a, length), static_cast<std::int32_t>(p0 & 0xFFFF),
                    static_cast<int>((p0 + 65536) >> 16), static_cast<int>((p1 - 1) >> 16)};
}

// On a clamped axis that does not shrink, the spans cover one pixel less than the source, so that the last
// interpolation neighbour is the last pixel.
template <bool Wrap>
int area_extent(int length, std::int32_t step)
{
    return !Wrap && step <= 65536 ? length - 1 : length;
}

// The general area filter through the collector, one destination pixel at a time: the keyed form, whose void
// pixels change the weights pixel by pixel.
template <int Filter, class Fmt, bool Keyed>
void area_by_collector(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                       int src_pitch, int src_width, int src_height, std::uint32_t key)
{
    constexpr bool wrap_x = Filter == area_wrap_x || Filter == area_wrap;
    constexpr bool wrap_y = Filter == area_wrap_y || Filter == area_wrap;
    constexpr int bytes = Fmt::bytes;
    Collector<Fmt, Fmt::a_bits != 0, Keyed> collector(key);
    // A neighbour a clamped side of one pixel lacks has no weight: the key stands in for it when keyed, so that it
    // counts as void, and 0 otherwise.
    const std::uint32_t missing = Keyed ? collector.key() : 0u;
    auto pixel = [&](int x, int y) -> std::uint32_t {
        if (x < 0 || y < 0)
            return missing;
        return load_pixel<bytes>(src + std::ptrdiff_t(y) * src_pitch + std::ptrdiff_t(x) * bytes);
    };
    const int extent_x = area_extent<wrap_x>(src_width, (src_width * 65536) / dst_width);
    const int extent_y = area_extent<wrap_y>(src_height, (src_height * 65536) / dst_height);
    for (int i = 0; i < dst_height; ++i, dst += dst_pitch) {
        const AreaSpan rows = area_span<wrap_y>(i, extent_y, dst_height, src_height);
        std::uint8_t* d = dst;
        for (int j = 0; j < dst_width; ++j, d += bytes) {
            const AreaSpan cols = area_span<wrap_x>(j, extent_x, dst_width, src_width);
            collector.add_bilinear(pixel(cols.a, rows.a), pixel(cols.b, rows.a), pixel(cols.a, rows.b),
                                   pixel(cols.b, rows.b), cols.f, rows.f);
            for (int c = cols.first; c <= cols.last; ++c)
                collector.add_linear(pixel(c, rows.a), pixel(c, rows.b), rows.f);
            for (int r = rows.first; r <= rows.last; ++r) {
                collector.add_linear(pixel(cols.a, r), pixel(cols.b, r), cols.f);
                for (int c = cols.first; c <= cols.last; ++c)
                    collector.add_pixel(pixel(c, r));
            }
            store_pixel<bytes>(d, collector.average());
        }
    }
}

// floor(sum / count) for sums below 2^53 and counts below 2048 as one multiply: (sum x m) >> 64 with
// m = floor((2^64 - 1) / count) + 1, that is floor(2^64 / count) + 1, or 2^64 / count exactly for a power of two.
// Writing m count = 2^64 + e (0 <= e <= count), the estimate exceeds sum / count by sum e / (count 2^64), which stays
// below the distance 1 / count to the next whole quotient while sum count < 2^64. Other sums and counts divide.
class AreaDivider {
public:
    static constexpr std::int64_t max_count = 2047;
    static constexpr std::int64_t max_sum = (std::int64_t(1) << 53) - 1;

    explicit AreaDivider(std::int64_t count)
        : count_(count), m_(count >= 2 && count <= max_count ? ~std::uint64_t(0) / std::uint64_t(count) + 1 : 0)
    {
    }

    std::int64_t quotient(std::int64_t sum) const
    {
        if (m_ != 0 && sum >= 0 && sum <= max_sum)
            return static_cast<std::int64_t>((static_cast<unsigned __int128>(sum) * m_) >> 64);
        return count_ == 1 ? sum : sum / count_;
    }

private:
    std::int64_t count_;
    std::uint64_t m_;
};

// The general area filter without a key, by axes: every weight is fixed by the spans, so each destination row
// first sums its source rows per source column, then each pixel combines the column sums of its span. The sum is
// the collector's, term for term: with T(x) = v(x, ya) (65536 - fy) + v(x, yb) fy and W(x) the sum of v(x, r) over
// the whole rows r, the collector adds
//   the interpolated corner  ((65536 - fx) T(xa) + fx T(xb)) >> 16
//   the interpolated row     T(c) for every whole column c
//   the interpolated column  (65536 - fx) W(xa) + fx W(xb)
//   the whole pixels         W(c) << 16 for every whole column c
// which is ((65536 - fx) U(xa) + fx U(xb)) >> 16 plus the U(c), with U(x) = T(x) + (W(x) << 16): a multiple of
// 65536 passes through the shift whole. The count is (1 + whole columns) (1 + whole rows). A missing neighbour
// (index -1) reads as 0.
template <int Filter, class Fmt>
void area_by_axes(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                  int src_pitch, int src_width, int src_height)
{
    constexpr bool wrap_x = Filter == area_wrap_x || Filter == area_wrap;
    constexpr bool wrap_y = Filter == area_wrap_y || Filter == area_wrap;
    constexpr int bytes = Fmt::bytes;
    constexpr int channels = Fmt::a_bits != 0 ? 4 : 3;
    static constexpr int bits[4] = {Fmt::r_bits, Fmt::g_bits, Fmt::b_bits, Fmt::a_bits};
    static constexpr int shifts[4] = {Fmt::r_shift, Fmt::g_shift, Fmt::b_shift, Fmt::a_shift};

    const int extent_x = area_extent<wrap_x>(src_width, (src_width * 65536) / dst_width);
    const int extent_y = area_extent<wrap_y>(src_height, (src_height * 65536) / dst_height);
    std::vector<AreaSpan> columns(static_cast<std::size_t>(dst_width));
    for (int j = 0; j < dst_width; ++j)
        columns[std::size_t(j)] = area_span<wrap_x>(j, extent_x, dst_width, src_width);

    // Slot x + 1 holds U of source column x per channel; slot 0 stands for the missing column -1 and stays 0.
    std::vector<std::int64_t> u_sums((std::size_t(src_width) + 1) * channels, 0);
    std::int64_t* const u = u_sums.data();
    auto row_at = [&](int y) { return src + std::ptrdiff_t(y) * src_pitch; };
    auto value = [](std::uint32_t p, int c) -> std::int64_t { return (p >> shifts[c]) & ((1u << bits[c]) - 1); };

    for (int i = 0; i < dst_height; ++i, dst += dst_pitch) {
        const AreaSpan rows = area_span<wrap_y>(i, extent_y, dst_height, src_height);
        const std::int64_t fy = rows.f;
        const std::uint8_t* ra = row_at(rows.a);
        const std::uint8_t* rb = rows.b >= 0 ? row_at(rows.b) : nullptr;
        for (int x = 0; x < src_width; ++x) {
            const std::uint32_t pa = load_pixel<bytes>(ra + std::ptrdiff_t(x) * bytes);
            const std::uint32_t pb = rb != nullptr ? load_pixel<bytes>(rb + std::ptrdiff_t(x) * bytes) : 0u;
            std::int64_t* ux = u + (std::size_t(x) + 1) * channels;
            for (int c = 0; c < channels; ++c)
                ux[c] = value(pa, c) * (65536 - fy) + value(pb, c) * fy;
        }
        for (int r = rows.first; r <= rows.last; ++r) {
            const std::uint8_t* row = row_at(r);
            for (int x = 0; x < src_width; ++x) {
                const std::uint32_t p = load_pixel<bytes>(row + std::ptrdiff_t(x) * bytes);
                std::int64_t* ux = u + (std::size_t(x) + 1) * channels;
                for (int c = 0; c < channels; ++c)
                    ux[c] += value(p, c) << 16;
            }
        }
        const std::int64_t row_factor = 1 + std::max(rows.last - rows.first + 1, 0);
        // The counts of a row take a few values, one per number of whole columns: their dividers are kept.
        std::int64_t divider_columns = -1;
        AreaDivider divider(1);

        std::uint8_t* d = dst;
        for (int j = 0; j < dst_width; ++j, d += bytes) {
            const AreaSpan& col = columns[std::size_t(j)];
            const std::int64_t fx = col.f;
            const std::int64_t* ua = u + (std::size_t(col.a) + 1) * channels;
            const std::int64_t* ub = u + (std::size_t(col.b + 1)) * channels;
            const std::int64_t whole_columns = std::max(col.last - col.first + 1, 0);
            if (whole_columns != divider_columns) {
                divider = AreaDivider(row_factor * (1 + whole_columns));
                divider_columns = whole_columns;
            }
            std::int64_t sum[4] = {0, 0, 0, 0};
            for (int k = col.first; k <= col.last; ++k)
                for (int c = 0; c < channels; ++c)
                    sum[c] += u[(std::size_t(k) + 1) * channels + c];
            std::uint32_t mean = 0;
            for (int c = 0; c < channels; ++c) {
                sum[c] += ((65536 - fx) * ua[c] + fx * ub[c]) >> 16;
                mean |= (static_cast<std::uint32_t>(divider.quotient(sum[c]) >> 16) & ((1u << bits[c]) - 1))
                        << shifts[c];
            }
            store_pixel<bytes>(d, mean);
        }
    }
}

} // namespace detail

// Area average of one filter, format and key mode.
template <int Filter, class Fmt, bool Keyed>
void resample_area(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                   int src_pitch, int src_width, int src_height, std::uint32_t key)
{
    constexpr int bytes = Fmt::bytes;
    detail::Collector<Fmt, Fmt::a_bits != 0, Keyed> collector(key);
    auto pixel = [&](int x, int y) -> std::uint32_t {
        return load_pixel<bytes>(src + std::ptrdiff_t(y) * src_pitch + std::ptrdiff_t(x) * bytes);
    };

    const std::int32_t step_x = (src_width * 65536) / dst_width;
    const std::int32_t step_y = (src_height * 65536) / dst_height;

    if ((step_x & 0xFFFF) == 0 && (step_y & 0xFFFF) == 0 && src_width >= 2 && src_height >= 2) {
        if constexpr (!Keyed) {
            // Without a key every box holds all its pixels; the common 2:1 reduction gets its own loop.
            const int kx = step_x >> 16;
            const int ky = step_y >> 16;
            if (kx == 2 && ky == 2)
                detail::box_means<Fmt, 2, 2>(dst, dst_pitch, dst_width, dst_height, src, src_pitch, kx, ky);
            else
                detail::box_means<Fmt, 0, 0>(dst, dst_pitch, dst_width, dst_height, src, src_pitch, kx, ky);
            return;
        }
        // Whole ratio: box means of whole source pixels.
        for (int i = 0; i < dst_height; ++i, dst += dst_pitch) {
            const int y_begin = static_cast<int>(detail::span_boundary(i, src_height, dst_height) >> 16);
            const int y_end = static_cast<int>(detail::span_boundary(i + 1, src_height, dst_height) >> 16);
            std::uint8_t* d = dst;
            for (int j = 0; j < dst_width; ++j, d += bytes) {
                const int x_begin = static_cast<int>(detail::span_boundary(j, src_width, dst_width) >> 16);
                const int x_end = static_cast<int>(detail::span_boundary(j + 1, src_width, dst_width) >> 16);
                for (int y = y_begin; y < y_end; ++y)
                    for (int x = x_begin; x < x_end; ++x)
                        collector.add_pixel(pixel(x, y));
                store_pixel<bytes>(d, collector.average());
            }
        }
        return;
    }

    if constexpr (Keyed)
        detail::area_by_collector<Filter, Fmt, true>(dst, dst_pitch, dst_width, dst_height, src, src_pitch, src_width,
                                                     src_height, key);
    else
        detail::area_by_axes<Filter, Fmt>(dst, dst_pitch, dst_width, dst_height, src, src_pitch, src_width, src_height);
}

// Resamples the source lock into the destination lock at dst_width x dst_height, both in `format` (whose type code
// picks the routine; P8 is always copied by nearest neighbour), the source `source.width` x `source.height`. The
// keyed form leaves pixels equal to `key` (the source's native colour key) out of the averages. Throws
// oxlin::Exception for a side outside 1 to resample_max_side; writes nothing for an unknown filter or format code.
void resample_keyed(int dst_width, int dst_height, int filter, const Image::Lock& dst, const Image::Lock& src,
                    std::uint32_t key, const PelFmt& format, const Image& source);
void resample_plain(int dst_width, int dst_height, int filter, const Image::Lock& dst, const Image::Lock& src,
                    std::uint32_t key, const PelFmt& format, const Image& source);

} // namespace oxlin::g
