// Horizontal, vertical and general lines: clipping, stipple alignment and the stored value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imaging/image_context.h"
#include "oxlin/core/exception.h"
#include "tests/imaging/imaging_support.h"

namespace {

using namespace oxlin::g;
using imaging_test::CountingImage;
using imaging_test::PaddedImage;
using imaging_test::picture;
using Picture = std::vector<std::string>;

// Takes ownership of the operation and sets its target before applying it; the operation is
// destroyed on return.
void draw(Image& image, std::unique_ptr<Op> op)
{
    op->dst = &image;
    image.apply(*op);
}

// Reads a column from top to bottom as one string, so vertical lines can be compared like a
// picture row. Only a value other than 0 shows, so the lines under test need a nonzero colour.
std::string transpose_column(Image& image, int x)
{
    std::string column;
    for (int y = 0; y < image.height; ++y)
        column += image.get_pixel(x, y) != 0 ? '#' : '.';
    return column;
}

// length is the signed distance from the start to the last pixel, both included: 5 covers six
// pixels, 0 covers one, and a negative value runs left or up.
struct StraightCase {
    const char* what;
    int x, y, length;
    std::uint32_t stipple;
    Rect clip; // empty: none
    const char* expected;
};

TEST(HLine, ClipsAndKeepsTheStippleAlignedToTheStart)
{
    // The stipple bit of a column is its distance from the start, modulo 32. Leftwards from 10,
    // column 7 is at -3 and uses bit 29. Clipping must not shift this: for a start at -3, column 0
    // uses bit 3, which is clear in 0x55555555, and column 1 uses bit 4, which is set.
    const StraightCase cases[] = {
        {"solid", 2, 0, 5, ~0u, {}, "..######........"},
        {"length 0 is the start pixel", 3, 0, 0, ~0u, {}, "...#............"},
        {"leftwards: bit 0 at the start", 10, 0, -3, 1u, {}, "..........#....."},
        {"leftwards: column 7 uses bit 29", 10, 0, -3, 1u << 29, {}, ".......#........"},
        {"alternating from the start", 1, 0, 6, 0x55555555u, {}, ".#.#.#.#........"},
        {"clipped at the left edge keeps the bits", -3, 0, 8, 0x55555555u, {}, ".#.#.#.........."},
        {"clipped at the right edge ends in the last column", 12, 0, 10, ~0u, {}, "............####"},
        {"a start at x = right lies outside", 16, 0, 0, ~0u, {}, "................"},
        {"other row", 0, 1, 15, ~0u, {}, "................"},
        {"clip rectangle", 0, 0, 15, ~0u, {4, 0, 8, 1}, "....####........"},
        {"clip rectangle, leftwards alignment", 15, 0, -15, 0x33333333u, {4, 0, 8, 1}, "....#..#........"},
        {"leftwards: the column before the start uses bit 31", 15, 0, -15, 0x80000001u, {}, "..............##"},
    };
    for (const StraightCase& c : cases) {
        CountingImage image(16, 1, format_rgb565);
        if (!c.clip.empty())
            image.set_clip(&c.clip);
        draw(image, image.context()->hline(0xFFFF, c.x, c.y, c.length, c.stipple));
        EXPECT_EQ(picture(image)[0], c.expected) << c.what;
        // Also holds for lines that miss the image, where both counts stay 0.
        EXPECT_EQ(image.locks, image.unlocks) << c.what;
    }
}

TEST(HLine, LocksOnlyWhatItDraws)
{
    CountingImage image(16, 2, format_rgb565);
    // From 10 to 7 inclusive on row 1, which makes the half-open lock {7, 1, 11, 2} although the
    // line runs leftwards.
    draw(image, image.context()->hline(1, 10, 1, -3, 0));
    EXPECT_EQ(image.locks, 1); // stipple 0 still locks
    EXPECT_EQ(image.last_lock, (Rect{7, 1, 11, 2}));
    // This line starts right of the image and the next lies above it. Both are dropped before
    // locking, so the count stays at 1.
    draw(image, image.context()->hline(1, 20, 0, 5, ~0u));
    draw(image, image.context()->hline(1, 0, -1, 5, ~0u));
    EXPECT_EQ(image.locks, 1);
    EXPECT_EQ(picture(image), (Picture{"................", "................"}));
}

TEST(VLine, ClipsAndAlignsThePattern)
{
    // Unlike a horizontal line, one drawn with a negative length has bit 0 at its upper end: from
    // 6 with -4 it covers rows 2 to 6, and bit 0 falls on row 2. The upper end is taken before
    // clipping, so a line from -3 uses bit 3 on row 0 and only row 1 of the visible three is set.
    const StraightCase cases[] = {
        {"downwards", 1, 2, 3, ~0u, {}, "..####...."},
        {"upwards: the pattern starts at the top", 1, 6, -4, 1u, {}, "..#......."},
        {"upwards: second bit on the second row", 1, 6, -4, 2u, {}, "...#......"},
        {"downwards: bit 3", 1, 1, 5, 1u << 3, {}, "....#....."},
        {"starting above the image", 1, -3, 5, 0x55555555u, {}, ".#........"},
        {"running past the bottom", 1, 7, 10, ~0u, {}, ".......###"},
        {"clip rectangle", 1, 0, 9, ~0u, {0, 3, 3, 5}, "...##....."},
    };
    for (const StraightCase& c : cases) {
        CountingImage image(3, 10, format_rgb565);
        if (!c.clip.empty())
            image.set_clip(&c.clip);
        draw(image, image.context()->vline(0xFFFF, c.x, c.y, c.length, c.stipple));
        EXPECT_EQ(transpose_column(image, 1), c.expected) << c.what;
        // The neighbouring columns, 10 rows each, must stay empty, which catches a wrong pitch or
        // pixel step.
        EXPECT_EQ(transpose_column(image, 0) + transpose_column(image, 2), std::string(20, '.')) << c.what;
    }
}

TEST(VLine, InTheLastColumnFromAboveStartsAtTheTopRow)
{
    CountingImage image(3, 4, format_rgb565);
    // The line covers rows -2 to 2, of which 0 to 2 are visible. The lock's right edge equals the
    // image width, the furthest it may go.
    draw(image, image.context()->vline(1, 2, -2, 4, ~0u));
    EXPECT_EQ(image.last_lock, (Rect{2, 0, 3, 3}));
    EXPECT_EQ(picture(image), (Picture{"..#", "..#", "..#", "..."}));
}

TEST(Lines, StoreTheColourAtThePixelSize)
{
    struct Case {
        int code;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {format_rgb565, {0xDD, 0xCC}},
        {format_rgb888, {0xDD, 0xCC, 0xBB}},
        {format_rgbx8888, {0xDD, 0xCC, 0xBB, 0xAA}},
    };
    for (const Case& c : cases) {
        // Each image holds exactly the three pixels of its line plus 3 spare bytes per row, so the
        // whole buffer can be compared and a store wider than the pixel shows up in the padding.
        PaddedImage h(3, 1, c.code, 3);
        draw(h.image, h.image.context()->hline(0xAABBCCDD, 0, 0, 2, ~0u));
        PaddedImage v(1, 3, c.code, 3);
        draw(v.image, v.image.context()->vline(0xAABBCCDD, 0, 0, 2, ~0u));
        PaddedImage g(3, 1, c.code, 3);
        draw(g.image, g.image.context()->line(0xAABBCCDD, 0, 0, 2, 0, 0));
        for (PaddedImage* padded : {&h, &v, &g}) {
            std::vector<std::uint8_t> expected;
            const int pixels = padded->image.width * padded->image.height;
            for (int y = 0; y < padded->image.height; ++y) {
                for (int x = 0; x < padded->image.width; ++x)
                    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
                // The padding follows every row: once for the two flat images, three times for the
                // vertical one.
                expected.insert(expected.end(), 3, 0xEE);
            }
            EXPECT_EQ(padded->bytes, expected) << "code " << c.code << ", " << pixels << " pixels";
        }
    }
}

TEST(Line, StepsAlongTheMajorAxisRoundingDown)
{
    CountingImage image(12, 7, format_rgb565);
    // The line rises half a row per column and the row is rounded down, so columns 0 and 1 fall on
    // row 0, 2 and 3 on row 1, and column 10 on row 5.
    draw(image, image.context()->line(1, 0, 0, 10, 5, 0)); // the stipple is not consulted
    EXPECT_EQ(image.last_lock, (Rect{0, 0, 11, 6}));
    EXPECT_EQ(picture(image), (Picture{"##..........", "..##........", "....##......", "......##....", "........##..",
                                       "..........#.", "............"}));

    CountingImage steep(4, 9, format_rgb565);
    // Here y is the major axis and the ends run upwards, with the same rounding: x is y / 4
    // rounded down, so row 7 gives column 1 and row 8 gives column 2.
    draw(steep, steep.context()->line(1, 2, 8, 0, 0, ~0u));
    EXPECT_EQ(picture(steep), (Picture{"#...", "#...", "#...", "#...", ".#..", ".#..", ".#..", ".#..", "..#."}));
}

TEST(Line, NeverWritesOutsideItsRectangle)
{
    // Fractional ends would step one column or row past the locked rectangle.
    CountingImage wide(8, 2, format_rgb565);
    // The clip is narrower than the image, so a step too far would land on real pixels in column 6
    // and show in the picture.
    const Rect clip{0, 0, 6, 2};
    wide.set_clip(&clip);
    draw(wide, wide.context()->line(1, 0.5f, 0.5f, 5.9f, 0.5f, ~0u));
    EXPECT_EQ(picture(wide), (Picture{"######..", "........"}));

    CountingImage tall(2, 8, format_rgb565);
    const Rect tall_clip{0, 0, 2, 6};
    tall.set_clip(&tall_clip);
    draw(tall, tall.context()->line(1, 0.5f, 0.2f, 0.5f, 5.7f, ~0u));
    EXPECT_EQ(picture(tall), (Picture{"#.", "#.", "#.", "#.", "#.", "#.", "..", ".."}));

    // Leaves through the right edge at row 2.5.
    CountingImage clipped(6, 6, format_rgb565);
    // The line passes through (0, 0) with slope 1/2. Clipping the left end must keep it on that
    // slope, giving two columns on each of rows 0 to 2.
    draw(clipped, clipped.context()->line(1, -4, -2, 20, 10, ~0u));
    EXPECT_EQ(picture(clipped), (Picture{"##....", "..##..", "....##", "......", "......", "......"}));
}

TEST(Line, ShortAndDegenerateSegments)
{
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        Picture expected;
        int locks;
    };
    // Comparisons with NaN are false, so a check that only rejects coordinates beyond an edge
    // would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Ends are rounded down to find their pixel: (2.2, 1.7) is pixel (2, 1), and a segment that
    // stays within one pixel still draws it.
    const Case cases[] = {
        {"coinciding ends", 2.2f, 1.7f, 2.2f, 1.7f, {"....", "..#.", "...."}, 1},
        {"shorter than a pixel both ways", 1.2f, 1.1f, 1.9f, 1.8f, {"....", ".#..", "...."}, 1},
        {"wholly outside", 5, 0, 9, 2, {"....", "....", "...."}, 0},
        {"not a number", nan, 0, 2, 2, {"....", "....", "...."}, 0},
        {"infinite", 0, 0, inf, 2, {"....", "....", "...."}, 0},
    };
    for (const Case& c : cases) {
        CountingImage image(4, 3, format_rgb565);
        draw(image, image.context()->line(1, c.x0, c.y0, c.x1, c.y1, ~0u));
        // The lock count separates a segment rejected beforehand from one that locked the image
        // and wrote nothing.
        EXPECT_EQ(image.locks, c.locks) << c.what;
        EXPECT_EQ(picture(image), c.expected) << c.what;
    }
}

