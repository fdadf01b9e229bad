// A sample animation written by the a3d writer, loaded back with textures made here, and drawn through the real
// drawing context into a memory image by the software rasteriser at three times side by side: a textured quad
// moving right while it fades, and a sprite showing the cells of a two-cell sheet in a loop. The picture is
// compared pixel for pixel with the golden PNG beside this file; BRACKENFOLD_WRITE_GOLDEN=1 writes it afresh.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "animation/file/a3d_writer.h"
#include "animation/file/animation_loading.h"
#include "animation/render/animation_render.h"
#include "animation/scene/texture_cache.h"
#include "animation/scene/texture_controllers.h"
#include "appframework/codecs/image_files.h"
#include "tests/animation/file/file_fixtures.h"
#include "tests/animation/render/render_fixtures.h"
#include "tests/support/temp_dir.h"

namespace render_test {
namespace {

constexpr int panel = 64;
const float times[3] = {0.0f, 0.5f, 1.0f};

std::shared_ptr<Kite::MemoryImage> painted(int w, int h, std::uint32_t (*pixel)(int, int))
{
    auto image = texture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->GetBits()[x + w * y] = pixel(x, y);
    image->BitsChanged();
    return image;
}

// Answers the two textures the sample names.
class SampleTextures : public a3d::AnimationLoaderBase {
public:
    std::shared_ptr<Kite::Image> load_image(const std::string& path) override
    {
        if (path.ends_with("/tile"))
            return painted(16, 16, [](int x, int y) { return ((x / 4 + y / 4) % 2 ? 0xFFE0A020u : 0xFF2060C0u); });
        if (path.ends_with("/sheet"))
            return painted(32, 16, [](int x, int y) {
                // Left cell: a green disc on clear; right cell: a red ring.
                const int cx = x < 16 ? 8 : 24;
                const int d = (x - cx) * (x - cx) + (y - 8) * (y - 8);
                if (x < 16)
                    return d < 36 ? 0xFF30D040u : 0x00000000u;
                return d < 49 && d > 16 ? 0xFFD03030u : 0x00000000u;
            });
        return nullptr;
    }
};

a3d::Animation sample()
{
    a3d::Animation animation;
    // The tile: 24 x 24, moving from x 4 to x 28 while its alpha falls from 1 to 0.25.
    auto tile = quad(nullptr, 0, -24, 24, 24);
    tile->material().map().set_texture_name("tile.png");
    tile->transformation().set_position_interpolator(
        file_test::position_track({{0, Vec3(4, -4, 0)}, {1, Vec3(28, -4, 0)}}));
    tile->transformation().update_time_range();
    tile->transformation().set_loop_mode(0);
    tile->material().add_controller(file_test::alpha_controller({{0, 1}, {1, 0.25f}}));
    animation.objects.push_back(tile);

    // The sprite: a cell of the sheet centred at (44, 44), switching cells every half second, in a loop. Turned a
    // quarter back about x so that it faces the flat path's screen.
    auto sprite = boost::make_shared<a3d::Object>();
    sprite->set_render_type(2);
    sprite->material().set_diffuse_color(a3d::RgbaF{1, 1, 1, 1});
    const float half = 0.78539819f;
    sprite->transformation().set_rotation(oxlin::math::Quaternion<float>(std::sin(half), 0, 0, std::cos(half)));
    sprite->transformation().set_position(Vec3(44, -44, 0));
    sprite->transformation().set_end_time(0);
    a3d::MapFrame left;
    left.name = "sheet.png";
    left.uv[2] = 0.5f;
    left.uv[3] = 1;
    left.size[0] = left.size[1] = 16;
    a3d::MapFrame right = left;
    right.uv[0] = 0.5f;
    right.uv[2] = 1;
    sprite->material().map().set_frame_records({left, right});
    auto cells = boost::make_shared<a3d::TextureSequence>();
    cells->set_frame_count(2);
    cells->set_frame_time(0.5f);
    auto switcher = boost::make_shared<a3d::TextureAnimationController>();
    switcher->set_animation(cells);
    sprite->material().map().add_controller(switcher);
    animation.objects.push_back(sprite);
    return animation;
}

std::string golden_path() { return std::string(OX_ANIM_RENDER_DIR) + "/golden_three_times.png"; }

TEST(Golden, ThreeTimesSideBySide)
{
    ox_test::TempDir dir;
    a3d::TextureCache::instance().clear();
    const std::string file = dir.str() + "/sample.a3d";
    std::string error;
    ASSERT_TRUE(a3d::write_animation_file(file, sample(), {}, &error)) << error;
    SampleTextures textures;
    boost::shared_ptr<a3d::Animation> animation = a3d::create_animation(file, 2, textures);
    ASSERT_TRUE(animation);

    Kite::MemoryImage picture;
    picture.Create(3 * panel, panel);
    for (int i = 0; i < 3 * panel * panel; ++i)
        picture.GetBits()[i] = 0xFF303030u;
    picture.BitsChanged();
    {
        Kite::Graphics g(&picture);
        for (int i = 0; i < 3; ++i) {
            a3d::AnimationRender render;
            render.set_animation(animation);
            render.x = static_cast<float>(panel * i);
            render.set_time(times[i]);
            render.draw(&g);
        }
    }
    const std::uint32_t* bits = picture.GetBits();

    if (const char* write = std::getenv("BRACKENFOLD_WRITE_GOLDEN"); write && std::string(write) == "1") {
        ImageLib::Image out;
        out.width = 3 * panel;
        out.height = panel;
        out.pixels = new std::uint32_t[3 * panel * panel];
        std::copy(bits, bits + 3 * panel * panel, out.pixels);
        ASSERT_TRUE(ImageLib::WritePNGImage(golden_path(), out));
        GTEST_SKIP() << "wrote " << golden_path();
    }
    std::unique_ptr<ImageLib::Image> golden(ImageLib::GetPNGImage(golden_path()));
    ASSERT_TRUE(golden) << golden_path();
    ASSERT_EQ(golden->width, 3 * panel);
    ASSERT_EQ(golden->height, panel);
    int differing = 0;
    for (int y = 0; y < panel; ++y)
        for (int x = 0; x < 3 * panel; ++x)
            if (golden->pixels[x + 3 * panel * y] != bits[x + 3 * panel * y] && ++differing <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << bits[x + 3 * panel * y]
                              << ", golden " << golden->pixels[x + 3 * panel * y];
    EXPECT_EQ(differing, 0);
}

// What the picture must show, so that a golden written from a broken renderer is caught too.
TEST(Golden, TheGoldenShowsTheScene)
{
    std::unique_ptr<ImageLib::Image> golden(ImageLib::GetPNGImage(golden_path()));
    ASSERT_TRUE(golden);
    auto at = [&](int panel_index, int x, int y) { return golden->pixels[panel * panel_index + x + 3 * panel * y]; };
    const std::uint32_t background = 0xFF303030u;
    // The tile moves right: its left part is covered only at the start.
    EXPECT_NE(at(0, 8, 14), background);
    EXPECT_EQ(at(2, 8, 14), background);
    EXPECT_NE(at(2, 40, 14), background);
    // It fades: the last panel's tile is nearer the background than the first one's.
    auto distance = [&](std::uint32_t c) {
        return std::abs(static_cast<int>((c >> 16) & 0xFF) - 0x30) + std::abs(static_cast<int>(c & 0xFF) - 0x30);
    };
    EXPECT_LT(distance(at(2, 20 + 24, 14)), distance(at(0, 20, 14)));
    // The sprite's centre: the green disc, then the clear middle of the red ring, then the disc again.
    EXPECT_GT((at(0, 44, 44) >> 8) & 0xFF, 0xA0u);
    EXPECT_EQ(at(1, 44, 44), background);
    EXPECT_GT((at(1, 44 + 5, 44) >> 16) & 0xFF, 0xA0u);
    EXPECT_GT((at(2, 44, 44) >> 8) & 0xFF, 0xA0u);
}

} // namespace
} // namespace render_test
