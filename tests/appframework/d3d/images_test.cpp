// The Direct3D images over the recording device: the letterbox and the screen's texture, the render target's
// drawing passes and read-back, and the rules the images apply before they call the interface.
#include <functional>

#include "appframework/d3d/d3d_image.h"
#include "appframework/d3d/rt_image.h"
#include "appframework/widgets/black_widgets_fader_effect.h"
#include "tests/appframework/d3d/d3d_fixture.h"

namespace d3d_test {
namespace {

using V = _D3DTLVERTEX;

// These tests drive Direct3D images against a device that records its calls as text, then check
// that text, the vertices of the draws and the count of live textures. Building a Graphics over an
// image starts its drawing pass and destroying it ends the pass, so the inner scopes decide which
// calls a check sees. Recordings are emptied between steps, which makes a count cover one step.
// The fixtures let go of images and Graphics before the app they depend on is torn down.
std::vector<V> last_draw()
{
    const auto all = draws();
    return all.empty() ? std::vector<V>{} : vertices_of<V>(all.back());
}

// The index of the first call whose text starts with the prefix, at or after `from`; -1 when none.
int find_call(const std::vector<std::string>& texts, const std::string& prefix, int from = 0)
{
    // rfind with position 0 compares only at the start of the text, so this is a starts-with test
    // and not a search through the whole string. A `from` at or past the end skips the loop and
    // gives -1.
    for (int i = from; i < static_cast<int>(texts.size()); ++i)
        if (texts[static_cast<std::size_t>(i)].rfind(prefix, 0) == 0)
            return i;
    return -1;
}

// Prefixes should end in a separator where a number could run on: "SetRenderState(206," with its
// comma cannot match a longer state number.
int count_calls(const std::vector<std::string>& texts, const std::string& prefix)
{
    int n = 0;
    for (const std::string& t : texts)
        n += t.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// `expected` holds edges, not a size: a 1280 x 960 picture placed 32 rows down is {0, 32, 1280,
// 992}. `texture` tells whether drawing goes through an 800 x 600 texture first.
struct Letterbox {
    int back_width, back_height;
    RECT expected;
    bool texture;
};

TEST_F(D3DTest, TheScreenIsLetterboxedAndDrawsThroughATextureOnlyWhenItsSizeDiffers)
{
    // The 800 x 600 picture keeps its 4:3 shape. At 1280 x 1024 it grows to 1280 x 960 and leaves
    // (1024 - 960) / 2 = 32 rows above and below; at 1920 x 1080 it grows to 1440 x 1080 and
    // leaves 240 columns on each side. 1024 x 768 has the same shape, so there are no bars, yet
    // the size differs and a texture is still needed.
    const Letterbox cases[] = {
        {1280, 1024, {0, 32, 1280, 992}, true},
        {1024, 768, {0, 0, 1024, 768}, true},
        {1920, 1080, {240, 0, 1680, 1080}, true},
        {800, 600, {0, 0, 800, 600}, false},
    };
    for (const Letterbox& c : cases) {
        SCOPED_TRACE(std::to_string(c.back_width) + " x " + std::to_string(c.back_height));
        start(c.back_width, c.back_height);
        Kite::D3dScreenImage* screen = d3d->GetScreenImage();
        const RECT r = screen->GetDestRect();
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        {
            // The block ends the Graphics before the frame is presented, and the fill gives the
            // screen something to draw, so the render target can be checked while the pass is
            // open.
            Kite::Graphics g(screen);
            g.FillRect(0, 0, 10, 10);
            EXPECT_EQ(screen->GetRenderTarget() != nullptr, c.texture);
        }
        d3d->Present();
        const auto texts = t::call_texts();
        if (c.texture) {
            EXPECT_NE(find_call(texts, "CreateTexture(800, 600, 1, 1, 22, 0"), -1); // X8R8G8B8 render target
            const int stretch = find_call(texts, "StretchRect(");
            ASSERT_NE(stretch, -1);
            // Only the tail of the call is compared: the destination rectangle followed by the
            // filter, where 2 is D3DTEXF_LINEAR. The surfaces named earlier in the text have
            // varying numbers.
            EXPECT_NE(texts[static_cast<std::size_t>(stretch)].find(
                          "{" + std::to_string(c.expected.left) + ", " + std::to_string(c.expected.top) + ", " +
                          std::to_string(c.expected.right) + ", " + std::to_string(c.expected.bottom) + "}, 2)"),
                      std::string::npos)
                << texts[static_cast<std::size_t>(stretch)];
            // The copy to the back buffer has to come before Present, or the frame shown would
            // lack what was drawn into the texture.
            EXPECT_LT(stretch, find_call(texts, "Present("));
        } else {
            EXPECT_EQ(find_call(texts, "CreateTexture("), -1);
            EXPECT_EQ(find_call(texts, "StretchRect("), -1);
        }
        // The app goes before the next case starts a device of another size, and its end must take
        // the screen's texture along.
        app.reset();
        EXPECT_EQ(t::live(t::Kind::texture), 0);
    }
}

class RTImageTest : public D3DTest {
protected:
    void SetUp() override
    {
        D3DTest::SetUp();
        start();
        pow2_limits();
    }
    void TearDown() override
    {
        // The target was built with the app and the interface, so it has to go before the base
        // class tears them down. As a member it would otherwise live until after TearDown.
        target.reset();
        // A test may leave a frame begun. Presenting closes the scene level that its first draw
        // opened.
        if (d3d != nullptr && d3d->mFrameBegun)
            d3d->Present();
        D3DTest::TearDown();
    }
    // The reference stays valid until the next make() or TearDown, since `target` owns the image.
    // The recording is emptied after Create, so tests see only the calls that follow creation.
    Kite::RTImage& make(int w, int h)
    {
        target = std::make_unique<Kite::RTImage>(app.get(), d3d);
        target->Create(w, h);
        t::clear_calls();
        return *target;
    }
    std::unique_ptr<Kite::RTImage> target;
};

// The pass must save the device's viewport, target and depth surface, switch to the texture, and
// put things back in the reverse sense when the Graphics dies.
TEST_F(RTImageTest, ADrawingPassTargetsTheTextureClearsItAndSetsOnlyTheAlphaStatesThatDiffer)
{
    Kite::RTImage& rt = make(64, 32);
    EXPECT_TRUE(rt.GetTextureDrawFlag());
    EXPECT_EQ(d3d->mRenderTargetImages.count(&rt), 1u);
    {
        Kite::Graphics g(&rt);
        // This is a copy of the texts so far, taken while the pass is still open, so it holds the
        // opening calls alone.
        const auto texts = t::call_texts();
        const int viewport = find_call(texts, "GetViewport(");
        const int target_get = find_call(texts, "GetRenderTarget(0");
        const int depth_get = find_call(texts, "GetDepthStencilSurface(");
        const int target_set = find_call(texts, "SetRenderTarget(0, #");
        const int own_viewport = find_call(texts, "SetViewport({0, 0, 64, 32, 0, 1})");
        const int begin = find_call(texts, "BeginScene(");
        // The recorded arguments mean no rectangles, the colour target only, and colour 0: the
        // texture starts out fully transparent.
        const int clear = find_call(texts, "Clear(0, null, 1, 0, 1, 0)");
        const int separate = find_call(texts, rs(D3DRS_SEPARATEALPHABLENDENABLE, 1));
        const int max = find_call(texts, rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX));
        // The indices are checked before they are compared. A missing call gives -1, which would
        // satisfy a "comes before" test by accident.
        for (int i : {viewport, target_get, depth_get, target_set, own_viewport, begin, clear, separate, max})
            ASSERT_NE(i, -1) << ::testing::PrintToString(texts);
        // Direct3D 9 resets the viewport when render target 0 changes. The old viewport must
        // therefore be read before the switch, and the image's own one set after it.
        EXPECT_LT(viewport, target_set);
        EXPECT_LT(target_get, target_set);
        EXPECT_LT(depth_get, target_set);
        EXPECT_LT(target_set, own_viewport);
        EXPECT_LT(own_viewport, begin);
        EXPECT_LT(begin, clear);
        EXPECT_LT(clear, separate);
        EXPECT_LT(separate, max);
        // The colour operation is the device's ADD already.
        EXPECT_EQ(find_call(texts, "SetRenderState(171,"), -1);
        EXPECT_EQ(device().render_state(D3DRS_BLENDOPALPHA), static_cast<DWORD>(D3DBLENDOP_MAX));
        // Emptied inside the scope, so that what is recorded next comes from the destructor of the
        // Graphics.
        t::clear_calls();
    }
    const auto texts = t::call_texts();
    const int separate = find_call(texts, rs(D3DRS_SEPARATEALPHABLENDENABLE, 0));
    const int add = find_call(texts, rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD));
    const int end = find_call(texts, "EndScene(");
    const int target_back = find_call(texts, "SetRenderTarget(0, #");
    const int viewport_back = find_call(texts, "SetViewport({0, 0, 800, 600, 0, 1})");
    for (int i : {separate, add, end, target_back, viewport_back})
        ASSERT_NE(i, -1) << ::testing::PrintToString(texts);
    EXPECT_LT(add, end);
    EXPECT_LT(end, target_back);
    // The target goes back first and the viewport second; in the other order, setting the target
    // would overwrite the viewport just restored.
    EXPECT_LT(target_back, viewport_back);
    EXPECT_EQ(device().render_state(D3DRS_SEPARATEALPHABLENDENABLE), 0u);
    // One finished pass counts as one, even though nothing was drawn between its start and end.
    EXPECT_EQ(rt.mDrawnInto, 1u);

