// Texture data: the size rule, tile layouts, formats, uploads with their padding, tile lookups and failures.
#include "appframework/d3d/rt_image.h"
#include "tests/appframework/d3d/d3d_fixture.h"

namespace d3d_test {
namespace {

using Kite::TextureData;

TEST(TextureSize, PreferredSizesTable)
{
    const std::pair<int, int> table[] = {{0, 1},     {3, 4},     {44, 64},     {65, 128},  {129, 128},  {480, 512},
                                         {640, 512}, {700, 128}, {1000, 1024}, {1100, 64}, {2047, 2048}};
    for (auto [n, want] : table)
        EXPECT_EQ(Kite::PreferredTextureSize(n), want) << n;
}

struct Layout {
    int w, h, flags;
    bool pow2;
    int tile_w, tile_h, columns, rows;
    std::vector<std::pair<int, int>> sizes; // of the tiles, row-major, when listed
};

TEST(TextureLayout, TilesFollowTheLimits)
{
    const Layout layouts[] = {
        {300, 200, 0, true, 256, 256, 2, 1, {{256, 256}, {64, 256}}},
        {257, 100, 0, true, 256, 128, 2, 1, {{256, 128}, {2, 128}}},
        {256, 256, 0, true, 256, 256, 1, 1, {{256, 256}}},
        {300, 200, Kite::TextureFlagTiles64, true, 64, 64, 5, 4, {}},
        {300, 200, 0, false, 300, 200, 1, 1, {{300, 200}}},
    };
    for (const Layout& l : layouts) {
        pow2_limits(l.pow2);
        auto image = make_image(l.w, l.h);
        image->mTextureFlags = l.flags;
        TextureData data;
        data.LayoutTiles(image.get());
        EXPECT_EQ(data.mTileWidth, l.tile_w) << l.w << "x" << l.h;
        EXPECT_EQ(data.mTileHeight, l.tile_h) << l.w << "x" << l.h;
        EXPECT_EQ(data.mColumns, l.columns) << l.w << "x" << l.h;
        EXPECT_EQ(data.mRows, l.rows) << l.w << "x" << l.h;
        if (l.flags & Kite::TextureFlagTiles64) {
            for (const auto& tile : data.mTiles) {
                EXPECT_EQ(tile.mWidth, 64);
                EXPECT_EQ(tile.mHeight, 64);
            }
        }
        for (std::size_t i = 0; i < l.sizes.size(); ++i) {
            EXPECT_EQ(data.mTiles[i].mWidth, l.sizes[i].first) << l.w << "x" << l.h << " tile " << i;
            EXPECT_EQ(data.mTiles[i].mHeight, l.sizes[i].second) << l.w << "x" << l.h << " tile " << i;
        }
    }
    pow2_limits();
    auto image = make_image(300, 200);
    TextureData data;
    data.LayoutTiles(image.get());
    EXPECT_FLOAT_EQ(data.mMaxU, 1.171875f);
    EXPECT_FLOAT_EQ(data.mMaxV, 0.78125f);
}

TEST(TextureLayout, EightHundredBySixHundred)
{
    pow2_limits();
    auto image = make_image(800, 600);
    TextureData data;
    data.LayoutTiles(image.get());
    ASSERT_EQ(data.mColumns, 4);
    ASSERT_EQ(data.mRows, 10);
    EXPECT_EQ(data.mTileWidth, 256);
    EXPECT_EQ(data.mTileHeight, 64);
    auto tile = [&](int c, int r) { return std::pair(data.mTiles[r * 4 + c].mWidth, data.mTiles[r * 4 + c].mHeight); };
    EXPECT_EQ(tile(0, 0), std::pair(256, 64));
    EXPECT_EQ(tile(3, 0), std::pair(32, 64));
    EXPECT_EQ(tile(0, 9), std::pair(256, 32));
    EXPECT_EQ(tile(3, 9), std::pair(32, 32));
}

TEST_F(D3DTest, FormatsFollowThePixelsAndTheFlags)
{
    start();
    struct Case {
        bool opaque;
        int flags;
        D3DFORMAT want;
    };
    const Case cases[] = {
        {true, 0, D3DFMT_R5G6B5},
        {true, Kite::TextureFlagNo565, D3DFMT_A8R8G8B8},
        {false, Kite::TextureFlagPrefer4444, D3DFMT_A4R4G4B4},
        {false, 0, D3DFMT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        Kite::MemoryImage* image = keep(make_image(64, 64, 0xFF123456u, c.opaque));
        image->mTextureFlags = c.flags;
        t::clear_calls();
        ASSERT_TRUE(d3d->GetTextureData(image));
        const auto created = t::call_texts("CreateTexture");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0], "CreateTexture(64, 64, 1, 0, " + std::to_string(c.want) + ", " +
                                  std::to_string(D3DPOOL_MANAGED) + ")");
    }
    EXPECT_EQ(Kite::ToA4R4G4B4(0x80FF8040u), 0x8F84);
    EXPECT_EQ(Kite::ToR5G6B5(0xFFFF8040u), 0xFC08);
}

// The texels of level 0 of a texture, row by row.
std::vector<std::uint32_t> texels(IDirect3DTexture9* texture, int w, int h)
{
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t v;
            std::memcpy(&v, static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            out.push_back(v);
        }
    texture->UnlockRect(0);
    return out;
}

// A colour-keyed picture (every pixel clear or solid) has no alpha channel but has holes: it is never made R5G6B5,
// whose texels are all opaque, and its clear pixels stay clear on the texture.
TEST_F(D3DTest, AColourKeyedPictureKeepsItsClearPixels)
{
    start();
    pow2_limits();
    Kite::MemoryImage* image = keep(make_image(4, 4, 0xFF336699u, true));
    std::uint32_t* bits = image->GetBits();
    bits[1] = bits[6] = 0x00000000u;
    image->mHasTrans = true;
    t::clear_calls();
    ASSERT_TRUE(d3d->GetTextureData(image));
    const auto created = t::call_texts("CreateTexture");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], "CreateTexture(4, 4, 1, 0, " + std::to_string(D3DFMT_A8R8G8B8) + ", " +
                              std::to_string(D3DPOOL_MANAGED) + ")");
    const auto t4 = texels(image->mTextureData->mTiles[0].mTexture, 4, 2);
    EXPECT_EQ(t4[0], 0xFF336699u);
    EXPECT_EQ(t4[1] >> 24, 0u);
    EXPECT_EQ(t4[6] >> 24, 0u);
    EXPECT_EQ(t4[7], 0xFF336699u);
}

