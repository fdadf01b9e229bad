// Texture formats, textures and surfaces over the recording backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "d3d/core/excd3d.h"
#include "d3d/resources/texture.h"
#include "tests/d3d/device/device_fixture.h"
#include "tests/oxlin/core/log_capture.h"

namespace d3d = oxlin::g::d3d;
namespace t = ox_test::t;

namespace {

using Textures = ox_test::DeviceTest;

// A default configuration whose first adapter lacks the given formats. Both device types are
// changed, so the result does not depend on which one is used.
t::Config without(std::vector<D3DFORMAT> removed)
{
    t::Config config = t::default_config();
    for (t::DeviceTypeConfig* type : {&config.adapters[0].hal, &config.adapters[0].ref}) {
        auto& f = type->formats;
        for (D3DFORMAT r : removed)
            f.erase(std::remove(f.begin(), f.end(), r), f.end());
    }
    return config;
}

TEST_F(Textures, SubstitutesAreTheFirstCandidateTheDeviceTakes)
{
    // The formats taken from the device, the one asked for, and the one that should come back.
    struct Case {
        std::vector<D3DFORMAT> missing;
        D3DFORMAT wanted;
        D3DFORMAT answer;
    };
    for (const Case& c :
         {Case{{}, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8}, Case{{D3DFMT_A8R8G8B8}, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4},
          Case{{D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, D3DFMT_A8R8G8B8, D3DFMT_A8R3G3B2},
          Case{{D3DFMT_A8L8}, D3DFMT_A8L8, D3DFMT_A4L4}, Case{{D3DFMT_A8L8, D3DFMT_A4L4}, D3DFMT_A8L8, D3DFMT_UNKNOWN},
          Case{{D3DFMT_L8}, D3DFMT_L8, D3DFMT_UNKNOWN}}) {
        start(without(c.missing));
        EXPECT_EQ(device->find_texture_format(c.wanted, 0), c.answer) << c.missing.size() << " " << c.wanted;
        // The device goes first, then the library is shut down, so that the next start works from
        // its own configuration.
        device.reset();
        d3d::exit();
    }
}

TEST_F(Textures, FormatLookupFollowsTheUsage)
{
    start();
    EXPECT_EQ(device->find_texture_format(D3DFMT_X8R8G8B8, 0), D3DFMT_X8R8G8B8);
    // The same format is taken for plain and render-target textures but refused for dynamic ones,
    // so an answer for one usage says nothing about another.
    EXPECT_EQ(device->find_texture_format(D3DFMT_X8R8G8B8, D3DUSAGE_DYNAMIC), D3DFMT_UNKNOWN);
    EXPECT_EQ(device->find_texture_format(D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET), D3DFMT_X8R8G8B8);
    // Depth formats live in the depth-stencil table only.
    EXPECT_EQ(device->find_texture_format(D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL), D3DFMT_D24S8);
    EXPECT_EQ(device->find_texture_format(D3DFMT_D24S8, D3DUSAGE_RENDERTARGET), D3DFMT_UNKNOWN);
    EXPECT_EQ(device->find_texture_format(D3DFMT_D24S8, 0), D3DFMT_UNKNOWN);
    // DXT is not offered: the first colour candidate stands in.
    EXPECT_EQ(device->find_texture_format(D3DFMT_DXT1, 0), D3DFMT_A1R5G5B5);
    const auto& tables = *device->back_buffer_caps();
    EXPECT_EQ(tables.texture_formats.count(D3DFMT_D24S8), 1u); // entered with 0 when asked
    // Nothing asked for this colour format with depth-stencil usage, so that table has no entry
    // for it, not even an unknown one.
    EXPECT_EQ(tables.depth_stencil_texture_formats.count(D3DFMT_A8R8G8B8), 0u);
    EXPECT_EQ(tables.volume_texture_formats.at(D3DFMT_INDEX16), D3DFMT_INDEX16);
}

TEST(TextureFormats, TexelSizesAndPixelFormatCodes)
{
    struct Case {
        D3DFORMAT format;
        unsigned bytes;
        int code;
    };
    // Compressed formats count as 1 byte, although a DXT1 texel takes only half of one. They share
    // the codes of plain formats: DXT1 has that of A1R5G5B5, DXT3 and DXT5 that of A8R8G8B8.
    // Depth, index, alpha and luminance formats get 0.
    for (const Case& c :
         {Case{D3DFMT_A8R8G8B8, 4, 3}, Case{D3DFMT_X8R8G8B8, 4, 2}, Case{D3DFMT_R8G8B8, 3, 1},
          Case{D3DFMT_R5G6B5, 2, 4}, Case{D3DFMT_X1R5G5B5, 2, 5}, Case{D3DFMT_A1R5G5B5, 2, 6},
          Case{D3DFMT_X4R4G4B4, 2, 7}, Case{D3DFMT_A4R4G4B4, 2, 8}, Case{D3DFMT_P8, 1, 9}, Case{D3DFMT_DXT1, 1, 6},
          Case{D3DFMT_DXT3, 1, 3}, Case{D3DFMT_DXT5, 1, 3}, Case{D3DFMT_D24S8, 4, 0}, Case{D3DFMT_INDEX16, 2, 0},
          Case{D3DFMT_A8, 1, 0}, Case{D3DFMT_A8L8, 2, 0}, Case{D3DFMT_G16R16, 4, 0}}) {
        EXPECT_EQ(d3d::n_bytes(c.format), c.bytes) << c.format;
        EXPECT_EQ(d3d::pel_fmt_of(c.format), c.code) << c.format;
    }
    // Must exist before the loop, since it is to catch what n_bytes logs on its way to throwing.
    ox_test::DefaultLogTail log;
    for (D3DFORMAT unknown : {D3DFMT_A16B16G16R16, D3DFMT_UNKNOWN, D3DFMT_R32F}) {
        try {
            d3d::n_bytes(unknown);
            // Reached only when n_bytes returned, which is the failure here. The loop then goes on
            // to the next format.
            ADD_FAILURE() << unknown;
        } catch (const oxlin::Exception& e) {
            EXPECT_STREQ(e.what(), "d3d::n_bytes(unknown format)");
        }
    }
    // The log entry is compared with its path and number, so a change to either in n_bytes must be
    // made here too.
    EXPECT_NE(log.text().find("src/d3d/d3d(209) : oxlin::g::d3d::n_bytes : "), std::string::npos) << log.text();
}

TEST_F(Textures, PalettedTexturesFillTheirPaletteAndGiveTheSlotBack)
{
    start();
    std::uint32_t colours[16];
    // The first colour has four different bytes, so swapped channels would show. The low byte then
    // tells the 16 entries apart.
    for (std::uint32_t i = 0; i < 16; ++i)
        colours[i] = 0x01020300u + i;
    const oxlin::g::Palette palette(oxlin::g::format_rgba8888, 16, colours);
    d3d::Texture texture(device.get());
    texture.create(16, 16, D3DFMT_P8, 1, D3DPOOL_MANAGED, 0, 1, &palette);
    const unsigned slot = texture.palette_slot();
    ASSERT_TRUE(device->resources().palette_in_use.at(slot));

    PALETTEENTRY sent[256];
    ASSERT_EQ(d3d()->GetPaletteEntries(slot, sent), D3D_OK);
    std::uint32_t words[256];
    // A palette entry is four bytes, so copying them into words allows a direct comparison with
    // the colours given.
    std::memcpy(words, sent, sizeof words);
    EXPECT_TRUE(std::equal(colours, colours + 16, words));
    // The slot takes 256 entries. The 240 after the given 16 are filled with opaque white.
    EXPECT_EQ(std::count(words + 16, words + 256, 0xFFFFFFFFu), 240);
    ASSERT_NE(texture.pixel_format().palette, nullptr);
    // The texture's own palette keeps its real length of 16, unlike the filled slot on the device.
    EXPECT_EQ(texture.pixel_format().palette->count, 16u);

    std::unique_ptr<d3d::Surface> surface(texture.get_surface(0));
    EXPECT_EQ(surface->format.type, oxlin::g::format_p8);
    ASSERT_NE(surface->format.palette, nullptr);

    t::clear_calls();
    // Binding must also select the slot, because Direct3D has one current texture palette for all
    // paletted textures.
    texture.bind(0);
    EXPECT_EQ(t::call_texts("SetCurrentTexturePalette"),
              (std::vector<std::string>{"SetCurrentTexturePalette(" + std::to_string(slot) + ")"}));

    texture.release_all();
    // The slot has to be free again for the next paletted texture, as the device keeps a shared
    // table of them.
    EXPECT_FALSE(device->resources().palette_in_use.at(slot));
    EXPECT_EQ(texture.video_texture(), nullptr);
    EXPECT_EQ(texture.staging_texture(), nullptr);
}

TEST_F(Textures, MipLevelsAreResampledFromTheLevelAbove)
{
    start();
    d3d::Texture texture(device.get());
    // Nine levels is the full chain: 256 takes eight halvings to reach 1, and the top level is
    // added.
    texture.create(256, 64, D3DFMT_A8R8G8B8, 9, D3DPOOL_MANAGED, 0, 1, nullptr);
    ASSERT_EQ(texture.level_count(), 9u);
    {
        // The scope ends the surface before the levels are made from it. Only this level is
        // filled, so the colour can reach the others through resampling alone.
        std::unique_ptr<d3d::Surface> top(texture.get_surface(0));
        top->fill(0xFF336699u);
    }
    texture.generate_mip_levels();
    EXPECT_TRUE(texture.dirty());
    // The height reaches 1 at level 6 and stays there while the width goes on from 4 to 1.
    const std::pair<UINT, UINT> sizes[] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4},
                                           {8, 2},    {4, 1},    {2, 1},   {1, 1}};
    unsigned expected_bytes = 0;
    for (UINT level = 0; level < 9; ++level) {
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture.staging_texture()->GetLevelDesc(level, &desc), D3D_OK);
        EXPECT_EQ(std::pair(desc.Width, desc.Height), sizes[level]) << level;
        expected_bytes += 4 * desc.Width * desc.Height;
        std::unique_ptr<d3d::Surface> s(texture.get_surface(level));
        // Looks at the last texel of the level. One even colour must come out unchanged, whatever
        // the filter.
        EXPECT_EQ(s->get_pixel(static_cast<int>(desc.Width) - 1, static_cast<int>(desc.Height) - 1), 0xFF336699u)
            << level;
    }
    // The whole chain counts: 21847 texels of 4 bytes are 87388 bytes.
    EXPECT_EQ(texture.memory_size(), expected_bytes);

    // Nothing to make for one level.
    d3d::Texture single(device.get());
    single.create(16, 16, D3DFMT_A8R8G8B8, 1, D3DPOOL_MANAGED, 0, 1, nullptr);
    single.generate_mip_levels();
    // A texture with one level is left alone and not even marked for upload.
    EXPECT_FALSE(single.dirty());
}

