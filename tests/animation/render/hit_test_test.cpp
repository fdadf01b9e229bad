// The screen rectangle of the flat chunks and the colour at a point, drawn by the software rasteriser.
#include "tests/animation/render/render_fixtures.h"

namespace render_test {
namespace {

// Four opaque blocks of 8 x 4 texels: red on the left, blue on the right, green 255 in the lower half, so that a
// filtered sample well inside a block reads the block's colour.
std::shared_ptr<Kite::MemoryImage> blocks(int w, int h)
{
    auto image = texture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->GetBits()[x + w * y] = (x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu) | (y < h / 2 ? 0 : 0xFF00u);
    image->BitsChanged();
    return image;
}

TEST(HitTest, NothingVisible)
{
    auto hidden = quad(texture(4, 4), 0, 0, 10, 10);
    hidden->set_visibility(0);
    for (auto animation : {scene({}), scene({hidden})}) {
        const a3d::Animation::Bounds r = animation->dimensions(0);
        EXPECT_EQ(r.min_x, 0);
        EXPECT_EQ(r.min_y, 0);
        EXPECT_EQ(r.max_x, 0);
        EXPECT_EQ(r.max_y, 0);
        EXPECT_EQ(animation->get_pixel(0, 0, 0, true, 1), 0u);
        EXPECT_TRUE(animation->chunks.empty());
    }
}

TEST(HitTest, DimensionsOfASceneLeftOfAndAboveItsOrigin)
{
    auto animation = scene({quad(texture(4, 4), -30, 10, 20, 10)});
    const a3d::Animation::Bounds r = animation->dimensions(0);
    EXPECT_FLOAT_EQ(r.min_x, -30.5f);
    EXPECT_FLOAT_EQ(r.min_y, -20.5f);
    EXPECT_FLOAT_EQ(r.max_x, -10.5f);
    EXPECT_FLOAT_EQ(r.max_y, -10.5f);
}

TEST(HitTest, PixelsOfTheSoftwarePath)
{
    // A 16 x 8 texture on a 16 x 8 quad: screen x from -0.5 to 15.5, y from -0.5 to 7.5.
    auto animation = scene({quad(blocks(16, 8), 0, -8, 16, 8)});
    struct Case {
        float x, y;
        std::uint32_t argb;
    };
    const Case cases[] = {
        {3, 1, 0xFFFF0000u},  {11, 1, 0xFF0000FFu}, {3, 6, 0xFFFFFF00u},
        {12, 6, 0xFF00FFFFu}, {15.5f, 0, 0}, // the right edge does not belong to it
        {0, 7.5f, 0},                        // nor the bottom one
        {-1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near_color(animation->get_pixel(c.x, c.y, 0, true, 1), c.argb)) << c.x << ", " << c.y;
    // The render-target form answers the same until the render targets draw.
    EXPECT_TRUE(near_color(animation->get_pixel(12, 6, 0, false, 1), 0xFF00FFFFu));
    a3d::Animation::release_pixel_image();
    a3d::Animation::release_pixel_image();
}

TEST(HitTest, ThreeDScenesAreInvisibleToTheSoftwarePath)
{
    auto animation = scene({quad(blocks(16, 8), 0, -8, 16, 8)});
    animation->is_3d = true;
    EXPECT_GT(animation->dimensions(0).max_x, 0);
    EXPECT_EQ(animation->get_pixel(6, 5, 0, true, 1), 0u);
}

} // namespace
} // namespace render_test
