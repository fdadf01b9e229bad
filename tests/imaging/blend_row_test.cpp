// The whole-row blends: both forms of each routine against the blend rules on every alpha, weight and channel
// value, at every row length and alignment the vector loops split differently; and the draw and constant-alpha
// operations that run them, on padded rows with clipped rectangles, against the same operations pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "imaging/blend_row_testing.h"
#include "imaging/image_context.h"
#include "tests/imaging/copy_support.h"
#include "tests/imaging/imaging_support.h"

namespace {

using namespace oxlin::g;
using namespace copy_test;
using imaging_test::PaddedImage;

// The rules, written out per channel.
unsigned mixed(unsigned s, unsigned d, unsigned w) { return s * w / 256 + d * (256 - w) / 256; }

std::uint32_t over_8888(std::uint32_t d, std::uint32_t s)
{
    const unsigned a = s >> 24;
    if (a == 255)
        return s;
    std::uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= mixed((s >> shift) & 0xFF, (d >> shift) & 0xFF, a) << shift;
    return out;
}

std::uint32_t over_565(std::uint32_t d, std::uint32_t s)
{
    const unsigned a = s >> 24;
    const unsigned r = detail::rescale_channel((s >> 16) & 0xFF, 8, 5);
    const unsigned g = detail::rescale_channel((s >> 8) & 0xFF, 8, 6);
    const unsigned b = detail::rescale_channel(s & 0xFF, 8, 5);
    if (a == 255)
        return r << 11 | g << 5 | b;
    return mixed(r, d >> 11, a) << 11 | mixed(g, (d >> 5) & 0x3F, a) << 5 | mixed(b, d & 0x1F, a);
}

std::uint32_t mix_8888(std::uint32_t d, std::uint32_t s, unsigned k)
{
    std::uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= mixed((s >> shift) & 0xFF, (d >> shift) & 0xFF, k) << shift;
    return out;
}

namespace rows = oxlin::g::testing;

// A routine in one form; the weight k is the constant mix's and ignored by the draws.
struct RowCase {
    const char* what;
    int dst_bytes;
    std::function<void(std::uint8_t* d, const std::uint8_t* s, int w, unsigned k)> row;
    std::function<std::uint32_t(std::uint32_t d, std::uint32_t s, unsigned k)> rule;
};

std::vector<RowCase> row_cases()
{
    const auto over = [](std::uint32_t d, std::uint32_t s, unsigned) { return over_8888(d, s); };
    const auto over16 = [](std::uint32_t d, std::uint32_t s, unsigned) { return over_565(d, s); };
    return {
        {"over 8888, plain", 4, [](auto d, auto s, int w, unsigned) { rows::over_8888_row_plain(d, s, w); }, over},
        {"over 8888, vector", 4, [](auto d, auto s, int w, unsigned) { rows::over_8888_row_vector(d, s, w); }, over},
        {"over 565, plain", 2, [](auto d, auto s, int w, unsigned) { rows::over_565_row_plain(d, s, w); }, over16},
        {"over 565, vector", 2, [](auto d, auto s, int w, unsigned) { rows::over_565_row_vector(d, s, w); }, over16},
        {"mix 8888, plain", 4, rows::mix_8888_row_plain, mix_8888},
        {"mix 8888, vector", 4, rows::mix_8888_row_vector, mix_8888},
        {"over 8888, avx2", 4, [](auto d, auto s, int w, unsigned) { rows::over_8888_row_avx2(d, s, w); }, over},
        {"mix 8888, avx2", 4, rows::mix_8888_row_avx2, mix_8888},
    };
}

std::uint32_t load(const std::uint8_t* p, int bytes)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, std::size_t(bytes));
    return v;
}

TEST(BlendRow, EveryAlphaAndChannelValueFollowsTheRule)
{
    // The vector forms (the plain ones are the per-pixel rules themselves). Row y carries alpha (and weight)
    // y >> 8 and source channel y & 255 in every colour byte (shuffled so the three differ); its 64 columns the
    // destination channels 4 x + (y & 3), so that each alpha meets every pair of channel values of a quarter of
    // the sources and every destination value. The last 256 rows weigh 256, which only the constant mix takes.
    constexpr int w = 64;
    std::uint32_t src[w], before[w];
    std::uint8_t dst[4 * w];
    for (const RowCase& c : row_cases()) {
        if (std::string_view(c.what).ends_with("plain"))
            continue;
        SCOPED_TRACE(c.what);
        int wrong = 0;
        for (std::uint32_t y = 0; y < 65536 + 256 && wrong < 5; ++y) {
            const std::uint32_t a = y >> 8, v = y & 0xFF;
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t e = 4 * x + (y & 3);
                src[x] = a << 24 | v << 16 | (v ^ 0xA5) << 8 | (255 - v);
                // A 565 destination takes its fields from the same bytes.
                before[x] = c.dst_bytes == 4 ? (e ^ 0x3C) << 24 | e << 16 | (255 - e) << 8 | (e * 7 & 0xFF)
                                             : (e >> 3) << 11 | ((255 - e) >> 2) << 5 | ((e * 7 & 0xFF) >> 3);
                std::memcpy(dst + x * c.dst_bytes, &before[x], std::size_t(c.dst_bytes));
            }
            c.row(dst, reinterpret_cast<const std::uint8_t*>(src), w, a);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t got = load(dst + x * c.dst_bytes, c.dst_bytes);
                const std::uint32_t want = c.rule(before[x], src[x], a);
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << std::hex << "source 0x" << src[x] << " over 0x" << before[x] << " gave 0x" << got
                                  << ", not 0x" << want;
            }
        }
    }
}