TEST_F(D3DTest, UploadPadsTheLastColumnAndRow)
{
    start();
    pow2_limits();
    Kite::MemoryImage* image = keep(make_image(3, 3));
    std::uint32_t* bits = image->GetBits();
    for (int i = 0; i < 9; ++i)
        bits[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
    ASSERT_TRUE(d3d->GetTextureData(image));
    const TextureData& data = *image->mTextureData;
    ASSERT_EQ(data.mTiles.size(), 1u);
    ASSERT_EQ(data.mTiles[0].mWidth, 4);
    ASSERT_EQ(data.mTiles[0].mHeight, 4);
    const auto t4 = texels(data.mTiles[0].mTexture, 4, 4);
    const std::vector<std::uint32_t> want = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000003, 0xFF000004, 0xFF000005,
                                             0xFF000006, 0xFF000006, 0xFF000007, 0xFF000008, 0xFF000009, 0xFF000009,
                                             0xFF000007, 0xFF000008, 0xFF000009, 0xFF000009};
    EXPECT_EQ(t4, want);

    // A change of the pixels uploads again into the same texture.
    bits = image->GetBits();
    bits[0] = 0xFFABCDEFu;
    image->BitsChanged();
    t::clear_calls();
    ASSERT_TRUE(d3d->GetTextureData(image));
    EXPECT_TRUE(t::call_texts("CreateTexture").empty());
    EXPECT_EQ(texels(image->mTextureData->mTiles[0].mTexture, 1, 1)[0], 0xFFABCDEFu);
}