    // States the device holds already are left alone, before and after.
    device().set_render_state(D3DRS_SEPARATEALPHABLENDENABLE, 1);
    device().set_render_state(D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX);
    // REVSUBTRACT differs from the ADD the device holds, so this pass has a colour operation to
    // set and later undo, while both alpha states match already.
    rt.mBlendOp = D3DBLENDOP_REVSUBTRACT;
    t::clear_calls();
    {
        Kite::Graphics g(&rt);
    }
    const auto second = t::call_texts();
    // 206 is D3DRS_SEPARATEALPHABLENDENABLE and 209 is D3DRS_BLENDOPALPHA. A count of 0 over the
    // whole pass shows that they are neither set at its start nor reset at its end.
    EXPECT_EQ(count_calls(second, "SetRenderState(206,"), 0);
    EXPECT_EQ(count_calls(second, "SetRenderState(209,"), 0);
    EXPECT_EQ(count_calls(second, rs(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT)), 1);
    EXPECT_EQ(count_calls(second, rs(D3DRS_BLENDOP, D3DBLENDOP_ADD)), 1);
}

// The picture is 10 pixels wide so that a row of the read-back surface may be longer than a row of
// the image. The result must be packed, with pixel (x, y) at y * 10 + x.
TEST_F(RTImageTest, GetBitsCopiesRowsWhateverThePitchAndGetPixelLocksOnePixel)
{
    Kite::RTImage& rt = make(10, 4);
    {
        Kite::Graphics g(&rt);
        // Right and bottom are exclusive: {2, 1, 5, 3} covers columns 2 to 4 and rows 1 to 2.
        const D3DRECT part{2, 1, 5, 3};
        // The clear goes straight to the device while the pass is open, so it lands in the image's
        // texture and the image's memory pixels know nothing of it.
        device().clear(1, &part, D3DCLEAR_TARGET, 0x80112233, 0, 1.0f);
    }
    // A picture only the device drew and showed never had its memory pixels made (nor zeroed).
    EXPECT_FALSE(rt.HasBits());
    const std::uint32_t* bits = rt.GetBits();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(bits[y * 10 + x], inside ? 0x80112233u : 0u) << x << ", " << y;
        }
    // (4, 2) is the last pixel inside the cleared part and (5, 2) the first one outside.
    // 0x80112233 is alpha, red, green, blue, whereas Color takes alpha last.
    EXPECT_EQ(rt.GetPixel(4, 2), Kite::Color(0x11, 0x22, 0x33, 0x80));
    EXPECT_EQ(rt.GetPixel(5, 2), Kite::Color(0, 0, 0, 0));
    // The read-back texture lives only while a lock is open.
    EXPECT_EQ(t::live(t::Kind::texture, D3DPOOL_SYSTEMMEM), 0);
}