TEST(BlendRow, EveryLengthAndAlignmentWritesExactlyItsPixels)
{
    // Lengths around the 4- and 8-pixel steps, both rows off their alignment; the bytes around the row stay.
    std::vector<std::uint8_t> src(4 * 40 + 4);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint8_t>(i * 151 + 7);
    for (const RowCase& c : row_cases())
        for (int offset = 0; offset < 4; ++offset)
            for (int w = 0; w <= 35; ++w) {
                const unsigned k = unsigned(w * 37 % 257); // any weight will do; the draws ignore it
                SCOPED_TRACE(::testing::Message() << c.what << ", width " << w << ", offset " << offset);
                std::vector<std::uint8_t> dst(std::size_t(c.dst_bytes) * 36 + 8);
                for (std::size_t i = 0; i < dst.size(); ++i)
                    dst[i] = static_cast<std::uint8_t>(i * 77 + 3);
                const std::vector<std::uint8_t> before = dst;
                const int at = 2 + offset;
                c.row(dst.data() + at, src.data() + offset, w, k);
                for (int i = 0; i < w; ++i) {
                    const std::uint32_t want = c.rule(load(before.data() + at + i * c.dst_bytes, c.dst_bytes),
                                                      load(src.data() + offset + 4 * i, 4), k);
                    ASSERT_EQ(load(dst.data() + at + i * c.dst_bytes, c.dst_bytes), want) << "pixel " << i;
                }
                for (std::size_t i = 0; i < dst.size(); ++i) {
                    if (i < std::size_t(at) || i >= std::size_t(at + w * c.dst_bytes)) {
                        ASSERT_EQ(dst[i], before[i]) << "byte " << i;
                    }
                }
            }
}

// The operations on padded rows (pitch above the width, rows off their alignment) with a clipped source
// rectangle, against the same operation run on each pixel alone.
TEST(BlendRow, OperationsOnPaddedClippedRowsMatchThemPixelByPixel)
{
    struct Case {
        const char* what;
        int dst_code;
        int src_code;
        int k; // below 0: the draw
        bool keyed;
    };
    const Case cases[] = {
        {"draw 8888 over 8888", format_rgba8888, format_rgba8888, -1, false},
        {"draw 8888 over x888", format_rgbx8888, format_rgba8888, -1, false},
        {"draw 8888 over 565", format_rgb565, format_rgba8888, -1, false},
        {"draw keyed over 565", format_rgb565, format_rgba8888, -1, true},
        {"alpha x888 onto x888", format_rgbx8888, format_rgbx8888, 77, false},
        {"alpha 8888 onto 8888", format_rgba8888, format_rgba8888, 200, false},
        {"alpha 8888 onto 8888 at 255", format_rgba8888, format_rgba8888, 255, false},
        {"alpha x888 onto 8888 at 0", format_rgba8888, format_rgbx8888, 0, false},
        {"alpha 8888 onto x888 keyed", format_rgbx8888, format_rgba8888, 128, true},
    };
    const int sw = 23, sh = 5, dw = 29, dh = 7;
    const Rect clip{3, 1, 3 + 17, 1 + 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaddedImage src(sw, sh, c.src_code, 3);
        PaddedImage dst(dw, dh, c.dst_code, 7);
        std::vector<std::uint32_t> s_values, d_values;
        for (int i = 0; i < sw * sh; ++i) {
            // Alphas 0 and 255 among the others.
            const std::uint32_t n = std::uint32_t(i) * 2654435761u;
            const std::uint32_t a = i % 5 == 0 ? 0u : i % 5 == 1 ? 255u : (n >> 24);
            s_values.push_back((a << 24 | (n & 0xFFFFFF)) & value_mask(c.src_code));
        }
        for (int i = 0; i < dw * dh; ++i)
            d_values.push_back((std::uint32_t(i) * 40503u * 65537u) & value_mask(c.dst_code));
        set_pixels(src.image, s_values);
        set_pixels(dst.image, d_values);
        if (c.keyed)
            src.image.set_color_key(s_values[std::size_t(clip.top * sw + clip.left + 2)]);

        const int x = 5, y = 2;
        if (c.k < 0)
            draw(dst.image, x, y, src.image, &clip);
        else
            alpha_k(dst.image, x, y, src.image, std::uint32_t(c.k), &clip);

        for (int py = 0; py < dh; ++py)
            for (int px = 0; px < dw; ++px) {
                std::uint32_t want = d_values[std::size_t(py * dw + px)];
                const int sx = px - x + clip.left, sy = py - y + clip.top;
                if (px >= x && py >= y && sx < clip.right && sy < clip.bottom) {
                    ImageRow one_src(1, 1, PelFmt(c.src_code));
                    put(one_src, 0, 0, s_values[std::size_t(sy * sw + sx)]);
                    if (c.keyed)
                        one_src.set_color_key(src.image.color_key);
                    ImageRow one_dst(1, 1, PelFmt(c.dst_code));
                    put(one_dst, 0, 0, want);
                    if (c.k < 0)
                        draw(one_dst, 0, 0, one_src);
                    else
                        alpha_k(one_dst, 0, 0, one_src, std::uint32_t(c.k));
                    want = raw(one_dst, 0, 0);
                }
                ASSERT_EQ(raw(dst.image, px, py), want) << "at " << px << ", " << py;
            }
        // The padding of every row is untouched.
        for (int py = 0; py < dh; ++py)
            for (int b = dw * bytes_per_pixel(c.dst_code); b < dst.pitch; ++b)
                ASSERT_EQ(dst.bytes[std::size_t(py * dst.pitch + b)], 0xEE) << "row " << py;
    }
}

} // namespace
