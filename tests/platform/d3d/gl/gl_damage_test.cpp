// A target redrawn only where its frame changed gives, pixel for pixel, what drawing the frame whole gives: a frame,
// a second one that differs from it in some way, read back, against the second frame drawn whole on a fresh target.
#include <SDL.h>

#include <cctype>
#include <string>

#include "tests/platform/d3d/gl/gl_fixture.h"

namespace gl_test {
namespace {

struct Sprite {
    float x, y, w, h;
    DWORD colour;
    bool textured = true;
};

// One frame: a clear, a textured background, sprites blended over it, and (for frames of the window) a picture
// of its own put over the window and a veil over everything.
struct Scene {
    DWORD clear = argb(255, 10, 20, 30);
    std::vector<Sprite> sprites;
    bool partial_clear = false; // a clear of a band after the background
    bool picture = false;       // the sprites go into a picture, which is copied onto the target, then veiled
    bool stretched = false;     // the picture, half the target's size, stretched over it (as a full-screen frame)
    bool uncleared = false;     // the picture is never cleared: its background covers it
};

struct Case {
    const char* what;
    Scene first, second;
    bool texture_changes = false; // the sprites' texture is written again between the frames
    bool read_mid_frame = false;  // the second frame is read back before its last sprite
    bool nearest = false;         // sprites drawn at the nearest texel, a texel a pixel where they lie on pixels
    bool one_pass = false;        // changes everywhere: the kept frame draws no more than the frame drawn whole
};

Scene scene(std::vector<Sprite> sprites, DWORD clear = argb(255, 10, 20, 30))
{
    Scene s;
    s.clear = clear;
    s.sprites = std::move(sprites);
    return s;
}

const Sprite a{10.25f, 12.5f, 12, 9, 0xFFFFFFFF}, b{30, 30, 16, 16, 0x80FF8040}, c{3, 40, 20, 6, 0xC04080FF, false};
const Sprite a_moved{14.75f, 13.5f, 12, 9, 0xFFFFFFFF};

Scene with(Scene s, bool Scene::*flag)
{
    s.*flag = true;
    return s;
}

// Sprites over the whole target, each moved by (dx, dy); whole pixels with `aligned` (a texel a pixel).
std::vector<Sprite> scattered(float dx, float dy, bool aligned)
{
    std::vector<Sprite> out;
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col) {
            const float x = static_cast<float>(col * 11 + (row % 2) * 3) + dx, y = static_cast<float>(row * 10) + dy;
            const float w = aligned ? 4.0f : 7.0f, h = aligned ? 4.0f : 6.0f;
            out.push_back({aligned ? x - 0.5f : x + 0.25f, aligned ? y - 0.5f : y, w, h,
                           (row + col) % 3 == 0 ? 0xFFFFFFFF : 0xC0FF8040, (row * col) % 5 != 4});
        }
    return out;
}

// A sprite in each quarter of the target, moved by d, apart from each other: their changes stay four rectangles.
std::vector<Sprite> quarters(float d)
{
    return {{1 + d, 1, 25, 25, 0xC0FF8040},
            {36 + d, 1, 25, 25, 0xC0FF8040},
            {1 + d, 36, 25, 25, 0xC0FF8040},
            {36 + d, 36, 25, 25, 0xC0FF8040}};
}

const Case cases[] = {
    {"a sprite moves", scene({a, b, c}), scene({a_moved, b, c})},
    {"a sprite changes colour", scene({a, b, c}), scene({a, Sprite{30, 30, 16, 16, 0x80FFFF40}, c})},
    {"nothing changes", scene({a, b, c}), scene({a, b, c})},
    {"a sprite goes", scene({a, b, c}), scene({a, b})},
    {"a sprite comes", scene({a, b}), scene({a, b, c})},
    {"the clear changes", scene({a, b}), scene({a, b}, argb(255, 90, 20, 30))},
    {"the texture is written in place", scene({a, b, c}), scene({a, b, c}), true},
    {"read back before the frame ends", scene({a, b, c}), scene({a_moved, b, c}), false, true},
    {"a band cleared after the background", with(scene({a, b}), &Scene::partial_clear),
     with(scene({a_moved, b}), &Scene::partial_clear)},
    {"a picture veiled, a sprite in it moves", with(scene({a, b}), &Scene::picture),
     with(scene({a_moved, b}), &Scene::picture)},
    {"a picture stretched over the target", with(with(scene({a, b}), &Scene::picture), &Scene::stretched),
     with(with(scene({a_moved, b}), &Scene::picture), &Scene::stretched)},
    {"a picture never cleared, stretched",
     with(with(with(scene({a, b}), &Scene::picture), &Scene::stretched), &Scene::uncleared),
     with(with(with(scene({a_moved, b}), &Scene::picture), &Scene::stretched), &Scene::uncleared)},
    {"many scattered sprites move", scene(scattered(0, 0, false)), scene(scattered(1.5f, 1, false)), false, false,
     false, true},
    {"a texel a pixel, many sprites move", scene(scattered(0, 0, true)), scene(scattered(1, 2, true)), false, false,
     true, true},
    {"four large sprites apart move", scene(quarters(0)), scene(quarters(1)), false, false, false, true},
    {"a texel a pixel, a sprite moves", scene(scattered(0, 0, true)), scene([] {
         auto s = scattered(0, 0, true);
         s[7].x += 3;
         return s;
     }()),
     false, false, true},
};

class GlDamage : public GlDevice, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        GlDevice::SetUp();
        ASSERT_TRUE(gt::redraws_changes(device_));
        state(D3DRS_ALPHABLENDENABLE, TRUE);
        state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        state(D3DRS_CULLMODE, D3DCULL_NONE);
        sampler(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        sampler(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        background_ = texture(8, 8, D3DFMT_A8R8G8B8, texels(0x00302010, 255));
        sprite_ = texture(4, 4, D3DFMT_A8R8G8B8, texels(0x00804020, 96));
    }

    // Texels that differ from each other, alpha rising from `low` to 255 along each row.
    static std::vector<DWORD> texels(DWORD base, DWORD low, UINT w = 8, UINT h = 8)
    {
        std::vector<DWORD> t;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                t.push_back(argb(low + (255 - low) * x / (w - 1), ((base >> 16) & 0xFF) + 20 * x,
                                 ((base >> 8) & 0xFF) + 15 * y, (base & 0xFF) + 9 * (x ^ y)));
        return t;
    }

    IDirect3DSurface9* picture_level(UINT w, UINT h)
    {
        if (!picture_) {
            EXPECT_EQ(device_->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                             &picture_, nullptr),
                      D3D_OK);
            hold(picture_);
            EXPECT_EQ(picture_->GetSurfaceLevel(0, &picture_surface_), D3D_OK);
            hold(picture_surface_);
        }
        return picture_surface_;
    }