// Each step of the read-back is made to fail in turn. Whichever one fails, GetBits must keep the
// old memory pixels, GetPixel must answer transparent black, and no read-back texture may be left
// behind.
TEST_F(RTImageTest, AFailedReadBackLeavesTheMemoryPixelsAndReadsNoPixel)
{
    Kite::RTImage& rt = make(8, 8);
    // Counted after the image exists, so a higher number later means a read-back texture that was
    // not released.
    const int textures = t::live(t::Kind::texture);
    ASSERT_NE(rt.GetBits(), nullptr); // the memory pixels the failed reads must leave
    const std::pair<const char*, int> failures[] = {
        {"Texture::GetSurfaceLevel", 1}, // the render target's level
        {"Texture::GetSurfaceLevel", 2}, // the read-back level
        {"GetRenderTargetData", 1},
        {"Surface::LockRect", 1},
    };
    for (const auto& [method, nth] : failures) {
        SCOPED_TRACE(std::string(method) + " " + std::to_string(nth));
        // Index 9 is pixel (1, 1) of the 8 x 8 image (1 * 8 + 1), the same one GetPixel asks for
        // below. The value is a marker that the texture does not contain, so a copy that went
        // through would show.
        rt.mBits[9] = 0x12345678u;
        t::fail_call(method, nth, D3DERR_INVALIDCALL);
        EXPECT_EQ(rt.GetBits()[9], 0x12345678u);
        // The failure is armed again because it applies to one numbered call, and the GetBits
        // above has used it up.
        t::fail_call(method, nth, D3DERR_INVALIDCALL);
        EXPECT_EQ(rt.GetPixel(1, 1), Kite::Color(0, 0, 0, 0));
        EXPECT_EQ(rt.mReadBackSurface, nullptr);
        EXPECT_EQ(t::live(t::Kind::texture), textures);
    }
    // Without failures the target's (cleared) pixels come back.
    EXPECT_EQ(rt.GetBits()[9], 0u);
}

