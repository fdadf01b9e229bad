// The drawing state as device calls, the batcher's locks and capacities, and the polygon clipper.
#include <functional>

#include "appframework/d3d/d3d_draw_state.h"
#include "appframework/d3d/d3d_interface_testing.h"
#include "tests/appframework/d3d/d3d_fixture.h"

namespace d3d_test {
namespace {

using oxlin::g::d3d::BatchRenderer;
using oxlin::g::d3d::TLVertexList;

// State calls are compared as one ordered list, so reordering the steps inside ApplyGraphicsState
// fails this test as surely as dropping one. The list starts clean because start() empties the log
// after setting up the interface.
TEST_F(D3DTest, GraphicsStateAsCallsWithAndWithoutAGraphics)
{
    start();
    Kite::Graphics g(d3d->GetScreenImage());
    ASSERT_TRUE(d3d->ApplyGraphicsState(&g));
    // Only what differs from the device's defaults is set.
    const std::vector<std::string> with_g = {
        tss(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),    rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
        rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),  rs(D3DRS_SCISSORTESTENABLE, TRUE),
        "SetScissorRect({0, 0, 800, 600})",         rs(D3DRS_CULLMODE, D3DCULL_NONE),
        ss(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), ss(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP),
        ss(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), ss(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP),
    };
    // The scissor rectangle expected here is the full 800 x 600 screen, since g has not been
    // clipped.
    EXPECT_EQ(state_calls(), with_g);
    t::clear_calls();
    ASSERT_TRUE(d3d->ApplyGraphicsState(&g));
    EXPECT_TRUE(state_calls().empty()); // nothing is set twice