TEST(ClipSegment, IntegerAndFloatForms)
{
    const Rect r{2, 1, 6, 4};
    Segment<LineInt> out{};
    // Integer ends are clipped to the last column and row inside, so right 6 gives 5. The
    // horizontal result comes back ordered left to right although the input ran leftwards; the
    // vertical one below keeps its direction, from 3 up to 1.
    ASSERT_TRUE(clip_segment(Segment<LineInt>{8, 2, -1, 2}, r, &out));
    EXPECT_EQ((std::vector<LineInt>{out.x0, out.y0, out.x1, out.y1}), (std::vector<LineInt>{2, 2, 5, 2}));
    ASSERT_TRUE(clip_segment(Segment<LineInt>{3, 9, 3, -9}, r, &out));
    EXPECT_EQ((std::vector<LineInt>{out.x0, out.y0, out.x1, out.y1}), (std::vector<LineInt>{3, 3, 3, 1}));
    // Right and bottom are exclusive: x = 6 and y = 4 lie just outside.
    EXPECT_FALSE(clip_segment(Segment<LineInt>{6, 0, 6, 9}, r, &out));
    EXPECT_FALSE(clip_segment(Segment<LineInt>{0, 4, 9, 4}, r, &out));

    Segment<float> f{};
    // On y = x / 2 the left edge cuts at (2, 1) and the last column, 5, at y = 2.5. The bounds
    // then round each end down and add one on the far side, so 2.5 gives a bottom of 3.
    ASSERT_TRUE(clip_segment(Segment<float>{0, 0, 8, 4}, r, &f));
    EXPECT_EQ((std::vector<float>{f.x0, f.y0, f.x1, f.y1}), (std::vector<float>{2, 1, 5, 2.5f}));
    EXPECT_EQ(segment_bounds(f), (Rect{2, 1, 6, 3}));
}

} // namespace
