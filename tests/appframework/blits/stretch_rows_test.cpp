// The nearest stretch's whole-row blend in each of its forms against the per-pixel rule, and the stretch itself
// on rows wide enough for the vector loops, clipped and offset, against a stretch worked out pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appframework/blits/blit_rows.h"
#include "appframework/blits/blit_rows_testing.h"
#include "tests/appframework/blits/blit_support.h"

namespace {

using namespace blit_test;

// The rule per channel: (d + 255 p) >> 8 at alpha 255.
std::uint32_t opaque_over(std::uint32_t d, std::uint32_t p)
{
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((d >> shift) & 0xFF) + 255 * ((p >> shift) & 0xFF)) >> 8) << shift;
    return out;
}

struct Form {
    const char* what;
    void (*row)(std::uint32_t*, const std::uint32_t*, int);
};

const Form forms[] = {
    {"plain", Kite::testing::stretch_opaque_row_plain},
    {"sse2", Kite::testing::stretch_opaque_row_sse2},
    {"chosen", Kite::testing::stretch_opaque_row_vector},
};

TEST(StretchRows, EveryChannelPairFollowsTheRule)
{
    // Row v: source channel v in each byte (shuffled so the three differ), destination channel x in column x.
    std::vector<std::uint32_t> src(256), dst(256);
    for (const Form& f : forms)
        for (std::uint32_t v = 0; v < 256; ++v) {
            for (std::uint32_t x = 0; x < 256; ++x) {
                src[x] = 0xFF000000u | v << 16 | (v ^ 0x5A) << 8 | (255 - v);
                dst[x] = (x * 37 & 0xFF) << 24 | x << 16 | (255 - x) << 8 | (x ^ 0xC3);
            }
            const std::vector<std::uint32_t> before = dst;
            f.row(dst.data(), src.data(), 256);
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(dst[x], opaque_over(before[x], src[x])) << f.what << ", source " << v << ", column " << x;
        }
}

TEST(StretchRows, EveryLengthAndAlignmentWritesExactlyItsPixels)
{
    std::vector<std::uint32_t> src(48);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    for (const Form& f : forms)
        for (int offset = 0; offset < 3; ++offset)
            for (int w = 0; w <= 40; ++w) {
                std::vector<std::uint32_t> dst(48);
                for (std::size_t i = 0; i < dst.size(); ++i)
                    dst[i] = std::uint32_t(i * 40503u * 65537u);
                const std::vector<std::uint32_t> before = dst;
                f.row(dst.data() + 1 + offset, src.data() + offset, w);
                for (int i = 0; i < int(dst.size()); ++i) {
                    const int j = i - 1 - offset;
                    const std::uint32_t want = j >= 0 && j < w ? opaque_over(before[i], src[offset + j]) : before[i];
                    ASSERT_EQ(dst[i], want) << f.what << ", width " << w << ", offset " << offset << ", pixel " << i;
                }
            }
}

// Rows of columns that repeat by eight, gathered eight at a time, against the source pixel of each column; the
// source rows end where the last column needs them to, so that the last eights are taken one by one.
TEST(StretchRows, RepeatingColumnsGatherTheirSourcePixels)
{
    const struct {
        int source, dest; // source columns over destination columns, every eight
        bool repeats;
    } ratios[] = {{5, 8, true}, {1, 8, true}, {4, 8, true}, {7, 8, true}, {8, 8, true}, {3, 5, false}};
    for (const auto& ratio : ratios)
        for (int start : {0, 3})
            for (int w : {16, 17, 40, 64, 71}) {
                std::vector<int> column(static_cast<std::size_t>(w));
                for (int j = 0; j < w; ++j)
                    column[j] = start + j * ratio.source / ratio.dest;
                const int source_width = column[w - 1] + 1;
                std::vector<std::uint32_t> source(static_cast<std::size_t>(source_width));
                for (int i = 0; i < source_width; ++i)
                    source[i] = std::uint32_t(i + 1) * 2654435761u;
                SCOPED_TRACE(std::to_string(ratio.source) + ":" + std::to_string(ratio.dest) + " from " +
                             std::to_string(start) + ", width " + std::to_string(w));
                ASSERT_EQ(Kite::blit::columns_repeat_by_eight(column.data(), w), ratio.repeats && w >= 16);
                if (!ratio.repeats)
                    continue;
                for (auto gather :
                     {Kite::testing::gather_repeating_row_plain, Kite::testing::gather_repeating_row_vector}) {
                    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) + 1, 0xDEADBEEFu);
                    gather(out.data(), source.data(), source_width, column.data(), w);
                    for (int j = 0; j < w; ++j)
                        ASSERT_EQ(out[j], source[column[j]]) << "column " << j;
                    EXPECT_EQ(out[w], 0xDEADBEEFu) << "written past the row";
                }
            }
}