    // These fields are given values that differ from the defaults, so the null call that follows
    // has something to undo.
    g.mSrcBlend = D3DBLEND_ONE;
    g.mAlphaTest = true;
    g.mAlphaRef = 7;
    g.mAlphaFunc = D3DCMP_LESS;
    g.mFogEnabled = true;
    g.mFogDensity = 0.5f;
    ASSERT_TRUE(d3d->ApplyGraphicsState(&g));
    // A null Graphics brings its own fixed state instead of keeping the last one. This call sends
    // the changes back; the next one must send none, which shows that the null state is stable
    // when repeated.
    ASSERT_TRUE(d3d->ApplyGraphicsState(nullptr));
    t::clear_calls();
    ASSERT_TRUE(d3d->ApplyGraphicsState(nullptr));
    EXPECT_TRUE(state_calls().empty());
    EXPECT_EQ(device().render_state(D3DRS_FOGENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(device().render_state(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(device().render_state(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(device().render_state(D3DRS_SCISSORTESTENABLE), static_cast<DWORD>(FALSE));

    // The fog and alpha test of a Graphics.
    ASSERT_TRUE(d3d->ApplyGraphicsState(&g));
    // Applying g again must bring back all the fields set above. Render states are DWORDs, so the
    // float density travels as its bit pattern: 0.5f is 0x3F000000. The one fog switch of the
    // Graphics has to reach both the table and the vertex mode.
    const std::pair<D3DRENDERSTATETYPE, DWORD> wanted[] = {{D3DRS_FOGENABLE, TRUE},
                                                           {D3DRS_FOGTABLEMODE, D3DFOG_EXP},
                                                           {D3DRS_FOGVERTEXMODE, D3DFOG_EXP},
                                                           {D3DRS_FOGDENSITY, 0x3F000000u},
                                                           {D3DRS_RANGEFOGENABLE, TRUE},
                                                           {D3DRS_ALPHATESTENABLE, TRUE},
                                                           {D3DRS_ALPHAREF, 7},
                                                           {D3DRS_ALPHAFUNC, D3DCMP_LESS},
                                                           {D3DRS_SRCBLEND, D3DBLEND_ONE}};
    for (auto [state, value] : wanted)
        EXPECT_EQ(device().render_state(state), value) << state;

    // Minimised, nothing is drawn.
    app->mMinimized = true;
    // The false result tells the caller to skip its draw.
    EXPECT_FALSE(d3d->ApplyGraphicsState(&g));
}

// The same FillRect is made twice with an unchanged Graphics, and only its place in the frame
// differs. The first draw runs with the alpha test on and GREATER, although g never asked for it;
// the second has the state of g, with the test off.
TEST_F(D3DTest, TheFirstDrawOfAFrameRunsWithTheFixedAlphaTest)
{
    start();
    Kite::Graphics g(d3d->GetScreenImage());
    d3d->FillRect(Kite::Rect(0, 0, 4, 4), Kite::Color::White, 0, &g);
    EXPECT_EQ(device().render_state(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(device().render_state(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATER));
    EXPECT_FLOAT_EQ(g.GetFloatClipRect().width, 800.0f);
    d3d->FillRect(Kite::Rect(0, 0, 4, 4), Kite::Color::White, 0, &g);
    EXPECT_EQ(device().render_state(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(FALSE));
    // An image operation without a Graphics begins the frame too.
    d3d->Present();
    // Present ended the last frame, so this draw has to begin a new one. With no Graphics passed,
    // mFrameBegun is what shows it.
    d3d->FillRect(Kite::Rect(0, 0, 4, 4), Kite::Color::White, 0, nullptr);
    EXPECT_TRUE(d3d->mFrameBegun);
    d3d->Present();
}

TEST_F(D3DTest, AddressingWrapsOnlyPowerOfTwoImages)
{
    start();
    Kite::Graphics g(d3d->GetScreenImage());
    g.SetWrapU(true);
    g.SetWrapV(true);
    // Neither 300 nor 200 is a power of two, while 256 and 128 both are. The even image goes first
    // so that the odd one must actively turn wrapping off again, rather than find the default
    // clamp still in place.
    auto odd = make_image(300, 200);
    auto even = make_image(256, 128);
    d3d->SetupDrawMode(0, Kite::Color::White, even.get(), &g);
    EXPECT_EQ(device().sampler_state(0, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(device().sampler_state(0, D3DSAMP_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_WRAP));
    // Wrapping is asked for on stage 0 only; stage 1 keeps its clamp.
    EXPECT_EQ(device().sampler_state(1, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
    d3d->SetupDrawMode(0, Kite::Color::White, odd.get(), &g);
    EXPECT_EQ(device().sampler_state(0, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
    EXPECT_EQ(device().sampler_state(0, D3DSAMP_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_CLAMP));
}

TEST_F(D3DTest, BlendPerDrawMode)
{
    start();
    Kite::Graphics g(d3d->GetScreenImage());
    g.mSrcBlend = D3DBLEND_DESTCOLOR;
    g.mDestBlend = D3DBLEND_ZERO;
    struct Case {
        int mode;
        Kite::Graphics* g;
        DWORD src, dest;
    };
    // The rows run in order on one device and depend on each other. Mode 0 takes the blend of the
    // Graphics, or the standard alpha blend without one; modes 1 and 2 override it. The row for
    // mode 7 expects the values left by mode 2, so it must stay directly behind that row.
    const Case cases[] = {
        {0, &g, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO}, {0, nullptr, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {1, &g, D3DBLEND_SRCALPHA, D3DBLEND_ONE},   {2, &g, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
        {7, &g, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR}, // unknown modes leave the blend alone
    };
    for (const Case& c : cases) {
        d3d->SetupDrawMode(c.mode, Kite::Color::White, nullptr, c.g);
        // The device's current state is read instead of the call log, because a value that is
        // already set causes no call.
        EXPECT_EQ(device().render_state(D3DRS_SRCBLEND), c.src) << c.mode;
        EXPECT_EQ(device().render_state(D3DRS_DESTBLEND), c.dest) << c.mode;
    }
}

TEST_F(D3DTest, LinearFilterSwitchesTheThreeFiltersOnce)
{
    start();
    // gLinearFilter is a global that remembers the current choice, and a request equal to it sends
    // nothing. It is cleared first so that the next call counts as a change whatever ran before.
    Kite::gLinearFilter = false;
    Kite::SetLinearFilter(device(), true);
    EXPECT_EQ(state_calls(), (std::vector<std::string>{ss(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR),
                                                       ss(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR),
                                                       ss(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR)}));
    t::clear_calls();
    Kite::SetLinearFilter(device(), true);
    EXPECT_TRUE(state_calls().empty());
    Kite::SetLinearFilter(device(), false);
    EXPECT_EQ(device().sampler_state(0, D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_FALSE(Kite::gLinearFilter);
}

// A blit in the state the last one left skips its state steps; the device must receive exactly the calls it
// would have had without the shortcut, through every change that ends one: the Graphics' fields, the draw modes
// that override its blend, wrapping on an image that cannot wrap, states set behind the interface's back, the
// opaque white blend and its restore, other draws, a new frame and a minimised window.
TEST_F(D3DTest, KeptBlitStateSendsTheCallsOfTheFullSteps)
{
    pow2_limits();
    // Runs the whole sequence in a fresh application and returns its calls as comparable text.
    // Both runs start from the same device defaults, so any difference between the lists comes
    // from the shortcut alone.
    const auto script = [this](bool kept) {
        Kite::testing::set_blt_state_kept(kept);
        start();
        Kite::MemoryImage* square = keep(make_image(16, 16));
        Kite::MemoryImage* odd = keep(make_image(12, 10));
        Kite::MemoryImage* opaque = keep(make_image(8, 8, 0xFF00FF00u, true));
        opaque->SetTextureDrawFlag(true);
        // Held by pointer so that it can be destroyed before the application whose screen image it
        // draws on.
        auto graphics = std::make_unique<Kite::Graphics>(d3d->GetScreenImage());
        Kite::Graphics& g = *graphics;
        const Kite::Rect src(0, 0, 8, 8);
        // Draws twice with the same state, so the second blit is the one that may take the
        // shortcut. The positions differ to keep the two draws distinct in the log.
        const auto blt = [&](Kite::MemoryImage* image, int mode = 0, Kite::Color c = Kite::Color::White) {
            d3d->Blt(image, 3.0f, 4.0f, src, c, mode, &g, false);
            d3d->Blt(image, 5.0f, 6.0f, src, c, mode, &g, false);
        };
        // Each step changes one thing or makes one draw, and what it leaves behind carries on into
        // the later steps. A new field or path that affects blit state needs a step of its own
        // here, or the comparison will not notice it.
        const std::vector<std::function<void()>> steps = {
            [&] { blt(square); },
            [&] { blt(odd); },
            [&] { g.ClipRect(10, 10, 100, 100); },
            [&] { g.mSrcBlend = D3DBLEND_ONE; },
            [&] { blt(square, 1); },
            [&] { g.mSrcBlend = D3DBLEND_SRCALPHA, g.mDestBlend = D3DBLEND_ONE; },
            [&] { blt(square, 1); },
            [&] { blt(square, 2); },
            [&] { g.mWrapU = true; },
            [&] { blt(odd); },
            [&] { g.mAlphaTest = true, g.mAlphaRef = 9; },
            [&] { g.mFogEnabled = true, g.mFogColor = Kite::Color(1, 2, 3, 4); },
            [&] { g.mFogDensity = 0.25f; },
            [&] { g.mTexColorOp = D3DTOP_ADD, g.mNoCulling = false; },
            [&] { device().set_render_state(D3DRS_DESTBLEND, D3DBLEND_ZERO); },
            [&] { device().set_sampler_state(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP); },
            [&] {
                // Set straight on the device, as in the two steps before, so the Graphics is
                // unchanged and only the device can reveal that the kept state no longer holds.
                device().set_scissor_rect(RECT{0, 0, 1, 1});
            },
            [&] { blt(opaque); },
            [&] { blt(opaque, 0, Kite::Color(255, 255, 255, 200)); },
            [&] { d3d->FillRect(Kite::Rect(0, 0, 4, 4), Kite::Color::White, 1, &g); },
            [&] { d3d->Present(); },
            [&] { g.mSecondTexture = square; },
            [&] { g.mSecondTexture = nullptr; },
            [&] { app->mMinimized = true; },
            [&] { app->mMinimized = false; },
        };
        // After every step both images are drawn twice: the first blit must notice the change, the
        // second may skip. Alternating square and odd also switches texture and addressing each
        // time.
        for (const auto& step : steps) {
            step();
            blt(square);
            blt(odd);
        }
        // The states and the draws in order; a texture by its pixels' hash, a draw by its vertices (pointers
        // differ between the runs).
        std::vector<std::string> texts;
        // The text of SetTexture is cut at its first comma, which keeps the stage and drops the
        // pointer; the hash then stands for the picture. Vertices go in as raw bytes, so even a
        // tiny difference in a coordinate or colour counts.
        for (const t::Call& c : t::calls()) {
            if (c.method == "SetTexture")
                texts.push_back(c.text.substr(0, c.text.find(',')) + " " + std::to_string(c.texture_hash));
            else if (c.method == "DrawPrimitiveUP")
                texts.push_back("draw " + std::string(c.vertices.begin(), c.vertices.end()));
            else if (c.method.rfind("Set", 0) == 0 && c.method.find("State") != std::string::npos)
                texts.push_back(c.text);
            else if (c.method == "SetScissorRect")
                texts.push_back(c.text);
        }
        // The order matters: the Graphics and the images go before the application that serves
        // them, and the recording device is reset last. The shortcut is then switched on again, as
        // it is a global setting that would otherwise carry over into later tests.
        graphics.reset();
        images.clear();
        app.reset();
        t::reset();
        Kite::testing::set_blt_state_kept(true);
        return texts;
    };
    const std::vector<std::string> full = script(false);
    const std::vector<std::string> kept = script(true);
    // Two empty or very short logs would also be equal, so the length is checked before the
    // comparison means anything.
    ASSERT_GT(full.size(), 100u);
    EXPECT_EQ(kept, full);
}

TEST_F(D3DTest, BatchCapacitiesAndLocks)
{
    start();
    // Capacity is counted in vertices, three per triangle and at most 60000. 100 triangles give
    // 300, while 21845 would need 65535 and are cut to 60000.
    for (auto [triangles, want] : {std::pair{30000u, 60000u}, std::pair{21845u, 60000u}, std::pair{100u, 300u}}) {
        BatchRenderer<_D3DTLVERTEX> batch(D3DPT_TRIANGLELIST);
        batch.begin(&device(), triangles);
        EXPECT_EQ(batch.capacity(), want) << triangles;
        batch.end();
    }
    // Appending behind the write position: one whole vertex past it, with NOOVERWRITE.
    d3d->BeginScene();
    BatchRenderer<_D3DTLVERTEX> batch(D3DPT_TRIANGLELIST);
    batch.begin(&device(), 100);
    const unsigned used = batch.vertex_buffer()->write_position();
    (void)used;
    batch.end();
    // Write position and lock offset are in bytes, with 40 bytes to a vertex. A position of 120
    // would give (120 / 40 + 1) * 40 = 160 and start vertex 4. The two results must agree, since
    // the draw finds by vertex index what the lock wrote by offset.
    const unsigned written = batch.vertex_buffer()->write_position();
    t::clear_calls();
    batch.begin(&device(), 100);
    EXPECT_EQ(batch.lock_offset(), (written / 40 + 1) * 40);
    EXPECT_EQ(batch.start_vertex(), written / 40 + 1);
    const auto locks = t::call_texts("VertexBuffer::Lock");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_NE(locks[0].find(", " + std::to_string(D3DLOCK_NOOVERWRITE) + ")"), std::string::npos) << locks[0];
    batch.end();
    // A buffer without room behind the write position starts over with DISCARD.
    batch.vertex_buffer()->rewind();
    t::clear_calls();
    batch.begin(&device(), 100);
    EXPECT_EQ(batch.lock_offset(), 0u);
    EXPECT_EQ(batch.start_vertex(), 0u);
    EXPECT_NE(t::call_texts("VertexBuffer::Lock").at(0).find(", " + std::to_string(D3DLOCK_DISCARD) + ")"),
              std::string::npos);
    // A group larger than the room left draws what is pending first.
    std::vector<_D3DTLVERTEX> group(300);
    // The batch holds 300 vertices. With 3 pending, another 300 do not fit, so the 3 are drawn
    // first and the new group waits whole; end() then draws it, which makes the second call.
    batch.append(group.data(), 3);
    batch.append(group.data(), 300);
    EXPECT_EQ(calls_of("DrawPrimitive").size(), 1u);
    EXPECT_EQ(batch.pending(), 300u);
    batch.end();
    EXPECT_EQ(calls_of("DrawPrimitive").size(), 2u);
    d3d->EndScene();
}

// Builds a vertex from the four fields the clipping checks look at; the others are not set here.
_D3DTLVERTEX v(float x, float y, std::uint32_t colour = 0xFF000000u, float u = 0.0f)
{
    _D3DTLVERTEX out;
    out.x = x;
    out.y = y;
    out.diffuse = colour;
    out.tu = u;
    return out;
}

TEST(Clipping, PlanesColoursAndEmptyResults)
{
    TLVertexList in;
    in.push_back(v(0, 0, 0xFF000000u, 0.0f));
    in.push_back(v(10, 0, 0x00FF80FFu, 1.0f));
    in.push_back(v(10, 10, 0x00FF80FFu, 1.0f));
    TLVertexList out;
    // Upper plane x < 10: the two vertices on it are outside, so the cut gives the two crossings (both on the
    // plane) and the inside vertex.
    oxlin::g::d3d::ClipPolygon(in, oxlin::g::d3d::ClipX, 10.0f, oxlin::g::d3d::ClipKeepBelow, out);
    // The order follows the edges, beginning with the one from the last vertex to the first: its
    // crossing at (10, 10), then the inside vertex, then the crossing at (10, 0).
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].x, 10.0f);
    EXPECT_EQ(out[0].y, 10.0f);
    EXPECT_EQ(out[1].x, 0.0f);
    EXPECT_EQ(out[2].x, 10.0f);
    EXPECT_EQ(out[2].y, 0.0f);
    // Lower plane x >= 0: the vertex on it stays, unchanged.
    oxlin::g::d3d::ClipPolygon(in, oxlin::g::d3d::ClipX, 0.0f, oxlin::g::d3d::ClipKeepAbove, out);
    // The output list is reused throughout, so each call must replace the earlier contents instead
    // of adding to them.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(out[0].diffuse, 0xFF000000u);
    // The cut at x = 5 interpolates the differing colours per byte, and u.
    oxlin::g::d3d::ClipPolygon(in, oxlin::g::d3d::ClipX, 5.0f, oxlin::g::d3d::ClipKeepAbove, out);
    // (0, 0) is cut off and replaced by the crossings at (5, 5) and (5, 0); with the two kept
    // corners that makes four vertices.
    ASSERT_EQ(out.size(), 4u);
    bool found = false;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i].x == 5.0f && out[i].y == 0.0f) {
            // Halfway between 0xFF000000 and 0x00FF80FF, each byte is interpolated alone and
            // rounded down: FF to 00 gives 7F, 00 to FF gives 7F, and 00 to 80 gives 40.
            EXPECT_EQ(out[i].diffuse, 0x7F7F407Fu);
            EXPECT_FLOAT_EQ(out[i].tu, 0.5f);
            found = true;
        }
    // Without this the test would pass when no vertex lies at (5, 0), as the checks in the loop
    // would never run.
    EXPECT_TRUE(found);
    // Equal colours are kept as they are.
    TLVertexList same;
    same.push_back(v(0, 0, 0x12345678u));
    same.push_back(v(10, 0, 0x12345678u));
    same.push_back(v(0, 10, 0x12345678u));
    oxlin::g::d3d::ClipPolygon(same, oxlin::g::d3d::ClipX, 3.0f, oxlin::g::d3d::ClipKeepBelow, out);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].diffuse, 0x12345678u);
    // Fewer than two vertices give nothing.
    TLVertexList one;
    // This vertex lies on the kept side, so the empty result comes from the count alone.
    one.push_back(v(1, 1));
    oxlin::g::d3d::ClipPolygon(one, oxlin::g::d3d::ClipX, 0.0f, oxlin::g::d3d::ClipKeepAbove, out);
    EXPECT_TRUE(out.empty());
    // A list grows onto the heap past its 100 inline vertices.
    TLVertexList big;
    for (int i = 0; i < 101; ++i)
        big.push_back(v(static_cast<float>(i), 0));
    EXPECT_TRUE(big.on_heap());
    // The push of vertex 101 doubles the room from 100 to 200.
    EXPECT_EQ(big.capacity(), 200u);
    EXPECT_EQ(big[100].x, 100.0f);
}

TEST_F(D3DTest, ClipToRectDrawsWhatIsInside)
{
    start();
    d3d->BeginScene();
    TLVertexList outside;
    outside.push_back(v(100, 100));
    outside.push_back(v(120, 100));
    outside.push_back(v(100, 120));
    // The triangle lies wholly beyond the rectangle's right and bottom edges, so nothing is left
    // and no draw call may be made, not even an empty one.
    oxlin::g::d3d::ClipToRectAndDraw(0, 0, 50, 50, outside, device());
    EXPECT_TRUE(draws().empty());
    TLVertexList inside;
    inside.push_back(v(1, 1));
    inside.push_back(v(20, 1));
    inside.push_back(v(1, 20));
    oxlin::g::d3d::ClipToRectAndDraw(0, 0, 50, 50, inside, device());
    ASSERT_EQ(draws().size(), 1u);
    // Primitive type 6 is a triangle fan, which suits a clipped convex polygon: n vertices make n
    // - 2 triangles. The untouched triangle keeps its three vertices and so counts as 1.
    EXPECT_EQ(draws()[0].text.substr(0, 21), "DrawPrimitiveUP(6, 1,");
    d3d->EndScene();
}

} // namespace
} // namespace d3d_test