    void sprites(const Scene& s, std::size_t count)
    {
        for (std::size_t i = 0; i < count && i < s.sprites.size(); ++i) {
            const Sprite& p = s.sprites[i];
            device_->SetTexture(0, p.textured ? sprite_ : nullptr);
            stage(0, D3DTSS_COLOROP, p.textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
            stage(0, D3DTSS_ALPHAOP, p.textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
            ASSERT_EQ(quad(p.x, p.y, p.x + p.w, p.y + p.h, p.colour), D3D_OK);
        }
    }

    void background(DWORD clear_colour, bool partial, bool cleared = true)
    {
        if (cleared)
            clear(clear_colour);
        device_->SetTexture(0, background_);
        stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        ASSERT_EQ(quad(-0.5f, -0.5f, size - 0.5f, size - 0.5f, 0xFFFFFFFF), D3D_OK);
        if (partial) {
            const D3DRECT band{0, 20, size, 26};
            ASSERT_EQ(device_->Clear(1, &band, D3DCLEAR_TARGET, argb(255, 200, 0, 0), 1.0f, 0), D3D_OK);
        }
    }

    // The frame's part of a target twice its size: neither that clear nor the background covers the target, so
    // its frame is not kept and its draws go plainly as the batches come.
    void clear_corner(DWORD colour)
    {
        const D3DRECT corner{0, 0, size, size};
        ASSERT_EQ(device_->Clear(1, &corner, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    }

    // The scene into the target; with read_mid, the target is read back before the last sprite.
    void draw(IDirect3DSurface9* target, const Scene& s, bool read_mid = false)
    {
        const std::size_t most = read_mid ? s.sprites.size() - 1 : s.sprites.size();
        if (!s.picture) {
            ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
            if (plain_)
                clear_corner(s.clear);
            background(s.clear, s.partial_clear, !plain_);
            sprites(s, most);
            if (read_mid) {
                read(target);
                Scene last;
                last.sprites = {s.sprites.back()};
                sprites(last, 1);
            }
            return;
        }
        const UINT pw = s.stretched ? size / 2 : size, ph = s.stretched ? size / 2 : size;
        IDirect3DSurface9* picture = picture_level(pw, ph);
        ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
        if (plain_)
            clear_corner(s.clear);
        else
            clear(s.clear);
        ASSERT_EQ(device_->SetRenderTarget(0, picture), D3D_OK);
        D3DVIEWPORT9 view{0, 0, pw, ph, 0, 1};
        ASSERT_EQ(device_->SetViewport(&view), D3D_OK);
        background(argb(0, 0, 0, 0), s.partial_clear, !s.uncleared);
        sprites(s, most);
        ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
        if (s.stretched) {
            const RECT to{0, 0, size, size};
            ASSERT_EQ(device_->StretchRect(picture, nullptr, target, &to, D3DTEXF_LINEAR), D3D_OK);
        } else {
            device_->SetTexture(0, picture_);
            stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            ASSERT_EQ(quad(-0.5f, -0.5f, size - 0.5f, size - 0.5f, 0xFFFFFFFF), D3D_OK);
        }
        // The veil.
        device_->SetTexture(0, nullptr);
        stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        ASSERT_EQ(quad(-0.5f, -0.5f, size - 0.5f, size - 0.5f, 0x80000000), D3D_OK);
    }

    IDirect3DSurface9* back_buffer()
    {
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        return hold(back);
    }

    void present()
    {
        ASSERT_EQ(device_->EndScene(), D3D_OK);
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }

    IDirect3DTexture9* background_ = nullptr;
    IDirect3DTexture9* sprite_ = nullptr;
    IDirect3DTexture9* picture_ = nullptr;
    IDirect3DSurface9* picture_surface_ = nullptr;
    bool plain_ = false; // the target's frame is not kept (clear_corner)
};

TEST_P(GlDamage, TheSecondFrameReadsAsTheSameFrameDrawnWhole)
{
    const Case& k = GetParam();
    if (k.nearest) {
        sampler(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        sampler(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    }
    IDirect3DSurface9* back = back_buffer();
    draw(back, k.first);
    present();
    if (k.texture_changes)
        fill(sprite_, D3DFMT_A8R8G8B8, texels(0x00208040, 40, 4, 4));
    gt::reset_counters();
    draw(back, k.second, k.read_mid_frame);
    const Pixels kept = read(back);
    const int kept_draws = gt::draw_calls();
    present();
    const std::int64_t redrawn = gt::redrawn_pixels(device_);

    // The same frame drawn plainly, as the batches go (the fast path of a texel a pixel where it applies).
    IDirect3DSurface9* larger = target(D3DFMT_X8R8G8B8, 2 * size, 2 * size);
    plain_ = true;
    gt::reset_counters();
    draw(larger, k.second);
    plain_ = false;
    const Pixels plain = read(larger);
    const int plain_draws = gt::draw_calls();
    ASSERT_FALSE(plain.argb.empty());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(kept.at(x, y), plain.at(x, y)) << "drawn plainly, at (" << x << ", " << y << ")";
    if (k.one_pass) {
        EXPECT_GT(redrawn, size * size / 2);
        EXPECT_LE(kept_draws, plain_draws);
    }

    // The same frame on a target that never held another.
    IDirect3DSurface9* whole = target(D3DFMT_X8R8G8B8);
    draw(whole, k.second);
    const Pixels fresh = read(whole);
    ASSERT_EQ(kept.argb.size(), fresh.argb.size());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(kept.at(x, y), fresh.at(x, y)) << "at (" << x << ", " << y << ")";

    // Only what changed was drawn again: nothing at all when nothing did, never the whole when a sprite moved.
    const std::string what = k.what;
    if (what == "nothing changes") {
        EXPECT_EQ(redrawn, 0);
    }
    if (what == "a sprite moves" || what == "a picture veiled, a sprite in it moves" ||
        what == "a picture stretched over the target" || what == "a picture never cleared, stretched") {
        EXPECT_LT(redrawn, size * size / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, GlDamage, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
});

// Frames of the back buffer presented as a program's are: a blue clear and one white square at x.
class GlKeptWindow : public GlDevice {
protected:
    void present_frame(IDirect3DSurface9* back, float x)
    {
        EXPECT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
        clear(argb(255, 0, 0, 255));
        EXPECT_EQ(quad(x, 4, x + 8, 12, 0xFFFFFFFF), D3D_OK);
        EXPECT_EQ(device_->EndScene(), D3D_OK);
        EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(device_->BeginScene(), D3D_OK);
    }
};

// A frame that changes nothing presents nothing: the window shows it already.
TEST_F(GlKeptWindow, AFrameThatChangesNothingIsNotPresentedAgain)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    hold(back);
    const auto frame = [&](float x) { present_frame(back, x); };
    frame(4);
    gt::reset_counters();
    frame(4);
    EXPECT_EQ(gt::draw_calls(), 0);
    EXPECT_EQ(gt::target_clears(), 0);
    frame(6);
    EXPECT_GT(gt::draw_calls(), 0);
    EXPECT_TRUE(covers(read(back), 6, 4, 14, 12, 0xFFFFFFFF, argb(255, 0, 0, 255)));
}

// A pbuffer (SDL's offscreen driver) keeps its pixels across swaps: the kept back buffer is drawn in the window,
// with no store of its own, and still only where its frame changed. A window whose swap may leave anything keeps
// the frame in a store.
TEST_F(GlKeptWindow, AKeptBackBufferIsTheWindowWhereTheWindowKeepsItsPixels)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool keeps = driver != nullptr && std::string(driver) == "offscreen" && gt::clip_control(device_);
    ASSERT_TRUE(gt::redraws_changes(device_));
    EXPECT_EQ(gt::window_target(device_), keeps);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    hold(back);
    const int textures = gt::live_gl_textures();
    const auto frame = [&](float x) { present_frame(back, x); };
    frame(4);
    frame(20);
    EXPECT_LT(gt::redrawn_pixels(device_), size * size / 4);
    EXPECT_TRUE(covers(read(back), 20, 4, 28, 12, 0xFFFFFFFF, argb(255, 0, 0, 255)));
    if (keeps) {
        EXPECT_EQ(gt::live_gl_textures(), textures);
    }
}

} // namespace
} // namespace gl_test