TEST_F(D3DTest, TileAtAPixel)
{
    start();
    pow2_limits();
    Kite::MemoryImage* image = keep(make_image(300, 200));
    ASSERT_TRUE(d3d->GetTextureData(image));
    TextureData& data = *image->mTextureData;
    int w = 100;
    int h = 50;
    float lu, tv, ru, bv;
    EXPECT_EQ(data.GetTileAt(260, 10, w, h, lu, tv, ru, bv), data.mTiles[1].mTexture);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 50);
    EXPECT_FLOAT_EQ(lu, 4.0f / 64);
    EXPECT_FLOAT_EQ(ru, 1.0f);
    EXPECT_FLOAT_EQ(tv, 10.0f / 256);
    EXPECT_FLOAT_EQ(bv, 60.0f / 256);
    EXPECT_EQ(data.GetTileAt(-1, 0, w, h, lu, tv, ru, bv), nullptr);
    EXPECT_EQ(data.GetTileAt(600, 0, w, h, lu, tv, ru, bv), nullptr);
}

TEST_F(D3DTest, CreationFailingAtATileIsRetriedAtTheNextDraw)
{
    start();
    pow2_limits();
    Kite::MemoryImage* image = keep(make_image(300, 200));
    const int before = t::live(t::Kind::texture);
    t::fail_call("CreateTexture", 2, D3DERR_DEVICELOST); // a lost device gives no texture
    EXPECT_FALSE(d3d->GetTextureData(image));
    EXPECT_EQ(image->mTextureData->mFormatKind, Kite::TextureKindNone);
    EXPECT_EQ(t::live(t::Kind::texture), before + 1);
    t::clear_calls();
    EXPECT_TRUE(d3d->GetTextureData(image));
    EXPECT_EQ(t::call_texts("CreateTexture").size(), 2u);
    EXPECT_EQ(t::live(t::Kind::texture), before + 2); // the first try's texture was released
}

TEST_F(D3DTest, AnImagePurgedBeforeItsFirstUploadIsPurgedAgain)
{
    start();
    Kite::MemoryImage* image = keep(make_image(64, 64, 0));
    image->PurgeBits();
    ASSERT_FALSE(image->HasBits());
    ASSERT_TRUE(d3d->GetTextureData(image));
    EXPECT_FALSE(image->HasBits());
    EXPECT_TRUE(image->HasCompressedBits());
    // An image that was not purged keeps its bits.
    Kite::MemoryImage* plain = keep(make_image(64, 64, 0));
    ASSERT_TRUE(d3d->GetTextureData(plain));
    EXPECT_TRUE(plain->HasBits());
}

// A picture as the files give it (SetBits keeps the purge-after-texture flag on) is held compressed once its
// texture has the pixels; the texels, a read of its bits and the texture made again after a device loss all
// still show the picture; a picture drawn into after its upload keeps its bits.
TEST_F(D3DTest, AFilePictureIsPurgedOnceItsTextureHoldsThePixels)
{
    start();
    std::vector<std::uint32_t> pixels(64 * 64);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 7 == 0 ? 0x80123456u : 0xFFABCDEFu; // partly transparent: an 8888 texture
    Kite::MemoryImage* image = keep(std::make_unique<Kite::MemoryImage>());
    image->SetBits(pixels.data(), 64, 64, true);
    ASSERT_TRUE(image->GetPurgeAfterTexture());
    ASSERT_TRUE(d3d->GetTextureData(image));
    EXPECT_FALSE(image->HasBits());
    EXPECT_TRUE(image->HasCompressedBits());
    EXPECT_EQ(texels(image->mTextureData->mTiles[0].mTexture, 64, 64), pixels);
    const int change_count = image->mChangeCount;
    ASSERT_NE(image->GetBits(), nullptr);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image->GetBits()));
    EXPECT_EQ(image->mChangeCount, change_count);

    // The bits read back stay until the next upload needs them; the lost texture is made from them again.
    image->PurgeBits();
    t::script_present({D3DERR_DEVICELOST});
    d3d->Present();
    ASSERT_EQ(image->mTextureData, nullptr);
    ASSERT_TRUE(d3d->GetTextureData(image));
    EXPECT_EQ(texels(image->mTextureData->mTiles[0].mTexture, 64, 64), pixels);
    EXPECT_FALSE(image->HasBits());

    // Drawn into in memory after its upload: the next upload leaves the bits alone.
    image->GetBits()[0] = 0xFF00FF00u;
    image->BitsChanged();
    ASSERT_TRUE(d3d->GetTextureData(image));
    EXPECT_TRUE(image->HasBits());
    EXPECT_EQ(texels(image->mTextureData->mTiles[0].mTexture, 1, 1)[0], 0xFF00FF00u);
}

