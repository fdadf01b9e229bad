// A managed texture's CPU copy is packed once its GL texture has the pixels: a lock (from any thread), a reset of
// the context and a copy out of it still find the exact bytes, and a texture locked again stays unpacked.
#include <thread>

#include "tests/platform/d3d/gl/gl_fixture.h"

namespace gl_test {
namespace {

class GlPackedStore : public GlDevice {
protected:
    // Blocks of colour (deflate shrinks them) with one odd texel, so that a block-sized shift would show.
    static std::vector<DWORD> blocks(D3DFORMAT format)
    {
        std::vector<DWORD> texels;
        const bool wide = format == D3DFMT_A8R8G8B8;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const DWORD c = static_cast<DWORD>((x / 8) * 29 + (y / 8) * 7);
                texels.push_back(wide ? argb(0xFF - (y / 16) * 40, c, c ^ 0x5A, 0x80) : (c * 0x0421u) & 0x7FFF);
            }
        texels[17 * size + 33] = wide ? 0x12345678u : 0x1234u;
        return texels;
    }

    // Draws the texture over the whole target, which uploads it.
    void draw(IDirect3DTexture9* t)
    {
        ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
        ASSERT_EQ(quad(-0.5f, -0.5f, size - 0.5f, size - 0.5f, 0xFFFFFFFF), D3D_OK);
        ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    }

    // The level's texels as a lock reads them (16 or 32 bits each).
    static std::vector<DWORD> locked_texels(IDirect3DTexture9* t, D3DFORMAT format)
    {
        std::vector<DWORD> out;
        D3DLOCKED_RECT locked{};
        if (t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return out;
        const std::size_t bytes = format == D3DFMT_A8R8G8B8 ? 4 : 2;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                DWORD v = 0;
                std::memcpy(&v,
                            static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch +
                                x * bytes,
                            bytes);
                out.push_back(v);
            }
        t->UnlockRect(0);
        return out;
    }
};

TEST_F(GlPackedStore, ALockFromAnotherThreadReadsTheBytesAndTheTextureThenStaysUnpacked)
{
    for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5}) {
        SCOPED_TRACE(format);
        target();
        const std::vector<DWORD> texels = blocks(format);
        IDirect3DTexture9* t = texture(size, size, format, texels);
        const std::int64_t before = gt::cpu_copy_bytes();
        draw(t);
        ASSERT_TRUE(gt::packed(t, 0));
        EXPECT_LT(gt::cpu_copy_bytes(), before);

        std::vector<DWORD> read_there;
        std::thread loader([&] { read_there = locked_texels(t, format); });
        loader.join();
        EXPECT_EQ(read_there, texels);
        EXPECT_EQ(gt::off_thread_calls(), 0);
        // Locked again after its pack, it counts as changing: its next upload keeps the bytes as they are.
        EXPECT_FALSE(gt::packed(t, 0));
        EXPECT_EQ(gt::cpu_copy_bytes(), before);
        std::vector<DWORD> changed = texels;
        changed[0] = changed[1];
        fill(t, format, changed);
        draw(t);
        EXPECT_FALSE(gt::packed(t, 0));
        EXPECT_EQ(locked_texels(t, format), changed);
    }
}

// Levels are packed on a thread of their own, after the upload returned. Pictures large enough to queue there,
// each locked or released as soon as it is drawn, whether its packing has started, finished or not: a lock reads
// the exact bytes and the picture draws them again, and what the released ones held is counted out.
TEST_F(GlPackedStore, PicturesLockedOrReleasedWhileBeingPackedKeepTheirBytes)
{
    constexpr UINT side = 512;
    std::vector<DWORD> texels;
    for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x)
            texels.push_back(argb(255, (x / 16) * 13, (y / 16) * 7, (x ^ y) & 0xF0));
    IDirect3DSurface9* rt = target();
    const std::int64_t before = gt::cpu_copy_bytes();
    const auto draw_big = [&](IDirect3DTexture9* t) {
        ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
        ASSERT_EQ(
            quad(-0.5f, -0.5f, size - 0.5f, size - 0.5f, 0xFFFFFFFF, 0, 0, float(size) / side, float(size) / side),
            D3D_OK);
        ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    };
    const auto make = [&] {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device_->CreateTexture(side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        fill(t, D3DFMT_A8R8G8B8, texels);
        return t;
    };
    for (int i = 0; i < 6; ++i) {
        IDirect3DTexture9* released = make();
        draw_big(released);
        released->Release();
    }
    std::vector<IDirect3DTexture9*> kept;
    for (int i = 0; i < 6; ++i) {
        kept.push_back(make());
        hold(kept.back());
        draw_big(kept.back());
    }
    for (IDirect3DTexture9* t : kept) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<DWORD> read_back(texels.size());
        for (UINT y = 0; y < side; ++y)
            std::memcpy(&read_back[y * side], static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, side * 4);
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        EXPECT_EQ(read_back, texels);
        EXPECT_FALSE(gt::packed(t, 0));
        clear(0);
        draw_big(t);
        const Pixels shown = read(rt);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(shown.at(x, y), texels[y * side + x]) << x << ", " << y;
    }
    // The kept ones' CPU copies are whole again (locked after their pack), the released ones' gone.
    EXPECT_EQ(gt::cpu_copy_bytes(), before + static_cast<std::int64_t>(kept.size() * side * side * 4));
}