// Textures in the default pool must be released before a lost Direct3D 9 device can be reset. The
// image therefore drops its texture and its place in the interface's set but keeps its size, from
// which the next pass rebuilds.
TEST_F(RTImageTest, ALostDeviceTakesTheTextureAndTheNextPassMakesOneOfTheSameSize)
{
    Kite::RTImage& rt = make(48, 20);
    ASSERT_TRUE(d3d->GetTextureData(&rt));
    // The next Present answers with this result, which starts the interface's handling of a lost
    // device.
    t::script_present({D3DERR_DEVICELOST});
    d3d->Present();
    EXPECT_EQ(rt.GetRenderTarget(), nullptr);
    EXPECT_EQ(rt.mTextureData, nullptr);
    EXPECT_TRUE(d3d->mRenderTargetImages.empty());
    EXPECT_EQ(rt.GetWidth(), 48);
    t::clear_calls();
    {
        // No drawing is needed: starting the pass is enough to make the texture again.
        Kite::Graphics g(&rt);
    }
    EXPECT_NE(rt.GetRenderTarget(), nullptr);
    EXPECT_EQ(t::call_texts("CreateTexture").size(), 1u);
    // Format 21 is D3DFMT_A8R8G8B8, so the new texture has an alpha channel, unlike the screen's.
    EXPECT_EQ(t::call_texts("CreateTexture")[0].rfind("CreateTexture(48, 20, 1, 1, 21, 0", 0), 0u)
        << t::call_texts("CreateTexture")[0];
    EXPECT_EQ(d3d->mRenderTargetImages.count(&rt), 1u);
}