// Wide stretches, opaque and translucent, clipped and placed off the origin, against the nearest source pixel of
// each destination pixel blended by the rules.
TEST(StretchRows, WideStretchesMatchTheNearestPixelRule)
{
    struct Case {
        const char* what;
        bool opaque;
        Rect dest, source, clip;
    };
    const Case cases[] = {
        {"upscale 5:8", true, Rect(0, 0, 64, 16), Rect(0, 0, 40, 10), Rect(0, 0, 70, 20)},
        {"upscale, odd sizes, clipped", true, Rect(3, 2, 61, 13), Rect(1, 1, 37, 9), Rect(5, 3, 50, 9)},
        {"downscale", true, Rect(1, 0, 29, 7), Rect(0, 0, 45, 11), Rect(0, 0, 70, 20)},
        {"translucent", false, Rect(2, 1, 45, 9), Rect(0, 0, 33, 7), Rect(0, 0, 70, 20)},
    };
    const int sw = 45, sh = 11, dw = 70, dh = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> sp(std::size_t(sw) * sh), dp(std::size_t(dw) * dh);
        for (std::size_t i = 0; i < sp.size(); ++i) {
            const std::uint32_t n = std::uint32_t(i) * 2654435761u;
            // Translucent pictures carry every kind of alpha: 0, 255 and between.
            const std::uint32_t a = c.opaque ? 255u : i % 3 == 0 ? 0u : i % 3 == 1 ? 255u : (n >> 24);
            sp[i] = a << 24 | (n & 0xFFFFFF);
        }
        for (std::size_t i = 0; i < dp.size(); ++i)
            dp[i] = 0xFF000000u | std::uint32_t(i * 40503u * 65537u >> 8);
        auto src = from_pixels(sw, sh, sp);
        auto dst = from_pixels(dw, dh, dp);
        dst->StretchBlt(src.get(), c.dest, c.source, c.clip, Color::White, 0, true);

        // The expected picture: a one-pixel stretch per destination pixel, each from its nearest source pixel
        // (stepped through the clipped part as the stretch steps, so that no rounding differs).
        const Rect in = c.dest.Intersection(c.clip).Intersection(Rect(0, 0, dw, dh));
        const double rx = double(c.source.width) / c.dest.width, ry = double(c.source.height) / c.dest.height;
        const double step_x = (c.source.width + rx * (double(in.width) - c.dest.width)) / in.width;
        const double step_y = (c.source.height + ry * (double(in.height) - c.dest.height)) / in.height;
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                std::uint32_t want = dp[std::size_t(y) * dw + x];
                if (x >= in.x && x < in.x + in.width && y >= in.y && y < in.y + in.height) {
                    const int tx = int(c.source.x + rx * (in.x - c.dest.x) + (x - in.x) * step_x);
                    const int ty = int(c.source.y + ry * (in.y - c.dest.y) + (y - in.y) * step_y);
                    auto one = from_pixels(1, 1, {want});
                    auto pixel = from_pixels(1, 1, {sp[std::size_t(ty) * sw + tx]});
                    one->StretchBlt(pixel.get(), Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Color::White, 0,
                                    true);
                    want = at(*one, 0, 0);
                }
                ASSERT_EQ(at(*dst, x, y), want) << "at " << x << ", " << y;
            }
    }
}

} // namespace
