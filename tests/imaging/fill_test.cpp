// The fill operation in every layout.
#include <gtest/gtest.h>

#include "imaging/image.h"
#include "tests/imaging/imaging_support.h"

namespace {

using namespace oxlin::g;
using imaging_test::PaddedImage;

TEST(Fill, StoresTheValueUnconvertedAtThePixelSize)
{
    struct Case {
        int code;
        std::vector<std::uint8_t> bytes; // of colour 0xAABBCCDD
    };
    const Case cases[] = {
        {format_rgb888, {0xDD, 0xCC, 0xBB}},
        {format_rgbx8888, {0xDD, 0xCC, 0xBB, 0xAA}},
        {format_rgba8888, {0xDD, 0xCC, 0xBB, 0xAA}},
        {format_rgb565, {0xDD, 0xCC}},
        {format_rgbx5551, {0xDD, 0xCC}},
        {format_rgba5551, {0xDD, 0xCC}},
        {format_rgbx4444, {0xDD, 0xCC}},
        {format_rgba4444, {0xDD, 0xCC}},
    };
    // A w x 3 image with padded rows; the rectangle (1, 1, w, 3) touches the right and bottom edges. At width 37 a
    // row is several whole steps of the row loop and a tail, starting one pixel in.
    for (const int w : {4, 37})
        for (const Case& c : cases) {
            PaddedImage padded(w, 3, c.code);
            const Rect r{1, 1, w, 3};
            padded.image.fill(0xAABBCCDD, &r);
            const int size = bytes_per_pixel(c.code);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w; ++x)
                    for (int b = 0; b < size; ++b) {
                        const bool inside = x >= 1 && y >= 1;
                        ASSERT_EQ(padded.at(x, y, b), inside ? c.bytes[b] : 0xEE)
                            << "code " << c.code << ", width " << w << " at " << x << "," << y << " byte " << b;
                    }
            for (int y = 0; y < 3; ++y)
                for (int b = w * size; b < padded.pitch; ++b)
                    ASSERT_EQ(padded.bytes[std::size_t(y) * padded.pitch + b], 0xEE) << "padding of code " << c.code;
        }
}

TEST(Fill, WithTheKeyEveryPixelMatchesIt)
{
    for (int code = format_rgb888; code <= format_rgba4444; ++code) {
        ImageRow image(3, 2, PelFmt(code));
        image.fill(0x5A5A5A5A);
        image.set_color_key_rgb(0x00402010);
        image.fill(image.color_key);
        Rect bounds{1, 1, 1, 1};
        image.opaque_bounds(&bounds);
        EXPECT_EQ(bounds, (Rect{0, 0, 0, 0})) << code;
        EXPECT_EQ(image.get_pixel(2, 1), image.color_key) << code;
    }
}

} // namespace
