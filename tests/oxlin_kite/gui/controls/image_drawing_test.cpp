// The image drawing functions, the HSI shift and the system-font cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/system_font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin_kite/gui/controls/image_drawing.h"
#include "oxlin_kite/gui/controls/sys_font_cache.h"

namespace {

using namespace oxlin::kite;

// Counts the blits that reach it.
class RecordingImage : public Kite::MemoryImage {
public:
    RecordingImage(int w, int h)
    {
        // Cleared to transparent, so an alpha of 0 in a test means that nothing was drawn on that
        // pixel.
        Create(w, h);
        Clear();
    }
    void Blt(Kite::Image* src, int x, int y, const Kite::Rect& src_rect, const Kite::Color& color,
             int draw_mode) override
    {
        ++blits;
        last_mode = draw_mode;
        // Passed on to the real blit, so a test can check the resulting pixels as well as the
        // counts.
        MemoryImage::Blt(src, x, y, src_rect, color, draw_mode);
    }
    void StretchBlt(Kite::Image* src, const Kite::Rect& dest, const Kite::Rect& src_rect, const Kite::Rect& clip,
                    const Kite::Color& color, int draw_mode, bool fast) override
    {
        ++stretches;
        last_dest = dest;
        MemoryImage::StretchBlt(src, dest, src_rect, clip, color, draw_mode, fast);
    }
    int blits = 0;
    int stretches = 0;
    int last_mode = -1;
    Kite::Rect last_dest;
};

// Makes an image of one ARGB colour by writing its bits directly; BitsChanged() must follow such
// writes.
std::shared_ptr<Kite::MemoryImage> filled(int w, int h, std::uint32_t argb)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(w, h);
    std::uint32_t* bits = image->GetBits();
    for (int i = 0; i < w * h; ++i)
        bits[i] = argb;
    image->BitsChanged();
    return image;
}

class ImageDrawingTest : public ::testing::Test {
protected:
    // Declared before g, which is built on its address.
    RecordingImage dest{16, 16};
    Kite::Graphics g{&dest};
    std::shared_ptr<Kite::MemoryImage> red = filled(2, 2, 0xFFFF0000u);
};

TEST_F(ImageDrawingTest, OpacityLimits)
{
    // Opacity is limited to 0..1: zero and below draw nothing, not even an empty blit, and 1.5
    // counts as fully opaque.
    draw_image_alpha(red.get(), &g, 0, 0, 0.0f, 0);
    draw_image_alpha(red.get(), &g, 0, 0, -0.5f, 0);
    EXPECT_EQ(dest.blits, 0);
    EXPECT_EQ(dest.GetPixel(0, 0).GetAlpha(), 0);
    draw_image_alpha(red.get(), &g, 0, 0, 1.5f, 0);
    EXPECT_EQ(dest.GetPixel(1, 1).GetAlpha(), 255);
    EXPECT_GE(dest.GetPixel(1, 1).GetRed(), 250);
    // A null image or null graphics is ignored, so the count stays at the one blit made with 1.5.
    draw_image_at(nullptr, &g, 0, 0);
    draw_image_at(red.get(), nullptr, 0, 0);
    EXPECT_EQ(dest.blits, 1);
}

TEST_F(ImageDrawingTest, ABlitOutsideTheClipNeverReachesTheImage)
{
    // The clip covers pixels 0 to 3. The 2 by 2 image at (10, 10) lies past it, and at x = -2 it
    // covers columns -2 and -1, ending just left of it.
    g.ClipRect(0, 0, 4, 4);
    draw_image_at(red, &g, 10, 10);
    draw_image_at(red, &g, -2, 0);
    EXPECT_EQ(dest.blits, 0);
    draw_image_at(red, &g, 3, 3); // one pixel inside
    EXPECT_EQ(dest.blits, 1);
    EXPECT_GE(dest.GetPixel(3, 3).GetRed(), 250);
    EXPECT_EQ(dest.GetPixel(4, 4).GetAlpha(), 0);
}

TEST_F(ImageDrawingTest, ScaledDraws)
{
    // At scale 1 the uniform form takes the plain blit path, and the draw mode is passed through
    // unchanged.
    draw_image_scaled_uniform(red.get(), &g, 1, 1, Kite::Color(255, 255, 255, 255), 1.0f, 1);
    EXPECT_EQ(dest.blits, 1);
    EXPECT_EQ(dest.stretches, 0);
    EXPECT_EQ(dest.last_mode, 1);

    auto wide = filled(5, 3, 0xFF00FF00u);
    g.Translate(2, 0);
    // The destination includes the translation: x is 1 + 2 = 3, and the 5 by 3 image at half size
    // is 2.5 by 1.5.
    draw_image_scaled_alpha(wide.get(), &g, 1, 1, 1.0f, 0.5f, 0);
    EXPECT_EQ(dest.stretches, 1);
    EXPECT_EQ(dest.last_dest, Kite::Rect(3, 1, 3, 2)); // 2.5 and 1.5 round up
    // Scale 0 draws nothing, so the stretch count stays at 1.
    draw_image_scaled_uniform(wide.get(), &g, 1, 1, Kite::Color(255, 255, 255, 255), 0.0f, 0);
    EXPECT_EQ(dest.stretches, 1);
}