// Textures no draw asked for during ten seconds of frames are dropped; those in use stay, render targets stay, and
// the next draw of a dropped one makes it again from the image's pixels.
TEST_F(D3DTest, TexturesUnusedForTenSecondsOfFramesAreDroppedAndMadeAgain)
{
    start();
    Kite::MemoryImage* idle = keep(make_image(64, 64, 0x80102030u));
    Kite::MemoryImage* busy = keep(make_image(32, 32));
    auto target = std::make_unique<Kite::RTImage>(app.get(), d3d);
    target->Create(16, 16);
    ASSERT_TRUE(d3d->GetTextureData(idle));
    ASSERT_TRUE(d3d->GetTextureData(target.get()));
    const int before = t::live(t::Kind::texture);
    for (int frame = 0; frame < 600; ++frame) {
        ASSERT_TRUE(d3d->GetTextureData(busy));
        d3d->Present();
    }
    EXPECT_NE(idle->mTextureData, nullptr); // not yet past the limit
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_TRUE(d3d->GetTextureData(busy));
        d3d->Present();
    }
    EXPECT_EQ(idle->mTextureData, nullptr);
    EXPECT_EQ(d3d->mTexturedImages.count(idle), 0u);
    EXPECT_NE(busy->mTextureData, nullptr);
    EXPECT_NE(target->mTextureData, nullptr);
    EXPECT_EQ(t::live(t::Kind::texture), before); // the busy one's came, the idle one's went

    ASSERT_TRUE(d3d->GetTextureData(idle));
    EXPECT_EQ(texels(idle->mTextureData->mTiles[0].mTexture, 1, 1)[0], 0x80102030u);
    target.reset();
}

// A picture whose textures went for lack of use and whose pixels a software draw then restored is purged again
// at the next look; deleting it there leaves nothing behind for the look to meet.
TEST_F(D3DTest, APictureRestoredAfterItsTexturesWentIsPurgedAgain)
{
    start();
    const std::vector<std::uint32_t> pixels(32 * 32, 0x80405060u);
    auto picture = std::make_unique<Kite::MemoryImage>();
    picture->SetBits(pixels.data(), 32, 32, true);
    ASSERT_TRUE(d3d->GetTextureData(picture.get()));
    for (int frame = 0; frame < 660; ++frame)
        d3d->Present();
    ASSERT_EQ(picture->mTextureData, nullptr);
    ASSERT_NE(picture->GetBits(), nullptr);
    for (int frame = 0; frame < 60; ++frame)
        d3d->Present();
    EXPECT_FALSE(picture->HasBits());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture->GetBits()));
    picture.reset();
    for (int frame = 0; frame < 60; ++frame)
        d3d->Present();
}

