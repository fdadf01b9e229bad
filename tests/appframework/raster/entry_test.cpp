/*
 * Drives rasterise_strip from strip vertices to pixels: strips are split into triangles, clipped,
 * fanned, converted to 16.16 and passed to an entry of the global triangle_rasterisers table. Some
 * tests read the pixels back from a Frame, others install a Recorder to see the converted vertices
 * instead. Two more look at how the variant index is formed and which table entries share a
 * function. The table is shared state, so ensure_table runs before anything draws, and a Recorder
 * must be gone before real drawing resumes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "tests/appframework/raster/raster_support.h"

using namespace Kite;
using raster_test::argb;
using raster_test::Frame;
using raster_test::Source;

namespace {

// Replaces every table entry with one that records the fan triangles it is handed.
struct Recorder {
    // Stores the vertices by value, so a call can be inspected after rasterise_strip has returned.
    struct Call {
        std::array<RasterVertex, 3> v;
    };
    // Static because table entries are plain function pointers and carry no reference to a
    // Recorder. Two live Recorders would therefore share this list.
    static inline std::vector<Call> calls;
    std::array<TriangleVariant, TRIANGLE_VARIANT_COUNT> saved{};

    // Fills the table before saving it, so that the destructor puts back real entries. The call
    // list outlives each Recorder and has to be emptied here, or a test would see the triangles of
    // an earlier one.
    Recorder()
    {
        raster_test::ensure_table();
        calls.clear();
        for (int i = 0; i < TRIANGLE_VARIANT_COUNT; ++i) {
            saved[static_cast<std::size_t>(i)] = triangle_rasterisers[i];
            triangle_rasterisers[i] = &record;
        }
    }
    // Restores the table even when a failed ASSERT leaves the test early; later tests in the same
    // process would otherwise record instead of draw.
    ~Recorder()
    {
        for (int i = 0; i < TRIANGLE_VARIANT_COUNT; ++i)
            triangle_rasterisers[i] = saved[static_cast<std::size_t>(i)];
    }
    // Must keep the signature of TriangleVariant to fit in the table. Target, texture, colour and
    // clip are ignored, so nothing is drawn while a Recorder is installed.
    static void record(const RasterVertex* v, void*, std::int32_t, const RasterTexture*, const RasterColor*,
                       const RasterClip*)
    {
        calls.push_back(Call{{v[0], v[1], v[2]}});
    }
};

// Takes the colour before the texture coordinates, unlike PolygonVertex, which stores u and v
// first.
PolygonVertex pv(float x, float y, std::uint32_t color = 0, float u = 0, float v = 0)
{
    return PolygonVertex{x, y, u, v, color};
}

// Position, then width and height: the same size as the sink in draw.
const RasterRect big_clip{0, 0, 100, 100};

void draw(const std::vector<PolygonVertex>& vs, const RasterTextureSource* tex = nullptr, bool vc = false,
          const RasterColor& color = {}, const RasterRect& clip = big_clip, bool bilinear = false)
{
    // Only gives the target valid memory; no test reads it. The pitch of 400 is in bytes, 100
    // pixels of 4 bytes each.
    static std::uint32_t sink[100 * 100];
    rasterise_strip(vs.data(), static_cast<std::int32_t>(vs.size()), tex, color, clip,
                    RasterTarget{sink, 400, RASTER_CODE_ARGB8888}, bilinear, vc);
}

TEST(RasterEntry, VariantIndexFromFormatAndFeatures)
{
    // The third and fourth arguments of describe each lead to bit 0x08 in the cases below, so
    // either one selects an alpha variant.
    Source src;
    const RasterTextureSource opaque = src.describe(4, 4);
    const RasterTextureSource alpha = src.describe(4, 4, true, false);
    const RasterTextureSource holes = src.describe(4, 4, false, true);
    const RasterColor white;
    const RasterColor almost{254, 255, 255, 255};
    const RasterColor bluish{255, 255, 255, 254};
    struct Case {
        std::int32_t code;
        const RasterTextureSource* tex;
        const RasterColor* color;
        bool bilinear, vc;
        int index;
    };
    // The format sits in bits 0x60: 0x8888 gives 0x00, 0x888 gives 0x20, 0x565 gives 0x40 and
    // 0x555 gives 0x60, while the unknown codes 0 and 0x1234 fall back to 0x00. Below that, 0x01
    // is bilinear, 0x02 a drawing colour with any channel under 255, 0x04 vertex colours, 0x08
    // alpha and 0x10 a texture. The 0x555 case sets all but bilinear: 0x60 + 0x10 + 0x08 + 0x04 +
    // 0x02 = 0x7E.
    const Case cases[] = {
        {0x8888, nullptr, &white, false, false, 0x00},  {0, nullptr, &white, false, true, 0x04},
        {0x1234, nullptr, &almost, false, true, 0x06},  {0x888, &opaque, &white, false, false, 0x30},
        {0x565, &alpha, &white, false, false, 0x58},    {0x555, &holes, &almost, false, true, 0x7E},
        {0x8888, &opaque, &white, true, false, 0x19}, // bilinear forces alpha
        {0x8888, nullptr, &white, true, true, 0x05},  // untextured bilinear: same variant as 0x04
        {0x8888, &opaque, &bluish, false, false, 0x12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raster_variant_index(c.code, c.tex, *c.color, c.bilinear, c.vc), c.index) << std::hex << c.index;
}

TEST(RasterEntry, TableHoldsTheEmptyEightColouredAndSixtyTwoTexturedVariants)
{
    raster_test::ensure_table();
    // Sets of function pointers count distinct functions, so indices that share one collapse to a
    // single element.
    std::set<TriangleVariant> coloured, textured;
    int empty = 0;
    const TriangleVariant nothing = triangle_rasterisers[0];
    for (int i = 0; i < TRIANGLE_VARIANT_COUNT; ++i) {
        ASSERT_NE(triangle_rasterisers[i], nullptr);
        EXPECT_EQ(triangle_rasterisers[i], triangle_variant(i));
        // Drops the two format bits and leaves the five feature bits.
        const int f = i & 0x1F;
        if (f & TRI_TEXTURED)
            textured.insert(triangle_rasterisers[i]);
        else if (f & TRI_VERTEX_COLORS)
            coloured.insert(triangle_rasterisers[i]);
        else if (triangle_rasterisers[i] == nothing)
            ++empty;
    }
    // With neither texture nor vertex colours, three feature bits remain free: 8 combinations in 4
    // formats, all one function.
    EXPECT_EQ(empty, 32);
    // Without a texture the bilinear and alpha bits make no difference, which leaves 4 formats
    // times the drawing colour on or off.
    EXPECT_EQ(coloured.size(), 8u);
    // 4 formats times 16 feature sets give 64, less the two pairs shared between 0x8888 and 0x888
    // that are checked next.
    EXPECT_EQ(textured.size(), 62u);
    EXPECT_EQ(triangle_rasterisers[0x10], triangle_rasterisers[0x30]);
    EXPECT_EQ(triangle_rasterisers[0x11], triangle_rasterisers[0x31]);
    // The sharing ends once a drawing colour is applied.
    EXPECT_NE(triangle_rasterisers[0x12], triangle_rasterisers[0x32]);
    // 0x0D is 0x04 plus the ignored bits 0x01 and 0x08.
    EXPECT_EQ(triangle_rasterisers[0x04], triangle_rasterisers[0x0D]);
    EXPECT_EQ(triangle_rasterisers[0x46], triangle_rasterisers[0x4F]);
    EXPECT_FALSE(coloured.count(nothing));
    // Filling twice writes the same values.
    init_triangle_rasterisers();
    EXPECT_EQ(triangle_rasterisers[0x7F], triangle_variant(0x7F));
}

TEST(RasterEntry, StripTrianglesKeepTheFirstWinding)
{
    // With the table replaced, even a strip without texture or vertex colours is recorded.
    Recorder rec;
    const std::vector<PolygonVertex> vs = {pv(1, 1), pv(9, 1), pv(1, 9), pv(9, 9), pv(5, 20)};
    draw(vs);
    ASSERT_EQ(Recorder::calls.size(), 3u);
    // Exact comparison works because whole coordinates convert to 16.16 without rounding, for
    // example 9 to 589824.
    auto is = [](const RasterVertex& r, float x, float y) {
        return r.x == static_cast<std::int32_t>(x * 65536) && r.y == static_cast<std::int32_t>(y * 65536);
    };
    // (V0, V1, V2), (V1, V3, V2), (V2, V3, V4).
    const float expect[3][3][2] = {{{1, 1}, {9, 1}, {1, 9}}, {{9, 1}, {9, 9}, {1, 9}}, {{1, 9}, {9, 9}, {5, 20}}};
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(is(Recorder::calls[t].v[k], expect[t][k][0], expect[t][k][1])) << t << "," << k;

    Recorder::calls.clear();
    // Two vertices do not make a triangle yet.
    draw({pv(1, 1), pv(9, 1)});
    EXPECT_TRUE(Recorder::calls.empty());
}

TEST(RasterEntry, FourVertexStripCoversItsQuadExactlyOnce)
{
    // Top-left, top-right, bottom-left, bottom-right: the shared diagonal runs through pixel centres, and a pixel
    // drawn twice by the half-transparent colour would come out lighter than one drawn once.
    raster_test::ensure_table();
    // Wider than the quad on all sides, so pixels spilled past an edge show up too.
    Frame<std::uint32_t> frame(12, 12, 0xFF000000u);
    const std::uint32_t c = 0x80FFFFFFu;
    const std::vector<PolygonVertex> quad = {pv(1, 1, c), pv(9, 1, c), pv(1, 9, c), pv(9, 9, c)};
    rasterise_strip(quad.data(), 4, nullptr, RasterColor{}, RasterRect{0, 0, 12, 12}, frame.target(0x8888), false,
                    true);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // Left and top edges are inclusive, right and bottom exclusive: 1 to 9 covers the
            // eight pixels 1..8. A second blend would take 127 to roughly 191.
            const bool inside = x >= 1 && x < 9 && y >= 1 && y < 9;
            EXPECT_EQ(frame.at(x, y), inside ? argb(255, 127, 127, 127) : 0xFF000000u) << x << "," << y;
        }
}

TEST(RasterEntry, FixedPointConversion)
{
    Recorder rec;
    Source src;
    src.texels.assign(64 * 2, 0);
    const RasterTextureSource wide = src.describe(64, 2);
    // The whole triangle lies inside the clip, so vertex 0 arrives unchanged by clipping and shows
    // the conversion alone.
    draw({pv(10.5f, 2, 0x80FF0000u, 1.0f, 0.5f), pv(20, 2), pv(15, 8)}, &wide, true);
    ASSERT_EQ(Recorder::calls.size(), 1u);
    const RasterVertex& r = Recorder::calls[0].v[0];
    // 10.5 * 65536.
    EXPECT_EQ(r.x, 688128);
    EXPECT_EQ(r.a, 128 << 16);
    EXPECT_EQ(r.r, 255 << 16);
    EXPECT_EQ(r.g, 0);
    EXPECT_EQ(r.b, 0);
    // Texture coordinates are scaled by the texture size before conversion: 1.0 * 64 texels across
    // and 0.5 * 2 down.
    EXPECT_EQ(r.u, 64 << 16);
    EXPECT_EQ(r.v, 1 << 16);

    Recorder::calls.clear();
    Source narrow;
    narrow.texels.assign(3, 0);
    const RasterTextureSource three = narrow.describe(3, 1);
    // The clip starts at x = -10 so that the negative position is converted rather than cut away.
    draw({pv(-0.25f, 2, 0, 0.5f), pv(20, 2), pv(15, 8)}, &three, false, RasterColor{}, RasterRect{-10, 0, 100, 100});
    ASSERT_EQ(Recorder::calls.size(), 1u);
    // -0.25 * 65536: the sign survives.
    EXPECT_EQ(Recorder::calls[0].v[0].x, -16384);
    // 0.5 * 3 texels = 1.5, and 1.5 * 65536 = 98304. The width need not be a power of two.
    EXPECT_EQ(Recorder::calls[0].v[0].u, 98304);
}

TEST(RasterEntry, ClippedPolygonIsDrawnAsAFanAroundItsFirstVertex)
{
    Recorder rec;
    // Cut by the left and the top bound: a pentagon.
    draw({pv(-5, 20), pv(30, -5), pv(40, 40)}, nullptr, true);
    // A fan over n vertices has n - 2 triangles, so five vertices give three.
    ASSERT_EQ(Recorder::calls.size(), 3u);
    for (const auto& c : Recorder::calls) {
        EXPECT_EQ(c.v[0].x, Recorder::calls[0].v[0].x);
        EXPECT_EQ(c.v[0].y, Recorder::calls[0].v[0].y);
    }
    // Neighbouring fan triangles share a spoke: the last vertex of one is the middle vertex of the
    // next. A break in this chain would leave a gap or an overlap.
    EXPECT_EQ(Recorder::calls[1].v[1].x, Recorder::calls[0].v[2].x);
    EXPECT_EQ(Recorder::calls[2].v[1].y, Recorder::calls[1].v[2].y);
}

TEST(RasterEntry, DrawingColourIsAppliedOnceToEveryFanTriangle)
{
    raster_test::ensure_table();
    Frame<std::uint32_t> frame(20, 20, 0xFF000000u);
    // All three corners lie outside the 20 x 20 clip, so the triangle is cut into a fan of several
    // pieces.
    const std::vector<PolygonVertex> vs = {pv(-5, 8, 0xFFFFFFFFu), pv(12, -5, 0xFFFFFFFFu), pv(25, 25, 0xFFFFFFFFu)};
    const RasterColor half{128, 255, 255, 255};
    rasterise_strip(vs.data(), 3, nullptr, half, RasterRect{0, 0, 20, 20}, frame.target(0x8888), false, true);
    int drawn = 0;
    for (std::uint32_t p : frame.pixels)
        if (p != 0xFF000000u) {
            ++drawn;
            // If the colour were multiplied in again for each fan triangle, later ones would come
            // out fainter and differ from this value.
            EXPECT_EQ(p, argb(255, 126, 126, 126)); // alpha 127.5 and channels 254 + 1/256 once
        }
    // Keeps the test from passing when nothing is drawn.
    EXPECT_GT(drawn, 100);
}

TEST(RasterEntry, ClipRectangleIsFilledToItsLastColumnAndRow)
{
    raster_test::ensure_table();
    Frame<std::uint32_t> frame(12, 12, 0);
    const std::vector<PolygonVertex> quad = {pv(-50, -50, 0xFF00FF00u), pv(80, -50, 0xFF00FF00u),
                                             pv(-50, 80, 0xFF00FF00u), pv(80, 80, 0xFF00FF00u)};
    // The rectangle is x, y, width, height, so it covers columns 2..6 and rows 3..6. The cut
    // polygon ends at x = 7 and y = 7, which the exclusive right and bottom edges must turn into
    // last pixels at 6.
    rasterise_strip(quad.data(), 4, nullptr, RasterColor{}, RasterRect{2, 3, 5, 4}, frame.target(0x8888), false, true);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
            EXPECT_EQ(frame.at(x, y), inside ? 0xFF00FF00u : 0u) << x << "," << y;
        }
}

TEST(RasterEntry, HostileInputDrawsInsideTheClipOrNothing)
{
    raster_test::ensure_table();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Frame<std::uint32_t> frame(16, 16, 0);
    const RasterRect clip{4, 4, 8, 8};
    // The first two strips have a coordinate that is not finite. The third has positions far
    // beyond the 16.16 limit of about 32768, so it must be clipped before conversion. The last has
    // an edge that rises 0.0001 over 200000 pixels, which leaves almost no precision for its
    // slope.
    const std::vector<std::vector<PolygonVertex>> strips = {
        {pv(nan, 5, 0xFFFFFFFFu), pv(10, 5, 0xFFFFFFFFu), pv(5, 10, 0xFFFFFFFFu)},
        {pv(-inf, 5, 0xFFFFFFFFu), pv(10, 5, 0xFFFFFFFFu), pv(5, 10, 0xFFFFFFFFu)},
        {pv(-3e9f, -1e9f, 0xFFFFFFFFu), pv(4e9f, 2, 0xFFFFFFFFu), pv(5, 3e9f, 0xFFFFFFFFu)},
        {pv(-1e5f, 7.0001f, 0xFFFFFFFFu), pv(1e5f, 7.0002f, 0xFFFFFFFFu), pv(6, 7.5f, 0xFFFFFFFFu)},
    };
    // All four strips go to one frame, so a stray pixel from any of them is caught by the loop
    // below.
    for (const auto& s : strips)
        rasterise_strip(s.data(), 3, nullptr, RasterColor{}, clip, frame.target(0x8888), false, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x < 4 || x >= 12 || y < 4 || y >= 12) {
                EXPECT_EQ(frame.at(x, y), 0u) << x << "," << y;
            }
    // Clip rectangles at the ends of the int range stay within 16.16 and draw nothing here.
    Frame<std::uint32_t> small(4, 4, 0);
    const std::vector<PolygonVertex> tri = {pv(0, 0, 0xFFFFFFFFu), pv(4, 0, 0xFFFFFFFFu), pv(0, 4, 0xFFFFFFFFu)};
    // Left plus width, INT32_MAX - 2 + 100, does not fit in 32 bits. A wrapped right bound must
    // not let the triangle at 0..4 through.
    rasterise_strip(tri.data(), 3, nullptr, RasterColor{}, RasterRect{INT32_MAX - 2, 0, 100, 100}, small.target(0x8888),
                    false, true);
    for (std::uint32_t p : small.pixels)
        EXPECT_EQ(p, 0u);
}

TEST(RasterEntry, TexturesThatCannotBeAddressedDrawNothing)
{
    raster_test::ensure_table();
    Frame<std::uint32_t> frame(8, 8, 0);
    const std::vector<PolygonVertex> tri = {pv(0, 0, 0, 0, 0), pv(8, 0, 0, 1, 0), pv(0, 8, 0, 0, 1)};
    Source src;
    src.texels.assign(16, 0xFFFFFFFFu);
    // 65536 * 65537 = 4295032832; kept in 32 bits it would wrap to a harmless-looking 65536.
    const RasterTextureSource huge = src.describe(65536, 65537); // texel count beyond 32 bits
    // The product of the two sides is +16, exactly the number of texels present, so the sides have
    // to be checked one by one.
    const RasterTextureSource negative = src.describe(-4, -4);
    for (const RasterTextureSource* t : {&huge, &negative})
        rasterise_strip(tri.data(), 3, t, RasterColor{}, RasterRect{0, 0, 8, 8}, frame.target(0x8888), false, false);
    // The rejection comes before the texels are asked for, not just before drawing.
    EXPECT_EQ(src.fetches, 0);
    for (std::uint32_t p : frame.pixels)
        EXPECT_EQ(p, 0u);
}

TEST(RasterEntry, TexelsAreFetchedOncePerSurvivingStripTriangle)
{
    raster_test::ensure_table();
    Frame<std::uint32_t> frame(8, 8, 0);
    Source src;
    src.texels.assign(4, 0xFF808080u);
    const RasterTextureSource tex = src.describe(2, 2);
    // The second strip triangle lies wholly below the clip.
    const std::vector<PolygonVertex> strip = {pv(0, 0), pv(8, 0), pv(0, 8), pv(30, 30)};
    const std::vector<PolygonVertex> far = {pv(0, 20), pv(8, 20), pv(0, 28), pv(30, 30)};
    // Three vertices are passed, so this is one triangle and one fetch.
    rasterise_strip(strip.data(), 3, &tex, RasterColor{}, RasterRect{0, 0, 8, 8}, frame.target(0x8888), false, false);
    EXPECT_EQ(src.fetches, 1);
    // Every vertex here has y of 20 or more while the clip ends at 8, so both triangles vanish and
    // the fetch count stays at 1.
    rasterise_strip(far.data(), 4, &tex, RasterColor{}, RasterRect{0, 0, 8, 8}, frame.target(0x8888), false, false);
    EXPECT_EQ(src.fetches, 1);
    EXPECT_EQ(frame.at(1, 1), 0xFF808080u);
}

TEST(RasterEntry, DrawingColourChannelsAreClampedOnce)
{
    raster_test::ensure_table();
    Source src;
    src.texels.assign(4, 0xFF808080u);
    const RasterTextureSource tex = src.describe(2, 2);
    const std::vector<PolygonVertex> tri = {pv(0, 0, 0, 0, 0), pv(8, 0, 0, 1, 0), pv(0, 8, 0, 0, 1)};
    Frame<std::uint32_t> wild(8, 8, 0xFF000000u), tame(8, 8, 0xFF000000u);
    // Clamping each channel to 0..255 turns 300, -40 and 1000 into 255, 0 and 255, the colour of
    // the second call.
    rasterise_strip(tri.data(), 3, &tex, RasterColor{128, 300, -40, 1000}, RasterRect{0, 0, 8, 8}, wild.target(0x8888),
                    false, false);
    rasterise_strip(tri.data(), 3, &tex, RasterColor{128, 255, 0, 255}, RasterRect{0, 0, 8, 8}, tame.target(0x8888),
                    false, false);
    EXPECT_EQ(wild.pixels, tame.pixels);
    // Texel value 128 at about half alpha over black gives 63 after truncation; green is
    // multiplied by 0.
    EXPECT_EQ(tame.at(1, 1), argb(255, 63, 0, 63));
}

TEST(RasterEntry, CallsOnSeveralThreadsDrawWhatOneThreadDraws)
{
    raster_test::ensure_table();
    // Each triangle has a corner at y = 45, below the clip's end at 32, so each call must make
    // intersection vertices; sharing that storage between threads would corrupt them. Two corners
    // are translucent, so the picture also depends on all 200 draws blending in order.
    auto render = [](int seed, Frame<std::uint32_t>& frame) {
        for (int i = 0; i < 200; ++i) {
            const float o = static_cast<float>((seed * 7 + i) % 13);
            // Adding i carries from blue into green, 0xFF0000FF + 1 = 0xFF000100, but never
            // reaches alpha for i below 200.
            const std::vector<PolygonVertex> tri = {pv(-10 + o, 3, 0xFF0000FFu + static_cast<std::uint32_t>(i)),
                                                    pv(40, -10 + o, 0x80FF0000u), pv(20 - o, 45, 0xC000FF00u)};
            rasterise_strip(tri.data(), 3, nullptr, RasterColor{}, RasterRect{0, 0, 32, 32}, frame.target(0x8888),
                            false, true);
        }
    };
    std::vector<Frame<std::uint32_t>> expected, actual;
    for (int t = 0; t < 4; ++t) {
        expected.emplace_back(32, 32, 0xFF202020u);
        actual.emplace_back(32, 32, 0xFF202020u);
        // The reference frames are finished one after another before any thread starts.
        render(t, expected.back());
    }
    // The threads keep references into actual, so all its frames are added beforehand; growing the
    // vector later could move them. Each thread writes to its own frame, and the table, filled at
    // the top, is only read.
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { render(t, actual[static_cast<std::size_t>(t)]); });
    // The frames may be compared only after every thread has been joined.
    for (auto& th : threads)
        th.join();
    for (std::size_t t = 0; t < 4; ++t)
        EXPECT_EQ(actual[t].pixels, expected[t].pixels) << t;
}

} // namespace