// An image without an interface still has a size and accepts drawing calls, but they reach no
// device. FillPolygon3D reports through its result that it did not draw.
TEST_F(RTImageTest, WithoutAnInterfaceNothingIsDrawnAndPolygonsAnswerFalse)
{
    Kite::RTImage lonely(app.get(), nullptr);
    lonely.Create(4, 4);
    Kite::Graphics g(&lonely);
    g.FillRect(0, 0, 4, 4);
    const Kite::Point3D points[] = {{0, 0}, {4, 0}, {4, 4}};
    EXPECT_FALSE(lonely.FillPolygon3D(points, 3, Kite::Rect(0, 0, 4, 4), Kite::Color::White, 0, 0, 0, 0));
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(lonely.GetRenderTarget(), nullptr);
    EXPECT_EQ(lonely.GetWidth(), 4);
}

// ---- the rules of the image classes, on the screen ---------------------------------------------------------------

class ScreenDrawTest : public D3DTest {
protected:
    // The Graphics made here keeps a pass on the screen open for the whole test, so the tests can
    // call the screen's drawing methods directly. The recording is emptied last, which hides the
    // calls of the set-up.
    void SetUp() override
    {
        D3DTest::SetUp();
        start();
        pow2_limits();
        screen = d3d->GetScreenImage();
        g = std::make_unique<Kite::Graphics>(screen);
        source = keep(make_image(64, 64));
        t::clear_calls();
    }
    void TearDown() override
    {
        // The Graphics refers to the screen image, which belongs to the interface, so it ends
        // before the frame is presented and the app destroyed.
        g.reset();
        if (d3d != nullptr && d3d->mFrameBegun)
            d3d->Present();
        D3DTest::TearDown();
    }
    Kite::D3dScreenImage* screen = nullptr;
    std::unique_ptr<Kite::Graphics> g;
    Kite::MemoryImage* source = nullptr;
};

// `left` and `top` are the position of the first vertex, `u0` and `v0` its texture coordinates,
// `u1` and `v1` those of the last vertex. Rows with `drawn` false leave them unused.
struct ClippedBlt {
    int x, y;
    bool drawn;
    float left, top, u0, v0, u1, v1;
};

TEST_F(ScreenDrawTest, BltIsCutToTheImage)
{
    // Positions are shifted by half a pixel so that texels meet pixels in Direct3D 9: x = 10
    // becomes 9.5. At x = -10 ten columns are cut, so drawing starts at 0 - 0.5 and u at 10/64. At
    // x = 780 only 800 - 780 = 20 columns fit, so u ends at 20/64. At x = 800 or y = -64 the image
    // just touches the edge and nothing is drawn.
    const ClippedBlt cases[] = {
        {10, 20, true, 9.5f, 19.5f, 0, 0, 1, 1},
        {-10, -4, true, -0.5f, -0.5f, 10.0f / 64, 4.0f / 64, 1, 1},
        {780, 590, true, 779.5f, 589.5f, 0, 0, 20.0f / 64, 10.0f / 64},
        {800, 0, false, 0, 0, 0, 0, 0, 0},
        {0, -64, false, 0, 0, 0, 0, 0, 0},
    };
    for (const ClippedBlt& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        t::clear_calls();
        screen->Blt(source, c.x, c.y, Kite::Rect(0, 0, 64, 64), Kite::Color::White, 0);
        ASSERT_EQ(draws().size(), c.drawn ? 1u : 0u);
        if (!c.drawn)
            continue;
        // The four vertices form a strip, with the top left corner first and the bottom right
        // corner last.
        const auto v = last_draw();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[0].x, c.left);
        EXPECT_FLOAT_EQ(v[0].y, c.top);
        EXPECT_FLOAT_EQ(v[0].tu, c.u0);
        EXPECT_FLOAT_EQ(v[0].tv, c.v0);
        EXPECT_FLOAT_EQ(v[3].tu, c.u1);
        EXPECT_FLOAT_EQ(v[3].tv, c.v1);
        EXPECT_EQ(device().sampler_state(0, D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    }
}

TEST_F(ScreenDrawTest, BltFDrawsThePlainFilteredBlitTheClippedOneOrNothing)
{
    const Kite::Rect clip(0, 0, 100, 100);
    // 10.5 + 64 and 20.5 + 64 both stay below 100, so nothing is cut and a strip of two triangles
    // is enough. The fractional position calls for linear filtering.
    screen->BltF(source, 10.5f, 20.5f, Kite::Rect(0, 0, 64, 64), clip, Kite::Color::White, 0);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].text.rfind("DrawPrimitiveUP(5, 2,", 0), 0u);
    EXPECT_FLOAT_EQ(last_draw()[0].x, 10.0f);
    EXPECT_EQ(device().sampler_state(0, D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));

    t::clear_calls();
    // 60.5 + 64 = 124.5 crosses the clip's right edge at 100, so the blit takes the clipping path.
    screen->BltF(source, 60.5f, 20.5f, Kite::Rect(0, 0, 64, 64), clip, Kite::Color::White, 0);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].text.rfind("DrawPrimitiveUP(6,", 0), 0u); // the clipped polygon, as a fan
    for (const V& v : last_draw())
        EXPECT_LE(v.x, 100.0f);

    t::clear_calls();
    // The image starts exactly on the clip's right edge. That edge is exclusive, so no part is
    // left to draw.
    screen->BltF(source, 100.0f, 20.5f, Kite::Rect(0, 0, 64, 64), clip, Kite::Color::White, 0);
    EXPECT_TRUE(draws().empty());
}

