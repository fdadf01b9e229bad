// Software images: creation, locking, pixel reads, colour keys, opaque bounds and copies.
#include <gtest/gtest.h>

#include <climits>

#include "imaging/image.h"
#include "oxlin/core/exception.h"
#include "tests/imaging/imaging_support.h"

namespace {

using namespace oxlin::g;
using imaging_test::CountingImage;

// Stores the low bytes of v as the pixel at (x, y).
void put(Image& image, int x, int y, std::uint32_t v)
{
    // Locking just this pixel makes lock.buffer point at its first byte, whatever the pitch. Bytes
    // go in low first: 0xBEEF in a 16-bit format is stored as EF, BE.
    const Rect r{x, y, x + 1, y + 1};
    Image::Lock lock(image, &r, Image::lock_write);
    for (int b = 0; b < bytes_per_pixel(image.format.type); ++b)
        lock.buffer[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

void put_all(Image& image, std::uint32_t v)
{
    // Goes through put for each pixel, so the value is cut to the format's pixel size. It
    // overwrites the whole image and has to run before single pixels are set.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            put(image, x, y, v);
}

TEST(ImageRow, CreatePacksRowsAndResetsKeyAndClip)
{
    // Rows are packed without alignment: 3 pixels of 3 bytes give a pitch of 9, not 12.
    ImageRow image(3, 2, PelFmt(format_rgb888));
    EXPECT_EQ(image.pitch, 9);
    EXPECT_TRUE(image.owns_pixels);
    Image::Lock lock(image, nullptr, Image::lock_read);
    EXPECT_EQ(lock.buffer, image.pixels);
    EXPECT_EQ(lock.pitch, 9);

    // The clip and key are set only so that the second create has something to reset. Afterwards
    // the clip is still on but covers the new 5 x 4 bounds, while the key is off.
    const Rect inner{1, 1, 2, 2};
    image.set_clip(&inner);
    image.set_color_key(0x123456);
    image.create(5, 4, PelFmt(format_rgb565));
    EXPECT_FALSE(image.has_color_key);
    EXPECT_TRUE(image.has_clip);
    EXPECT_EQ(image.clip, (Rect{0, 0, 5, 4}));
    EXPECT_EQ(image.pitch, 10);
    Rect r;
    EXPECT_EQ(*image.get_rect(&r), (Rect{0, 0, 5, 4}));
}

TEST(ImageRow, CreateRejectsBadSizesAndFormatsAndKeepsThePixels)
{
    ImageRow image(2, 2, PelFmt(format_rgb565));
    put(image, 1, 1, 0xBEEF);
    Palette palette(format_rgbx8888, 2);
    const PelFmt palette_on_rgb(format_rgb565, &palette);
    EXPECT_THROW(image.create(-1, 2, PelFmt(format_rgb565)), oxlin::Exception);
    EXPECT_THROW(image.create(2, -1, PelFmt(format_rgb565)), oxlin::Exception);
    // The width alone fits an int, but at 4 bytes per pixel the row needs 4294967292 bytes, more
    // than an int pitch can hold.
    EXPECT_THROW(image.create(INT_MAX / 2, 1, PelFmt(format_rgba8888)), oxlin::Exception);
    EXPECT_THROW(image.create(2, 2, PelFmt(13)), oxlin::Exception);
    EXPECT_THROW(image.create(2, 2, palette_on_rgb), oxlin::Exception);
    // A rejected create must leave the old image usable, so the arguments have to be checked
    // before size, format or pixels are replaced.
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.format.type, format_rgb565);
    EXPECT_EQ(image.get_pixel(1, 1), 0xBEEFu);
}

TEST(ImageRow, LocksOnlyRectanglesInsideTheImage)
{
    CountingImage image(4, 3, format_rgba8888);
    // In order: left below 0, top below 0, right past 4, bottom past 3, left greater than right,
    // top greater than bottom.
    const Rect bad[] = {{-1, 0, 1, 1}, {0, -1, 1, 1}, {3, 0, 5, 1}, {0, 2, 1, 4}, {2, 0, 1, 1}, {0, 2, 1, 1}};
    for (const Rect& r : bad) {
        // The lock is built empty and passed to image.lock directly, so that the object outlives
        // the exception and its buffer can be checked. It must still be null.
        Image::Lock lock;
        lock.image = &image;
        EXPECT_THROW(image.lock(lock, &r, Image::lock_read), oxlin::Exception);
        EXPECT_EQ(lock.buffer, nullptr);
    }
    {
        const Rect empty{4, 3, 4, 3}; // an empty rectangle on the far corner is still inside
        Image::Lock lock(image, &empty, Image::lock_write);
        EXPECT_NE(lock.buffer, nullptr);
        const Rect r{1, 2, 3, 3};
        Image::Lock second(image, &r, Image::lock_write);
        // The second lock is taken while the first is held. Its buffer points at pixel (1, 2): two
        // rows of 16 bytes plus one pixel of 4, so 36 bytes in.
        EXPECT_EQ(second.buffer, image.pixels + 2 * 16 + 1 * 4);
        EXPECT_EQ(second.rect, r);
    }
    // CountingImage counts a lock before trying it, so the six failures are in locks but must not
    // be in unlocks. Both good locks ended with the block above, giving 8 locks and 2 unlocks.
    EXPECT_EQ(image.unlocks, image.locks - static_cast<int>(std::size(bad)));

    ImageRow empty;
    EXPECT_THROW({ Image::Lock lock(empty, nullptr, Image::lock_read); }, oxlin::Exception);
}

TEST(Image, GetPixelReadsTheStoredValueByCode)
{
    struct Case {
        int code;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {format_none, 0},
        {format_rgb888, 0x332211},
        {format_rgbx8888, 0x332211},
        {format_rgba8888, 0x44332211},
        {format_rgb565, 0x2211},
        {format_rgbx5551, 0x2211},
        {format_rgba5551, 0x2211},
        {format_rgbx4444, 0x2211},
        {format_rgba4444, 0x2211},
        {format_p8, 0x11},
        {format_code10, 0},
        {format_code11, 0},
        {format_code12, 0},
    };
    for (const Case& c : cases) {
        ImageRow image(2, 1, PelFmt(c.code));
        // Written to the second pixel so that the read has to scale x by the pixel size; the first
        // pixel must still read 0. For Rgbx8888 the top byte 0x44 is stored but not returned.
        put(image, 1, 0, 0x44332211);
        EXPECT_EQ(image.get_pixel(1, 0), c.expected) << c.code;
        EXPECT_EQ(image.get_pixel(0, 0), 0u) << c.code;
    }
    ImageRow image(2, 3, PelFmt(format_rgb565));
    // The INT_MAX pairs catch a range check that computes x + 1 or y + 1, which would overflow.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 3}, {INT_MAX, 0}, {0, INT_MAX}})
        EXPECT_THROW(image.get_pixel(x, y), oxlin::Exception) << x << "," << y;
}

TEST(Image, ColourKeys)
{
    ImageRow image(1, 1, PelFmt(format_rgb565));
    image.set_color_key(0xF800);
    EXPECT_TRUE(image.has_color_key);
    EXPECT_EQ(image.color_key_rgb, 0xFF0000u);
    // Clearing only switches keying off. Both forms of the key stay stored, which opaque_bounds
    // relies on.
    image.clear_color_key();
    EXPECT_FALSE(image.has_color_key);
    EXPECT_EQ(image.color_key, 0xF800u);
    EXPECT_EQ(image.color_key_rgb, 0xFF0000u);

    // The RGB form is kept as given, top byte included, while the pixel form is converted to the
    // image's format.
    image.set_color_key_rgb(0x80FF0000);
    EXPECT_EQ(image.color_key, 0xF800u);
    EXPECT_EQ(image.color_key_rgb, 0x80FF0000u);

    Palette palette(format_rgbx8888, 3);
    // Entries take 4 bytes each, so these offsets set entry 1 to green and entry 2 to a blue
    // slightly darker than the one asked for below.
    store_pixel<4>(palette.entries.data() + 4, 0x00FF00);
    store_pixel<4>(palette.entries.data() + 8, 0x0000F0);
    ImageRow indexed(1, 1, PelFmt(format_p8, &palette));
    indexed.set_color_key_rgb(0x0000FF);
    // 0x0000F0 is close enough to 0x0000FF to give index 2, yet the RGB form keeps the requested
    // colour. Setting the key by index works the other way and reads the RGB form from the
    // palette.
    EXPECT_EQ(indexed.color_key, 2u);
    EXPECT_EQ(indexed.color_key_rgb, 0x0000FFu);
    indexed.set_color_key_rgb(0xFFFFFF); // nothing within reach
    EXPECT_EQ(indexed.color_key, 0u);
    indexed.set_color_key(1);
    EXPECT_EQ(indexed.color_key_rgb, 0x00FF00u);
}

TEST(Image, OpaqueBounds)
{
    struct Pixel {
        int x, y;
        std::uint32_t value;
    };
    struct Case {
        const char* what;
        int code;
        std::uint32_t key;
        std::uint32_t background;
        std::vector<Pixel> pixels;
        Rect expected;
    };
    // The expected rectangles are half-open around the pixels that count: (1, 1) and (3, 2) give
    // {1, 1, 4, 3}. In the Rgba8888 row the single pixel equals the key and still counts, because
    // its alpha is not 0.
    const Case cases[] = {
        {"two pixels", format_rgb565, 0, 0, {{1, 1, 1}, {3, 2, 0xFFFF}}, {1, 1, 4, 3}},
        {"every pixel equal to the key", format_rgb565, 0x1234, 0x1234, {}, {0, 0, 0, 0}},
        {"the 16-bit key compares alpha", format_rgba5551, 0x1234, 0x1234, {{4, 3, 0x9234}}, {4, 3, 5, 4}},
        {"bit 15 of Rgbx5551 is ignored", format_rgbx5551, 0x0000, 0x8000, {{2, 3, 0x0001}}, {2, 3, 3, 4}},
        {"X byte of Rgbx8888 is ignored", format_rgbx8888, 0x00000000, 0xFF000000, {}, {0, 0, 0, 0}},
        {"X bits of Rgbx4444 are ignored", format_rgbx4444, 0x0ABC, 0xFABC, {{0, 0, 0x0ABD}}, {0, 0, 1, 1}},
        {"Rgba8888 counts alpha only", format_rgba8888, 0x01000000, 0x00FFFFFF, {{4, 0, 0x01000000}}, {4, 0, 5, 1}},
        {"Rgb888 compares three bytes", format_rgb888, 0xFF123456, 0x123456, {{0, 2, 0x123457}}, {0, 2, 1, 3}},
        {"P8 compares the index", format_p8, 7, 7, {{0, 0, 8}, {2, 1, 9}}, {0, 0, 3, 2}},
        {"reserved code 11 compares every byte", format_code11, 5, 5, {{1, 3, 0x01000005}}, {1, 3, 2, 4}},
    };
    for (const Case& c : cases) {
        ImageRow image(5, 4, PelFmt(c.code));
        put_all(image, c.background);
        for (const Pixel& p : c.pixels)
            put(image, p.x, p.y, p.value);
        image.set_color_key(c.key);
        image.clear_color_key(); // the stored key counts whether keying is on or not
        // Preset to 9 so that the two empty outcomes can be told apart: an image with nothing
        // opaque writes zeros, while format_none leaves the rectangle as it was.
        Rect out{9, 9, 9, 9};
        image.opaque_bounds(&out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
    ImageRow none(2, 2, PelFmt(format_none));
    Rect untouched{9, 9, 9, 9};
    none.opaque_bounds(&untouched);
    EXPECT_EQ(untouched, (Rect{9, 9, 9, 9}));
}

TEST(ImageRow, CloneCopiesPixelsAndPalette)
{
    ImageRow image(3, 2, PelFmt(format_rgb565));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            put(image, x, y, 0x1000u * x + 0x11u * y + 1);
    // The clip covers a single pixel, yet the clone must hold all six and start without a clip of
    // its own.
    const Rect clip{0, 0, 1, 1};
    image.set_clip(&clip);
    std::unique_ptr<Image> copy = image.clone();
    EXPECT_EQ(copy->format.type, format_rgb565);
    EXPECT_FALSE(copy->has_clip);
    EXPECT_FALSE(copy->has_color_key);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(copy->get_pixel(x, y), image.get_pixel(x, y));

    Palette palette(format_rgbx8888, 2);
    store_pixel<4>(palette.entries.data() + 4, 0xABCDEF);
    ImageRow indexed(2, 1, PelFmt(format_p8, &palette));
    put(indexed, 1, 0, 1);
    std::unique_ptr<Image> indexed_copy = indexed.clone();
    ASSERT_NE(indexed_copy->format.palette, nullptr);
    EXPECT_NE(indexed_copy->format.palette, indexed.format.palette);
    // Wiping the original's entry before reading through the clone shows that the clone has its
    // own palette data, not just another palette object.
    store_pixel<4>(indexed.format.palette->entries.data() + 4, 0);
    EXPECT_EQ(indexed_copy->get_pixel(1, 0), 1u);
    EXPECT_EQ(indexed_copy->format.convert(1, format_rgb888), 0xABCDEFu);
}

TEST(ImageRow, CloneOfAKeyedImageKeepsTransparentPixelsAndTheKey)
{
    ImageRow image(2, 1, PelFmt(format_rgbx8888));
    // Apart from its X byte this pixel equals the key, so a clone made by a copy that honours the
    // key would lose it. get_pixel drops the X byte, hence the 0x00FF00 expected below.
    put(image, 0, 0, 0xAA00FF00);
    put(image, 1, 0, 0x00123456);
    image.set_color_key(0x0000FF00);
    std::unique_ptr<Image> copy = image.clone();
    EXPECT_TRUE(copy->has_color_key);
    EXPECT_EQ(copy->color_key, 0x0000FF00u);
    EXPECT_EQ(copy->color_key_rgb, image.color_key_rgb);
    EXPECT_EQ(copy->get_pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(copy->get_pixel(1, 0), 0x123456u);
    Rect a, b;
    image.opaque_bounds(&a);
    copy->opaque_bounds(&b);
    // Both rectangles are {1, 0, 2, 1}: the first pixel matches the key and only the second
    // counts.
    EXPECT_EQ(a, b);
}

} // namespace
