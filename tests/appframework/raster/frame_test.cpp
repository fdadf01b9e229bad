#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "appframework/raster/raster_frame.h"
#include "tests/appframework/raster/raster_support.h"

using Kite::RasterVertex;
using raster_test::Frame;
using raster_test::fx;

namespace {

// Counts the visits of every pixel and remembers the first interpolated value (the a field) it saw.
struct CountingSpan {
    using Pixel = std::uint32_t;
    static constexpr int first = 2;
    static constexpr int count = 1;
    std::vector<std::int32_t>* seen;
    const std::uint32_t* base;
    void operator()(Pixel* p, const std::int32_t* value) const
    {
        ++*p;
        (*seen)[static_cast<std::size_t>(p - base)] = value[0];
    }
};

struct Coverage {
    Frame<std::uint32_t> frame;
    std::vector<std::int32_t> values;
    Coverage(int w, int h) : frame(w, h), values(static_cast<std::size_t>(w) * h, -1) {}

    void draw(double x0, double y0, double x1, double y1, double x2, double y2, std::int32_t a0 = 0,
              std::int32_t a1 = 0, std::int32_t a2 = 0, const Kite::RasterClip* clip = nullptr)
    {
        const RasterVertex v[3] = {RasterVertex{fx(x0), fx(y0), a0}, RasterVertex{fx(x1), fx(y1), a1},
                                   RasterVertex{fx(x2), fx(y2), a2}};
        draw(v, clip);
    }
    void draw(const RasterVertex* v, const Kite::RasterClip* clip = nullptr)
    {
        const CountingSpan span{&values, frame.pixels.data()};
        Kite::raster_detail::scan_triangle(v, frame.pixels.data(), frame.pitch(), clip, span);
    }
    int total() const
    {
        int n = 0;
        for (std::uint32_t c : frame.pixels)
            n += static_cast<int>(c);
        return n;
    }
    std::vector<int> rows_filled() const
    {
        std::vector<int> rows;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (frame.pixels[static_cast<std::size_t>(y) * frame.width + x] != 0) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
    std::vector<int> columns_in_row(int y) const
    {
        std::vector<int> cols;
        for (int x = 0; x < frame.width; ++x)
            if (frame.pixels[static_cast<std::size_t>(y) * frame.width + x] != 0)
                cols.push_back(x);
        return cols;
    }
};

TEST(ScanFrame, ScanLinesAreCoveredFromTopInclusiveToBottomExclusive)
{
    struct Case {
        double top, bottom;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {5.1, 5.9, {}},
        {5.0, 6.0, {5}},
        {5.0, 5.0001, {5}},
        {4.5, 8.5, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        Coverage cov(16, 16);
        cov.draw(1, c.top, 12, c.top, 2, c.bottom);
        EXPECT_EQ(cov.rows_filled(), c.rows) << c.top << " " << c.bottom;
    }
    // A middle vertex inside the same row interval changes nothing.
    Coverage cov(16, 16);
    cov.draw(1, 5.1, 12, 5.5, 2, 5.9);
    EXPECT_EQ(cov.total(), 0);
}

TEST(ScanFrame, SpansFillFromTheLeftEdgeInclusiveToTheRightEdgeExclusive)
{
    struct Case {
        double left, right;
        std::vector<int> columns;
    };
    const Case cases[] = {{3.0, 7.0, {3, 4, 5, 6}}, {3.2, 7.0, {4, 5, 6}}, {3.2, 3.9, {}}, {2.5, 4.5, {3, 4}}};
    for (const Case& c : cases) {
        // Flat-topped: the span on row 5 runs exactly from left to right.
        Coverage cov(16, 16);
        cov.draw(c.left, 5, c.right, 5, c.left, 6);
        EXPECT_EQ(cov.columns_in_row(5), c.columns) << c.left << " " << c.right;
        EXPECT_EQ(cov.rows_filled().size(), c.columns.empty() ? 0u : 1u);
    }
}

TEST(ScanFrame, SharedVerticalEdgeBelongsToTheTriangleOnItsRight)
{
    Coverage left(20, 12), right(20, 12);
    left.draw(4, 0, 10, 0, 10, 10);
    right.draw(10, 0, 16, 0, 10, 10);
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(left.frame.at(10, y), 0u) << y;
        EXPECT_EQ(right.frame.at(10, y), 1u) << y;
    }
}

TEST(ScanFrame, FlatTopFlatBottomAndDegenerateTriangles)
{
    Coverage flat_top(10, 10);
    flat_top.draw(0, 0, 8, 0, 0, 8); // rows 0..7, row y holds 8 - y pixels
    EXPECT_EQ(flat_top.total(), 36);
    Coverage flat_bottom(10, 10);
    flat_bottom.draw(0, 0, 0, 8, 8, 8); // row y holds y pixels
    EXPECT_EQ(flat_bottom.total(), 28);
    Coverage degenerate(10, 10);
    degenerate.draw(1, 3, 8, 3, 5, 3); // one y
    degenerate.draw(4, 1, 4, 8, 4, 5); // one x
    degenerate.draw(1, 1, 5, 5, 9, 9); // collinear
    EXPECT_EQ(degenerate.total(), 0);
}

TEST(ScanFrame, OfTwoTopRecordsAtOneHeightTheFirstStartsTheLongEdge)
{
    // (0, 0) and (8, 0) share the top. Taken in this order, the long edge runs from (0, 0) to (0, 8), where a is
    // 0 all along, and the span gradient 1 / 8 in 16.16 truncates to 0: every pixel sees 0. Had (8, 0) started
    // the long edge, its a of 1/65536 would step down by one unit per row and the rows would differ.
    Coverage cov(10, 10);
    cov.draw(0, 0, 8, 0, 0, 8, 0, 1, 0);
    EXPECT_EQ(cov.total(), 36);
    for (std::size_t i = 0; i < cov.values.size(); ++i)
        if (cov.frame.pixels[i] != 0) {
            EXPECT_EQ(cov.values[i], 0) << i;
        }
}

TEST(ScanFrame, InterpolantsStayExactWhereTheyAreConstantAndFollowLinearValues)
{
    Coverage flat(16, 16);
    flat.draw(0.3, 0.2, 15.1, 3.7, 4.4, 14.9, 0x123456, 0x123456, 0x123456);
    int seen = 0;
    for (std::size_t i = 0; i < flat.values.size(); ++i)
        if (flat.frame.pixels[i] != 0) {
            ++seen;
            EXPECT_EQ(flat.values[i], 0x123456);
        }
    EXPECT_GT(seen, 50);

    // a = x in 16.16: every pixel sees its own column, to within the truncation of the gradients.
    Coverage ramp(16, 16);
    ramp.draw(0, 0, 15, 2, 1, 15, fx(0), fx(15), fx(1));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (ramp.frame.at(x, y) != 0) {
                EXPECT_NEAR(ramp.values[static_cast<std::size_t>(y) * 16 + x], x << 16, 32) << x << "," << y;
            }
}

TEST(ScanFrame, RandomTriangulatedGridCoversEveryPixelExactlyOnce)
{
    std::mt19937 rng(1234);
    const int cells = 12, cell = 5, size = cells * cell;
    // Grid points in 16.16; the outer ones stay on the square's edges, the inner ones are jittered.
    std::vector<std::int32_t> gx, gy;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            double x = i * cell, y = j * cell;
            if (i > 0 && i < cells)
                x += (static_cast<double>(rng() % 2001) - 1000.0) / 1000.0 * 2.0;
            if (j > 0 && j < cells)
                y += (static_cast<double>(rng() % 2001) - 1000.0) / 1000.0 * 2.0;
            gx.push_back(static_cast<std::int32_t>(static_cast<float>(x) * 65536.0f));
            gy.push_back(static_cast<std::int32_t>(static_cast<float>(y) * 65536.0f));
        }
    auto vertex = [&](int i, int j) {
        const std::size_t k = static_cast<std::size_t>(j) * (cells + 1) + static_cast<std::size_t>(i);
        return RasterVertex{gx[k], gy[k]};
    };
    Coverage cov(size, size);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const RasterVertex a = vertex(i, j), b = vertex(i + 1, j);
            const RasterVertex c = vertex(i, j + 1), d = vertex(i + 1, j + 1);
            if (rng() % 2 == 0) {
                const RasterVertex t1[3] = {a, b, d}, t2[3] = {a, d, c};
                cov.draw(t1);
                cov.draw(t2);
            } else {
                const RasterVertex t1[3] = {a, b, c}, t2[3] = {b, d, c};
                cov.draw(t1);
                cov.draw(t2);
            }
        }
    int wrong = 0;
    for (std::uint32_t c : cov.frame.pixels)
        if (c != 1)
            ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST(ScanFrame, UnrepresentableSlopesNeverLeaveTheClip)
{
    // Vertices inside the clip 8..40, with edges that rise a few 1/65536 of a pixel over many pixels and still
    // cross the row boundary at 20: their slopes do not fit 16.16, and unclamped spans would reach column 52
    // and column 2.
    const Kite::RasterClip clip{8, 8, 40, 40};
    const RasterVertex wide[3] = {{753491, 1310736}, {2605313, 1310688}, {2140560, 709981}};
    const RasterVertex left[3] = {{629601, 1310703}, {1976726, 1310744}, {2308277, 1310722}};
    Coverage cov(64, 64);
    cov.draw(wide, &clip);
    cov.draw(left, &clip);
    int inside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (x < 8 || x >= 40 || y < 8 || y >= 40) {
                EXPECT_EQ(cov.frame.at(x, y), 0u) << x << "," << y;
            } else {
                inside += static_cast<int>(cov.frame.at(x, y));
            }
        }
    EXPECT_GT(inside, 0);
}

TEST(ScanFrame, RowStrideIsThePitchInWholePixels)
{
    raster_test::ensure_table();
    const Kite::RasterVertex tri[3] = {{0, 1 << 16, 255 << 16, 255 << 16, 0, 0},
                                       {1 << 16, 1 << 16, 255 << 16, 255 << 16, 0, 0},
                                       {0, 2 << 16, 255 << 16, 255 << 16, 0, 0}};
    const Kite::RasterColor color;
    const Kite::RasterTexture tex;
    {
        std::vector<std::uint32_t> px(4 * 3, 0);
        Kite::triangle_rasterisers[Kite::TRI_FORMAT_ARGB8888 | Kite::TRI_VERTEX_COLORS](tri, px.data(), 4 * 4 + 2, &tex,
                                                                                        &color, nullptr);
        EXPECT_EQ(px[4], 0xFFFF0000u);
    }
    {
        std::vector<std::uint16_t> px(4 * 3, 0);
        Kite::triangle_rasterisers[Kite::TRI_FORMAT_RGB565 | Kite::TRI_VERTEX_COLORS](tri, px.data(), 4 * 2 + 1, &tex,
                                                                                      &color, nullptr);
        EXPECT_EQ(px[4], 0xF800u);
    }
}

} // namespace