TEST_F(ScreenDrawTest, ViewsAreDrawnFromTheirParentsWithTheirTextureMaps)
{
    auto parent = std::shared_ptr<Kite::MemoryImage>(make_image(64, 64));
    Kite::Image view;
    // The view is 32 x 16 at (16, 32) in a 64 x 64 parent. Its u runs from 16/64 = 0.25 to 48/64 =
    // 0.75, its v from 32/64 = 0.5 to 48/64 = 0.75.
    view.SetParentRect(parent, Kite::Rect(16, 32, 32, 16));
    screen->Blt(&view, 0, 0, Kite::Rect(0, 0, 32, 16), Kite::Color::White, 0);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_FLOAT_EQ(last_draw()[0].tu, 0.25f);
    EXPECT_FLOAT_EQ(last_draw()[0].tv, 0.5f);
    EXPECT_FLOAT_EQ(last_draw()[3].tu, 0.75f);
    EXPECT_FLOAT_EQ(last_draw()[3].tv, 0.75f);

    // Triangles: stage 0 through the view's map; the Graphics' stage-1 view becomes its parent.
    auto mask_parent = std::shared_ptr<Kite::MemoryImage>(make_image(64, 64));
    Kite::Image mask;
    // The mask is the lower half of its parent, so its v runs from 0.5 to 1.
    mask.SetParentRect(mask_parent, Kite::Rect(0, 32, 64, 32));
    g->SetSecondTexture(&mask);
    // The corners carry coordinates of 0 or 1 relative to the view. The drawing code has to scale
    // them into the part of the parent that the view covers.
    Kite::TriangleVertex tri[3];
    tri[1].x = 10;
    tri[1].u = 1;
    tri[1].u2 = 1;
    tri[2].y = 10;
    tri[2].v = 1;
    tri[2].v2 = 1;
    t::clear_calls();
    screen->BltTrianglesTex(&view, tri, 1, Kite::Rect(0, 0, 800, 600), Kite::Color::White, 0, 0, 0, false);
    // The device can only bind the parent's texture, so the Graphics swaps the view for its parent
    // and the second coordinates are mapped to match.
    EXPECT_EQ(g->GetStage1Texture(), mask_parent.get());
    const auto all = draws();
    ASSERT_FALSE(all.empty());
    const auto v = vertices_of<V>(all.back());
    ASSERT_GE(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].tu, 0.25f);
    EXPECT_FLOAT_EQ(v[0].tv, 0.5f);
    EXPECT_FLOAT_EQ(v[1].tu, 0.75f);
    EXPECT_FLOAT_EQ(v[2].tv, 0.75f);
    // The second set goes through the mask's map: 0.5 + 1 * 0.5 = 1 here, and 0.5 for the corner
    // whose v2 is 0.
    EXPECT_FLOAT_EQ(v[2].tv2, 1.0f);
    EXPECT_FLOAT_EQ(v[0].tv2, 0.5f);
    // The mask is local to this test while the Graphics lives until TearDown, so the pointer is
    // taken out before the mask goes.
    g->SetSecondTexture(nullptr);
}