// The text the backend records for a lock of a 32 by 32 level. A lock without a rectangle is
// expected to arrive as the full one.
std::string lock_text(IDirect3DSurface9* level, const std::string& flags)
{
    return "Surface::LockRect(#" + std::to_string(t::object_id(level)) + ", {0, 0, 32, 32}, " + flags + ")";
}

TEST_F(Textures, SurfaceLocksAskForTheModesFlags)
{
    start();
    IDirect3DTexture9* dynamic =
        device->create_direct3d_texture(32, 32, D3DFMT_A8R8G8B8, 1, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT);
    IDirect3DTexture9* plain = device->create_direct3d_texture(32, 32, D3DFMT_A8R8G8B8, 1, 0, D3DPOOL_SYSTEMMEM);
    for (IDirect3DTexture9* texture : {dynamic, plain}) {
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        // The reference from GetSurfaceLevel is handed to the wrapper; the test does not release
        // the level itself.
        d3d::Surface surface(level, nullptr);
        EXPECT_EQ(surface.width, 32);
        EXPECT_EQ(surface.format.type, oxlin::g::format_rgba8888);
        t::clear_calls();
        // Mode 1 asks for read-only (16). Mode 3 asks for discard (8192), but only on the dynamic
        // texture, since Direct3D allows it nowhere else. Modes 0 and 2 pass no flags.
        for (int mode : {1, 3, 0, 2}) {
            oxlin::g::Image::Lock lock(surface, nullptr, mode);
            EXPECT_NE(lock.buffer, nullptr);
            // A row of 32 texels at 4 bytes is 128 bytes; the driver may pad it, hence no
            // equality.
            EXPECT_GE(lock.pitch, 128);
        }
        const std::string discard = texture == dynamic ? "8192" : "0";
        EXPECT_EQ(t::call_texts("Surface::LockRect"),
                  (std::vector<std::string>{lock_text(level, "16"), lock_text(level, discard), lock_text(level, "0"),
                                            lock_text(level, "0")}));
        // Each lock object gives its lock back when it goes out of scope, so four passes make four
        // unlocks.
        EXPECT_EQ(calls("Surface::UnlockRect"), 4u);
        EXPECT_THROW(surface.clone(), oxlin::Exception);
    }
    dynamic->Release();
    plain->Release();
}