TEST_F(ImageDrawingTest, TheFreeFormsDrawAndPutTheGraphicsBack)
{
    auto green = filled(4, 4, 0xFF00FF00u);
    // The corners run clockwise from the top left, stretching the 4 by 4 image over the lower
    // right quarter of the 16 by 16 target.
    const Corner corners[4] = {{8, 8}, {16, 8}, {16, 16}, {8, 16}};
    draw_image_quad_alpha(green.get(), &g, corners, 1.0f, 0);
    EXPECT_GE(dest.GetPixel(12, 12).GetGreen(), 240);
    EXPECT_EQ(dest.GetPixel(4, 4).GetAlpha(), 0);

    g.SetDrawMode(0);
    // A mode and colour unlike those given to the draw, so a setting that was not put back would
    // show in the checks.
    g.SetColor(Kite::Color(1, 2, 3, 4));
    draw_image_scaled(green.get(), &g, 0, 0, 1.0f, 1.0f, Kite::Color(255, 255, 255, 255), 1);
    EXPECT_EQ(g.GetDrawMode(), 0);
    EXPECT_EQ(g.GetColor().GetBlue(), 3);
    EXPECT_FALSE(g.GetColorizeImages());

    // With angle 0 the image stays on rows 8 to 11 and columns 0 to 3, which takes in (1, 9).
    draw_image_rotated_centred_alpha(green.get(), &g, 0, 8, 1.0f, 0.0, 0);
    EXPECT_GE(dest.GetPixel(1, 9).GetGreen(), 250);
    draw_image_rotated_centred_alpha(green.get(), &g, 0, 0, 0.0f, 0.0, 0); // nothing at opacity 0
    draw_image_at_f(green.get(), &g, 12.0f, 0.0f, Kite::Color(255, 255, 255, 255), 0);
    EXPECT_GE(dest.GetPixel(13, 1).GetGreen(), 250);
}

TEST(ShiftImageHsi, ShiftsAndEdges)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(5, 1);
    std::uint32_t* bits = image->GetBits();
    bits[0] = 0xFF804020u; // some colour
    bits[1] = 0x00123456u; // transparent, with colour bits
    bits[2] = 0xFFFF0000u; // pure red
    bits[3] = 0xFF000000u; // black
    bits[4] = 0x80FFFFFFu; // white, half transparent
    image->BitsChanged();

    auto same = shift_image_hsi(image.get(), 0, 0, 0);
    const std::uint32_t* out = same->GetBits();
    // Going to HSI and back may round a channel by one. Pixel 1 is left out because it is held to
    // more: a fully transparent pixel must come through bit for bit.
    for (int i : {0, 2, 3, 4}) {
        for (int shift : {0, 8, 16}) {
            // Taken as signed ints, since the difference of two unsigned channels would wrap round
            // instead of going negative.
            const int a = static_cast<int>((bits[i] >> shift) & 0xFF);
            const int b = static_cast<int>((out[i] >> shift) & 0xFF);
            EXPECT_LE(std::abs(a - b), 1) << i << " " << shift;
        }
        EXPECT_EQ(out[i] >> 24, bits[i] >> 24);
    }
    EXPECT_EQ(out[1], 0x00123456u);
    EXPECT_EQ(out[3] & 0xFFFFFFu, 0u);

    // Half a turn from red is cyan. The intensity is kept: red has 255 / 3 = 85, so green and blue
    // share 255 and get about 127 each, which is why the bound is 120 and not near 255. The pixel
    // is copied out within the expression, because the temporary image ends with it.
    auto cyan = shift_image_hsi(image.get(), 0.5, 0, 0)->GetBits()[2];
    EXPECT_LE((cyan >> 16) & 0xFF, 2u);
    EXPECT_GE((cyan >> 8) & 0xFF, 120u);
    EXPECT_GE(cyan & 0xFF, 120u);

    // 0.75 past red's hue 0 and 0.75 more wraps to 0.5: cyan again.
    auto wrapped = shift_image_hsi(shift_image_hsi(image.get(), 0.75, 0, 0).get(), 0.75, 0, 0)->GetBits()[2];
    EXPECT_LE(std::abs(static_cast<int>((wrapped >> 8) & 0xFF) - static_cast<int>((cyan >> 8) & 0xFF)), 2);
    EXPECT_LE((wrapped >> 16) & 0xFF, 2u);

    // Black has intensity 0 and grey has equal channels, the two cases where the usual HSI
    // formulas divide zero by zero; both must still give usable numbers.
    const Hsi black = rgb_to_hsi(0, 0, 0);
    EXPECT_EQ(black.saturation, 0);
    EXPECT_EQ(black.hue, 0);
    const Hsi grey = rgb_to_hsi(100, 100, 100);
    EXPECT_FALSE(std::isnan(grey.hue));
}

TEST(SysFontCacheTest, OneFontPerFaceAndSize)
{
    Kite::KiteAppBase app;
    SysFontCache& cache = SysFontCache::instance();
    // The cache is one shared instance, so it is emptied first to start from a known state, and
    // again at the end while app is still alive.
    cache.clear();
    auto arial12 = cache.get("Arial", 12);
    ASSERT_NE(arial12, nullptr);
    EXPECT_EQ(cache.get("Arial", 12), arial12);
    auto arial10 = cache.get("Arial", 10);
    EXPECT_NE(arial10, arial12);
    // Real system fonts differ between machines, so only the order of the heights is checked, not
    // their values.
    EXPECT_GT(arial12->GetHeight(), arial10->GetHeight());
    EXPECT_GT(arial12->StringWidth(L"Brackenfold"), 0);
    cache.clear();
    EXPECT_NE(cache.get("Arial", 12).get(), nullptr);
    cache.clear();
}

} // namespace