// A picture too busy to shrink is tried once: changed and drawn again and again (a video's frames), it costs no
// further packing.
TEST_F(GlPackedStore, ABusyTextureChangedAtEachFrameIsNotPackedAgain)
{
    std::vector<DWORD> texels(size * size);
    std::uint32_t seed = 12345;
    for (DWORD& t : texels)
        t = seed = seed * 1664525u + 1013904223u;
    target();
    IDirect3DTexture9* t = texture(size, size, D3DFMT_A8R8G8B8, texels);
    draw(t);
    ASSERT_FALSE(gt::packed(t, 0));
    const std::int64_t tried = gt::pack_ns();
    for (int frame = 0; frame < 3; ++frame) {
        texels[frame] ^= 0x00FFFFFFu;
        fill(t, D3DFMT_A8R8G8B8, texels);
        draw(t);
    }
    EXPECT_EQ(gt::pack_ns(), tried);
    EXPECT_EQ(locked_texels(t, D3DFMT_A8R8G8B8), texels);
}

// After a real loss the context's textures are gone: the packed copy is what the new one is filled from.
TEST_F(GlPackedStore, AResetRefillsTheTextureFromItsPackedCopy)
{
    // Drawn into the back buffer: a render target would be a default-pool resource, which a reset refuses.
    const std::vector<DWORD> texels = blocks(D3DFMT_A8R8G8B8);
    IDirect3DTexture9* t = texture(size, size, D3DFMT_A8R8G8B8, texels);
    draw(t);
    ASSERT_TRUE(gt::packed(t, 0));
    ASSERT_EQ(device_->EndScene(), D3D_OK);

    gt::fake_reset();
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = windowed();
    ASSERT_EQ(device_->Reset(&p), D3D_OK) << gt::last_error();
    begin_after_reset();
    IDirect3DSurface9* rt = target();
    clear(0);
    draw(t);
    // Refilled from the packed copy, which stays packed.
    EXPECT_TRUE(gt::packed(t, 0));
    EXPECT_EQ(read(rt).argb, texels);
    EXPECT_EQ(locked_texels(t, D3DFMT_A8R8G8B8), texels);
}

// A default-pool texture keeps its CPU copy for UpdateTexture alone; packed after its upload, a second update
// lands in it whole and is what the next draw shows.
TEST_F(GlPackedStore, AnUpdateIntoAPackedTextureIsDrawn)
{
    IDirect3DSurface9* rt = target();
    std::vector<DWORD> texels = blocks(D3DFMT_A8R8G8B8);
    IDirect3DTexture9* source = nullptr;
    IDirect3DTexture9* shown = nullptr;
    ASSERT_EQ(device_->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source, nullptr), D3D_OK);
    hold(source);
    ASSERT_EQ(device_->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &shown, nullptr), D3D_OK);
    hold(shown);
    fill(source, D3DFMT_A8R8G8B8, texels);
    ASSERT_EQ(device_->UpdateTexture(source, shown), D3D_OK);
    draw(shown);
    ASSERT_TRUE(gt::packed(shown, 0));

    texels[5 * size + 60] = 0xFF00FF00u;
    fill(source, D3DFMT_A8R8G8B8, texels);
    ASSERT_EQ(device_->UpdateTexture(source, shown), D3D_OK);
    clear(0);
    draw(shown);
    EXPECT_EQ(read(rt).argb, texels);
}

// A level larger than one strip of the upload reaches GL whole: rows of the second strip sampled one to one.
TEST_F(GlPackedStore, ALevelLargerThanAnUploadStripArrivesWhole)
{
    constexpr UINT w = 256, h = 512;
    std::vector<DWORD> texels;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            texels.push_back(argb(255, x, y & 255, (y >> 8) * 200 + 7));
    IDirect3DSurface9* rt = target();
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    hold(t);
    fill(t, D3DFMT_A8R8G8B8, texels);
    clear(0);
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    const float top = 300.0f / h;
    ASSERT_EQ(quad(-0.5f, -0.5f, size - 0.5f, size - 0.5f, 0xFFFFFFFF, 0, top, float(size) / w, top + float(size) / h),
              D3D_OK);
    const Pixels shown = read(rt);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(shown.at(x, y), texels[(300 + y) * w + x]) << x << ", " << y;
}

} // namespace
} // namespace gl_test