TEST_F(Textures, DefaultPoolTexturesUploadOncePerLoss)
{
    start();
    d3d::Texture texture(device.get());
    texture.create(64, 64, D3DFMT_A8R8G8B8, 1, D3DPOOL_DEFAULT, 0, 1, nullptr);
    // In the default pool only the staging copy exists at first; the video copy waits for the
    // first bind.
    EXPECT_EQ(texture.video_texture(), nullptr);
    ASSERT_NE(texture.staging_texture(), nullptr);
    // Only video memory is counted: 0 before the bind, 64 * 64 * 4 = 16384 after it.
    EXPECT_EQ(texture.memory_size(), 0u);
    texture.bind(0);
    EXPECT_EQ(device->texture(0), texture.video_texture());
    EXPECT_EQ(texture.memory_size(), 64u * 64 * 4);

    {
        std::unique_ptr<d3d::Surface> s(texture.get_surface(0));
        s->fill(0xFF00FF00u);
    }
    // Default-pool objects must be gone before a device can be reset. The staging copy stays, so
    // the texture is marked dirty and can be uploaded again.
    device->free_all_video_mem();
    EXPECT_EQ(texture.video_texture(), nullptr);
    EXPECT_TRUE(texture.dirty());
    // The binding is dropped as well, or the device would go on holding a texture that was given
    // up.
    EXPECT_EQ(device->texture(0), nullptr);

    t::clear_calls();
    texture.bind(0);
    // The second bind finds the copy made, filled and bound, so it adds none of the calls counted
    // below.
    texture.bind(0);
    EXPECT_EQ(calls("CreateTexture"), 1u);
    EXPECT_EQ(calls("UpdateTexture"), 1u);
    EXPECT_EQ(calls("SetTexture"), 1u);
    EXPECT_TRUE(texture.uploaded(0));
}

} // namespace