TEST_F(ScreenDrawTest, EveryBlitButTheMirrorMarksItsSourceDrawn)
{
    const Kite::Rect all(0, 0, 64, 64);
    const Kite::Rect clip(0, 0, 800, 600);
    Kite::Matrix3x3 identity;
    identity.SetIdentity();
    Kite::TriangleVertex tri[3];
    using Blit = std::function<void()>;
    // The names serve the failure message, since the loop checks all these blits with one line.
    const std::pair<const char*, Blit> blits[] = {
        {"Blt", [&] { screen->Blt(source, 0, 0, all, Kite::Color::White, 0); }},
        {"BltF", [&] { screen->BltF(source, 0.5f, 0, all, clip, Kite::Color::White, 0); }},
        {"BltRotated", [&] { screen->BltRotated(source, 0, 0, all, clip, Kite::Color::White, 0, 1.0, 0, 0); }},
        {"StretchBlt",
         [&] { screen->StretchBlt(source, Kite::Rect(0, 0, 128, 128), all, clip, Kite::Color::White, 0, true); }},
        {"BltMatrix", [&] { screen->BltMatrix(source, 50, 50, identity, clip, Kite::Color::White, 0, all, true); }},
        {"BltTrianglesTex", [&] { screen->BltTrianglesTex(source, tri, 1, clip, Kite::Color::White, 0, 0, 0, false); }},
        {"BltTrianglesTex3D", [&] { screen->BltTrianglesTex3D(source, tri, 1, clip, Kite::Color::White, 0, 0, 0, 0); }},
        {"StretchBltMirror",
         [&] { screen->StretchBltMirror(source, Kite::Rect(0, 0, 32, 32), all, clip, Kite::Color::White, 0, true); }},
    };
    for (const auto& [name, blit] : blits) {
        // Cleared before each blit, so a mark left by the one before cannot count for it.
        source->SetDrawn(false);
        blit();
        EXPECT_TRUE(source->GetDrawn()) << name;
    }
    // BltMirror leaves the flag as it was, whereas StretchBltMirror in the table above sets it.
    source->SetDrawn(false);
    screen->BltMirror(source, 0, 0, all, Kite::Color::White, 0);
    EXPECT_FALSE(source->GetDrawn());
    EXPECT_FALSE(draws().empty());
}

TEST_F(ScreenDrawTest, CoveredSpansGoThroughATemporaryImageOfTheirBox)
{
    // The spans give row, first column and width: four pixels from 100 in row 50, two from 101 in
    // row 51. Their box is 4 x 2 at (100, 50).
    const Kite::ScanSpan spans[] = {{50, 100, 4}, {51, 101, 2}};
    // One byte per pixel of the box, row after row. The second row's 0, 255, 255, 0 matches the
    // span that covers columns 101 and 102.
    const std::uint8_t coverage[4 * 2] = {255, 255, 255, 255, 0, 255, 255, 0};
    const int textures = t::live(t::Kind::texture);
    screen->FillScanLinesWithCoverage(spans, 2, Kite::Color(255, 0, 0, 255), 0, coverage, 100, 50, 4, 2);
    ASSERT_EQ(draws().size(), 1u);
    const auto v = last_draw();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].x, 99.5f);
    EXPECT_FLOAT_EQ(v[0].y, 49.5f);
    EXPECT_FLOAT_EQ(v[3].x, 103.5f);
    EXPECT_FLOAT_EQ(v[3].y, 51.5f);
    // The vertices are white although the spans are red, so the colour is not applied through the
    // vertices.
    EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
    // The temporary image's texture went with it; only the device's binding holds it still.
    device().set_texture(0, nullptr);
    EXPECT_EQ(t::live(t::Kind::texture), textures);

    t::clear_calls();
    // With no spans the method returns before it touches the device.
    screen->FillScanLinesWithCoverage(spans, 0, Kite::Color::White, 0, coverage, 0, 0, 4, 2);
    EXPECT_TRUE(t::calls().empty());
}