// A purged picture whose pixels a software draw restored goes back to its compressed copy at the next look;
// one changed since keeps its new pixels.
TEST_F(D3DTest, RestoredPicturesArePurgedAgainAndChangedOnesKeepTheirPixels)
{
    start();
    const std::vector<std::uint32_t> pixels(32 * 32, 0x80405060u);
    Kite::MemoryImage* restored = keep(std::make_unique<Kite::MemoryImage>());
    restored->SetBits(pixels.data(), 32, 32, true);
    Kite::MemoryImage* changed = keep(std::make_unique<Kite::MemoryImage>());
    changed->SetBits(pixels.data(), 32, 32, true);
    ASSERT_TRUE(d3d->GetTextureData(restored));
    ASSERT_TRUE(d3d->GetTextureData(changed));
    ASSERT_FALSE(restored->HasBits());
    ASSERT_NE(restored->GetBits(), nullptr);
    changed->GetBits()[5] = 0xFF000000u;
    changed->BitsChanged();
    for (int frame = 0; frame < 60; ++frame)
        d3d->Present();
    EXPECT_FALSE(restored->HasBits());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), restored->GetBits()));
    ASSERT_TRUE(changed->HasBits());
    EXPECT_EQ(changed->GetBits()[5], 0xFF000000u);
}

// A picture loaded and never drawn (a cache's copy no screen shows) goes to its compressed copy once two seconds of
// frames have passed with it unchanged, and gives back the same pixels; one drawn into meanwhile, a volatile one
// and one that does not compress keep their pixels.
TEST_F(D3DTest, APictureNoDrawUsedGoesToItsCompressedCopyAfterTwoSecondsOfFrames)
{
    start();
    std::vector<std::uint32_t> pixels(64 * 64, 0x80405060u);
    Kite::MemoryImage* loaded = keep(std::make_unique<Kite::MemoryImage>());
    loaded->SetBits(pixels.data(), 64, 64, true);
    Kite::MemoryImage* drawn_into = keep(make_image(64, 64));
    Kite::MemoryImage* volatile_one = keep(make_image(64, 64));
    volatile_one->mIsVolatile = true;
    // Each pixel its own value, every byte of it: nothing for the compressor to find.
    std::vector<std::uint32_t> noise(64 * 64);
    std::uint32_t state = 1;
    for (std::uint32_t& p : noise)
        p = state = state * 1664525u + 1013904223u;
    Kite::MemoryImage* noisy = keep(std::make_unique<Kite::MemoryImage>());
    noisy->SetBits(noise.data(), 64, 64, true);
    // A look every 60 frames: the loaded picture's second look finds it unchanged for one second, its third for two.
    for (int frame = 0; frame < 120; ++frame) {
        if (frame % 50 == 0)
            drawn_into->BitsChanged();
        d3d->Present();
    }
    EXPECT_TRUE(loaded->HasBits());
    for (int frame = 0; frame < 120; ++frame) {
        if (frame % 50 == 0)
            drawn_into->BitsChanged();
        d3d->Present();
    }
    EXPECT_FALSE(loaded->HasBits());
    EXPECT_TRUE(loaded->HasCompressedBits());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), loaded->GetBits()));
    EXPECT_TRUE(drawn_into->HasBits());
    EXPECT_TRUE(volatile_one->HasBits());
    EXPECT_TRUE(noisy->HasBits());
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), noisy->GetBits()));
    // Its first draw still makes the texture from the same pixels.
    ASSERT_TRUE(d3d->GetTextureData(loaded));
    EXPECT_EQ(texels(loaded->mTextureData->mTiles[0].mTexture, 1, 1)[0], 0x80405060u);
}

TEST_F(D3DTest, ARenderTargetIsItsOwnOneTile)
{
    start();
    auto target = std::make_unique<Kite::RTImage>(app.get(), d3d);
    target->Create(100, 50);
    IDirect3DTexture9* texture = target->GetRenderTarget();
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(d3d->GetTextureData(target.get()));
    const TextureData& data = *target->mTextureData;
    ASSERT_EQ(data.mTiles.size(), 1u);
    EXPECT_EQ(data.mTiles[0].mTexture, texture);
    EXPECT_EQ(data.mTiles[0].mWidth, 100);
    EXPECT_FLOAT_EQ(data.mMaxU, 1.0f);
    EXPECT_EQ(data.mFormatKind, Kite::TextureKind8888);
    EXPECT_TRUE(d3d->mTexturedImages.empty());
    target.reset();
}

} // namespace
} // namespace d3d_test
