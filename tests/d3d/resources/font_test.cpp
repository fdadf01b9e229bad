// The font atlas of the device and the creation mend for a device that is lost while resources are made.
#include <gtest/gtest.h>

#include "d3d/resources/font.h"
#include "d3d/resources/texture.h"
#include "d3d/resources/vertex_buffer.h"
#include "tests/d3d/device/device_fixture.h"

namespace d3d = oxlin::g::d3d;
namespace t = ox_test::t;

namespace {

using Fonts = ox_test::DeviceTest;

// Every texel of the atlas's first level, row by row.
std::vector<std::uint16_t> texels(d3d::Texture& texture)
{
    // The caller owns the surface. It is declared before the lock so that the lock is undone first
    // when the function returns.
    std::unique_ptr<d3d::Surface> s(texture.get_surface(0));
    std::vector<std::uint16_t> out;
    oxlin::g::Image::Lock lock(*s, nullptr, 1);
    for (int y = 0; y < s->height; ++y) {
        // The pitch is in bytes and may exceed the width, so the step is taken on the byte pointer
        // before the cast. Reading 16-bit texels fits the A4R4G4B4 format of the atlas.
        const auto* row = reinterpret_cast<const std::uint16_t*>(lock.buffer + y * lock.pitch);
        out.insert(out.end(), row, row + s->width);
    }
    return out;
}

TEST(FontAtlas, SizeFollowsThePointSize)
{
    // The pairs sit on both sides of each limit: 20 still fits 256 and 21 needs 512, 40 still fits
    // 512 and 41 needs 1024.
    for (auto [points, side] :
         {std::pair{8, 256u}, std::pair{20, 256u}, std::pair{21, 512u}, std::pair{40, 512u}, std::pair{41, 1024u}})
        EXPECT_EQ(d3d::font_texture_size(points), side) << points;
}

TEST_F(Fonts, DeviceFontLaysOutNinetySevenCharactersInRows)
{
    start();
    const d3d::Font& font = *device->font();
    const d3d::FontGlyphTable& g = font.glyphs();
    ASSERT_NE(font.texture(), nullptr);
    EXPECT_EQ(font.texture()->width(), 256u);
    EXPECT_EQ(font.texture()->format(), D3DFMT_A4R4G4B4);
    EXPECT_EQ(font.texture()->pool(), D3DPOOL_MANAGED);
    EXPECT_EQ(g.first, 32);
    EXPECT_EQ(g.last, 128);
    EXPECT_EQ(g.map.size(), 97u);
    // Characters outside the range give an empty rectangle, both above it (300) and just below it
    // (31).
    EXPECT_EQ(g.lookup(300), d3d::GlyphRect{});
    EXPECT_EQ(g.lookup(31), d3d::GlyphRect{});
    EXPECT_EQ(g.lookup('A'), g.map.at('A'));

    int rows = 1;
    // The rectangles are fractions of the texture, so the checks multiply by 256 to get texels.
    // Each glyph is compared with the one before it, which works because they are laid out in
    // character order.
    for (int c = 32; c <= 128; ++c) {
        const d3d::GlyphRect& r = g.lookup(static_cast<std::uint32_t>(c));
        EXPECT_GE(r.left, 0.0f) << c;
        EXPECT_GE(r.top, 0.0f) << c;
        EXPECT_LE(r.right, 1.0f) << c;
        EXPECT_LE(r.bottom, 1.0f) << c;
        EXPECT_GE(r.right, r.left) << c;
        // Only 33 to 126 must have a width. The space and the last two characters are allowed an
        // empty one here.
        if (c > 32 && c < 127) {
            EXPECT_GT(r.right, r.left) << c;
        }
        EXPECT_GT(r.bottom, r.top) << c;
        if (c == 32)
            continue;
        const d3d::GlyphRect& p = g.lookup(static_cast<std::uint32_t>(c - 1));
        if (r.left == 0.0f) {
            // A new row starts one texel below the previous glyph's height.
            ++rows;
            // For example, a first row at 0 with glyphs 17 high puts the next row at 18.
            EXPECT_FLOAT_EQ(r.top * 256, p.top * 256 + (p.bottom - p.top) * 256 + 1) << c;
        } else {
            // Within a row one texel separates neighbours, which keeps texture filtering from
            // mixing the edge of one glyph into the next.
            EXPECT_FLOAT_EQ(r.left * 256, p.right * 256 + 1) << c;
            EXPECT_EQ(r.top, p.top) << c;
        }
    }
    // Makes sure that the new-row branch above has really run.
    EXPECT_GT(rows, 1);
    // With 96 dots per inch the cell is 15 pixels: Liberation Sans is 17 high at that size.
    EXPECT_FLOAT_EQ((g.lookup('A').bottom - g.lookup('A').top) * 256, 17.0f);
    // The width of the space is kept in texels, while the rectangle is in fractions.
    EXPECT_FLOAT_EQ(g.space_width, (g.lookup(32).right - g.lookup(32).left) * 256);
    EXPECT_GT(g.space_width, 1.0f);

    // White texels whose alpha is the coverage; nothing where no ink is.
    const std::vector<std::uint16_t> all = texels(*font.texture());
    int inked = 0;
    for (std::uint16_t texel : all) {
        // The top four bits are alpha and the other twelve are colour. 0x8FFF passes as white at
        // partial coverage; 0x8777, with the colour darkened too, would not.
        EXPECT_TRUE(texel == 0 || (texel & 0x0FFF) == 0x0FFF) << std::hex << texel;
        inked += texel != 0;
    }
    // An atlas with nothing drawn would pass the check on each texel, so a minimum of ink is asked
    // for.
    EXPECT_GT(inked, 500);
    const d3d::GlyphRect& blank = g.lookup(32);
    for (int y = static_cast<int>(blank.top * 256); y < static_cast<int>(blank.bottom * 256); ++y)
        for (int x = static_cast<int>(blank.left * 256); x < static_cast<int>(blank.right * 256); ++x)
            EXPECT_EQ(all[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)], 0) << x << "," << y;
}