TEST_F(ScreenDrawTest, AMemoryImageReadsItsPixelsBackFromItsTextures)
{
    Kite::MemoryImage* opaque = keep(make_image(8, 8, 0xFF00FF00u, true));
    opaque->mTextureFlags = Kite::TextureFlagNo565;
    ASSERT_TRUE(d3d->GetTextureData(source));
    ASSERT_TRUE(d3d->GetTextureData(opaque));
    // The memory pixels change behind the textures' back: the read comes from the texture.
    source->mBits[3 * 64 + 5] = 0;
    // The memory pixel at index 3 * 64 + 5 was just zeroed, so the old half-transparent red can
    // only come from the texture.
    EXPECT_EQ(source->GetPixel(5, 3), Kite::Color(255, 0, 0, 0x80));
    EXPECT_EQ(opaque->GetPixel(7, 7), Kite::Color(0, 255, 0, 255));
    d3d->ReleaseImageTextures(source);
    // With the texture released, the read falls back to the memory pixels and finds the zero.
    EXPECT_EQ(source->GetPixel(5, 3), Kite::Color(0, 0, 0, 0));
}

TEST_F(D3DTest, FaderPicturesAreRenderTargetImagesWhileTheDeviceLives)
{
    start();
    // The host makes the picture through the running app's interface, so it is an RTImage with its
    // texture already in place.
    auto picture = Kite::GetWidgetsFaderHost().CreateRenderTargetImage(800, 600);
    auto* rt = dynamic_cast<Kite::RTImage*>(picture.get());
    ASSERT_NE(rt, nullptr);
    EXPECT_NE(rt->GetRenderTarget(), nullptr);
    EXPECT_EQ(Kite::GetWidgetsFaderHost().GetAppWidth(), 800);
    // The picture depends on the device, so it is dropped before the app that owns the interface.
    picture.reset();
    app.reset();
    auto fallback = Kite::GetWidgetsFaderHost().CreateRenderTargetImage(8, 8);
    EXPECT_EQ(dynamic_cast<Kite::RTImage*>(fallback.get()), nullptr);
}

// The veil under an overlay draws the widgets behind it into one render target for as long as it lives: a
// window-sized texture made at every frame cost an upload's worth of driver work per frame on an idle menu.
TEST_F(D3DTest, TheVeilKeepsOneRenderTargetFromFrameToFrameAndClearsItEachFrame)
{
    start();
    struct Square : Kite::Widget {
        void Draw(Kite::Graphics* g) override { g->FillRect(0, 0, 10, 10); }
    } square;
    // A widget needs a size of its own; this one matches the rectangle it fills.
    square.mWidth = square.mHeight = 10;
    Kite::BlackWidgetsFaderEffect effect;
    t::clear_calls();
    const Kite::Image* first = nullptr;
    for (int frame = 0; frame < 3; ++frame) {
        effect.BeginFrame();
        effect.DrawWidget(&square);
        // The first frame's picture is remembered, and the later frames must hand back the same
        // object.
        if (first == nullptr)
            first = effect.mPicture.get();
        EXPECT_EQ(effect.mPicture.get(), first);
        // The screen's pass starts only after the widgets are drawn into the picture, and ends
        // with each turn of the loop.
        Kite::Graphics g(d3d->GetScreenImage());
        effect.Compose(&g);
    }
    const auto texts = t::call_texts();
    EXPECT_EQ(count_calls(texts, "CreateTexture(800, 600, 1, 1, 21"), 1);
    // Each frame's picture starts clear, not with the last frame's widgets.
    EXPECT_GE(count_calls(texts, "Clear("), 3);
}

} // namespace
} // namespace d3d_test