TEST_F(Fonts, SmallerTextureIsConvertedWithinItsOwnSize)
{
    t::Config config = t::default_config();
    // Both device types get the limit, so it holds whichever of them the device is made with.
    for (t::DeviceTypeConfig* type : {&config.adapters[0].hal, &config.adapters[0].ref}) {
        type->caps.MaxTextureWidth = 128;
        type->caps.MaxTextureHeight = 128;
    }
    start(config);
    const d3d::Font& font = *device->font();
    EXPECT_EQ(font.texture()->width(), 128u);
    EXPECT_EQ(font.texture()->height(), 128u);
    // The layout still assumes 256: the cell shrinks by the scale, and the rectangles are in 256ths.
    const d3d::GlyphRect& a = font.glyphs().lookup('A');
    // The cell is 17 high at full size, and half of that is 8.5. The bound of 12 allows for
    // rounding but still fails a cell that was not scaled.
    EXPECT_LT((a.bottom - a.top) * 256, 12.0f);
    const std::vector<std::uint16_t> all = texels(*font.texture());
    EXPECT_EQ(all.size(), 128u * 128);
    EXPECT_GT(std::count_if(all.begin(), all.end(), [](std::uint16_t v) { return v != 0; }), 100);
}

TEST_F(Fonts, ResourcesMadeWhileTheDeviceIsLostTouchNoObject)
{
    start();
    // Makes the next CreateTexture fail as on a lost device. Creation must then carry on without
    // an object and not throw.
    t::fail_call("CreateTexture", 1, D3DERR_DEVICELOST);
    d3d::Font font;
    font.create(device.get(), "Arial", 11, 1, 0, 32, 128);
    ASSERT_NE(font.texture(), nullptr);
    EXPECT_EQ(font.texture()->staging_texture(), nullptr);
    // The glyph table is complete although there is no texture behind it.
    EXPECT_EQ(font.glyphs().map.size(), 97u);
    std::unique_ptr<d3d::Surface> surface(font.texture()->get_surface(0));
    EXPECT_EQ(surface->surface(), nullptr);
    {
        // Locking a surface over null gives a null buffer, and the end of the scope must also cope
        // with having nothing to unlock.
        oxlin::g::Image::Lock lock(*surface, nullptr, 2);
        EXPECT_EQ(lock.buffer, nullptr);
    }
    font.texture()->bind(0);
    EXPECT_EQ(device->texture(0), nullptr);

    // A default-pool texture whose staging copy could not be made binds its video copy without an upload.
    t::fail_call("CreateTexture", 1, D3DERR_DEVICELOST);
    d3d::Texture texture(device.get());
    texture.create(32, 32, D3DFMT_A8R8G8B8, 1, D3DPOOL_DEFAULT, 0, 1, nullptr);
    EXPECT_EQ(texture.staging_texture(), nullptr);
    EXPECT_EQ(texture.level_count(), 1u);
    t::clear_calls();
    texture.bind(0);
    EXPECT_EQ(calls("UpdateTexture"), 0u);

    // The Direct3D buffer is made at the first lock and not in init, so the failure shows up in
    // lock as a null pointer.
    t::fail_call("CreateVertexBuffer", 1, D3DERR_DEVICELOST);
    d3d::VertexBuffer buffer(device.get());
    buffer.init(256, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT);
    EXPECT_EQ(buffer.lock(0, 64, D3DLOCK_DISCARD), nullptr);
    EXPECT_EQ(buffer.lock_count(), 0u);
    // A discard lock of 64 bytes would have moved the position to 64. A lock that gave no memory
    // leaves it alone.
    EXPECT_EQ(buffer.write_position(), 0u);
    // Unlocking after the null lock must be harmless, so callers need not treat the lost device
    // apart.
    buffer.unlock();
    EXPECT_EQ(buffer.lock_count(), 0u);
    // Made at the next use.
    EXPECT_NE(buffer.lock(0, 64, D3DLOCK_DISCARD), nullptr);
    buffer.unlock();
}

} // namespace
