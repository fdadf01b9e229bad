// What the device draws: fills on Direct3D's pixel centres, texels of every format, the alpha test, addressing,
// scissor and viewport, culling, fog (blends: gl_blend_test.cpp).
#include <SDL.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/platform/d3d/gl/gl_fixture.h"

namespace gl_test {
namespace {

class GlDraw : public GlDevice {
protected:
    // A 16 x 16 picture whose texels differ in every channel, blended by its alpha and filtered linearly: a blit's
    // state.
    void use_blended_picture()
    {
        std::vector<DWORD> texels(16 * 16);
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = argb(static_cast<DWORD>(96 + i % 160), static_cast<DWORD>(i * 37 % 256),
                             static_cast<DWORD>(i * 91 % 256), static_cast<DWORD>(i * 13 % 256));
        ASSERT_EQ(device_->SetTexture(0, texture(16, 16, D3DFMT_A8R8G8B8, texels)), D3D_OK);
        state(D3DRS_ALPHABLENDENABLE, TRUE);
        state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        sampler(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        sampler(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }

    // The same draws made two ways (draw(true), then draw(false)), each on a fresh target cleared alike and read
    // once before, so that nothing is pending and no draw may replace the clear; every pixel of the second way is
    // expected to be the first's. The first way's pixels.
    Pixels alike_both_ways(const std::function<void(bool)>& draw, const char* first_way, const char* second_way)
    {
        Pixels seen[2];
        for (int way = 0; way < 2; ++way) {
            IDirect3DSurface9* rt = target();
            clear(argb(255, 20, 40, 60));
            read(rt);
            draw(way == 0);
            seen[way] = read(rt);
        }
        EXPECT_EQ(seen[0].argb.size(), seen[1].argb.size());
        if (seen[0].argb.size() != seen[1].argb.size())
            return seen[0];
        int differing = 0;
        for (int y = 0; y < static_cast<int>(seen[0].height); ++y)
            for (int x = 0; x < static_cast<int>(seen[0].width); ++x)
                if (seen[0].at(x, y) != seen[1].at(x, y) && differing++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << seen[0].at(x, y) << " "
                                  << first_way << ", " << seen[1].at(x, y) << " " << second_way;
        EXPECT_EQ(differing, 0);
        return seen[0];
    }
};

TEST_F(GlDraw, FillCoversThePixelsWhoseCentresItHolds)
{
    IDirect3DSurface9* rt = target();
    clear(argb(255, 0, 0, 0));
    // A rectangle of (10, 20, 5, 5) as the renderer fills it: corners half a pixel up and left.
    ASSERT_EQ(quad(9.5f, 19.5f, 14.5f, 24.5f, argb(255, 255, 0, 0)), D3D_OK);
    EXPECT_TRUE(covers(read(rt), 10, 20, 15, 25, argb(255, 255, 0, 0), argb(255, 0, 0, 0)));

    if (gt::clip_control(device_)) {
        // Edges through pixel centres: the top-left rule takes the left column and top row, not the others.
        clear(argb(255, 0, 0, 0));
        ASSERT_EQ(quad(10, 20, 15, 25, argb(255, 0, 255, 0)), D3D_OK);
        EXPECT_TRUE(covers(read(rt), 10, 20, 15, 25, argb(255, 0, 255, 0), argb(255, 0, 0, 0)));
    }
}

TEST_F(GlDraw, TexelsComeBackTexelForTexel)
{
    IDirect3DSurface9* rt = target();
    std::vector<DWORD> texels;
    for (DWORD i = 0; i < 16; ++i)
        texels.push_back(argb(255 - i, i * 16, 255 - i * 16, i * 5));
    ASSERT_EQ(device_->SetTexture(0, texture(4, 4, D3DFMT_A8R8G8B8, texels)), D3D_OK);
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        SCOPED_TRACE(filter);
        sampler(0, D3DSAMP_MINFILTER, filter);
        sampler(0, D3DSAMP_MAGFILTER, filter);
        clear(0);
        ASSERT_EQ(quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF), D3D_OK);
        const Pixels p = read(rt);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(p.at(x, y), texels[static_cast<std::size_t>(y) * 4 + x]) << x << ", " << y;
    }
}

TEST_F(GlDraw, SmallFormatsExpandAsGpusDo)
{
    IDirect3DSurface9* rt = target();
    struct Case {
        D3DFORMAT format;
        DWORD texel;
        DWORD seen;
    } cases[] = {
        {D3DFMT_A4R4G4B4, 0xF00F, 0xFF0000FF}, {D3DFMT_R5G6B5, 0x0010, 0xFF000084},
        {D3DFMT_R5G6B5, 0xFFFF, 0xFFFFFFFF},   {D3DFMT_A1R5G5B5, 0x7C00, 0x00FF0000},
        {D3DFMT_X1R5G5B5, 0x03E0, 0xFF00FF00}, {D3DFMT_X8R8G8B8, 0x00123456, 0xFF123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(device_->SetTexture(0, texture(1, 1, c.format, {c.texel})), D3D_OK);
        clear(0);
        ASSERT_EQ(quad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFF), D3D_OK);
        EXPECT_EQ(read(rt).at(0, 0), c.seen);
    }
}

TEST_F(GlDraw, AlphaTestComparesTheEightBitAlpha)
{
    IDirect3DSurface9* rt = target();
    state(D3DRS_ALPHATESTENABLE, TRUE);
    const DWORD alphas[] = {0, 1, 127, 128, 129, 255};
    struct Case {
        DWORD func, ref;
        bool kept[6];
    } cases[] = {
        {D3DCMP_GREATER, 0, {false, true, true, true, true, true}},
        {D3DCMP_GREATER, 128, {false, false, false, false, true, true}},
        {D3DCMP_NEVER, 128, {false, false, false, false, false, false}},
        {D3DCMP_LESS, 128, {true, true, true, false, false, false}},
        {D3DCMP_EQUAL, 128, {false, false, false, true, false, false}},
        {D3DCMP_LESSEQUAL, 128, {true, true, true, true, false, false}},
        {D3DCMP_NOTEQUAL, 128, {true, true, true, false, true, true}},
        {D3DCMP_GREATEREQUAL, 128, {false, false, false, true, true, true}},
        {D3DCMP_ALWAYS, 128, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func * 1000 + c.ref);
        state(D3DRS_ALPHAFUNC, c.func);
        state(D3DRS_ALPHAREF, c.ref);
        clear(argb(7, 0, 0, 0));
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(quad(i * 4 - 0.5f, -0.5f, i * 4 + 3.5f, 3.5f, argb(alphas[i], 0, 255, 0)), D3D_OK);
        const Pixels p = read(rt);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(p.at(i * 4 + 1, 1), c.kept[i] ? argb(alphas[i], 0, 255, 0) : argb(7, 0, 0, 0)) << alphas[i];
    }
}

TEST_F(GlDraw, WrapRepeatsAndClampStretchesTheEdge)
{
    IDirect3DSurface9* rt = target();
    const DWORD a = argb(255, 255, 0, 0), b = argb(255, 0, 0, 255);
    ASSERT_EQ(device_->SetTexture(0, texture(2, 1, D3DFMT_A8R8G8B8, {a, b})), D3D_OK);
    for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
        SCOPED_TRACE(address);
        sampler(0, D3DSAMP_ADDRESSU, address);
        sampler(0, D3DSAMP_ADDRESSV, address);
        clear(0);
        // Coordinates 0 to 2 over 8 pixels.
        ASSERT_EQ(quad(-0.5f, -0.5f, 7.5f, 0.5f, 0xFFFFFFFF, 0, 0, 2, 1), D3D_OK);
        const Pixels p = read(rt);
        const DWORD wrap[8] = {a, a, b, b, a, a, b, b};
        const DWORD clamp[8] = {a, a, b, b, b, b, b, b};
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(p.at(x, 0), address == D3DTADDRESS_WRAP ? wrap[x] : clamp[x]) << x;
    }
}

TEST_F(GlDraw, ScissorLimitsDrawsAndClears)
{
    IDirect3DSurface9* rt = target();
    const DWORD black = argb(255, 0, 0, 0), white = 0xFFFFFFFF;
    clear(black);
    const RECT scissor{2, 3, 6, 7};
    ASSERT_EQ(device_->SetScissorRect(&scissor), D3D_OK);
    state(D3DRS_SCISSORTESTENABLE, TRUE);
    ASSERT_EQ(quad(-0.5f, -0.5f, 63.5f, 63.5f, white), D3D_OK);
    EXPECT_TRUE(covers(read(rt), 2, 3, 6, 7, white, black));
    state(D3DRS_SCISSORTESTENABLE, FALSE);
    clear(black);
    state(D3DRS_SCISSORTESTENABLE, TRUE);
    clear(white);
    EXPECT_TRUE(covers(read(rt), 2, 3, 6, 7, white, black));
}

TEST_F(GlDraw, DrawsInsideTheirScissorShareADrawAndOnesCrossingItAreStillCut)
{
    IDirect3DSurface9* rt = target();
    const DWORD black = argb(255, 0, 0, 0), white = 0xFFFFFFFF;
    clear(black);
    read(rt); // nothing pending from here on
    state(D3DRS_SCISSORTESTENABLE, TRUE);
    gt::reset_counters();
    // Controls each under a rectangle of its own, wholly inside it (edges on its border): one GL draw.
    for (LONG i = 0; i < 4; ++i) {
        const RECT r{i * 10, 0, i * 10 + 8, 8};
        ASSERT_EQ(device_->SetScissorRect(&r), D3D_OK);
        const float x = static_cast<float>(i * 10);
        ASSERT_EQ(quad(x - 0.5f, -0.5f, x + 7.5f, 7.5f, white), D3D_OK);
    }
    // One that reaches out of its rectangle is cut by it, in a draw of its own.
    const RECT cut{0, 20, 4, 24};
    ASSERT_EQ(device_->SetScissorRect(&cut), D3D_OK);
    ASSERT_EQ(quad(-0.5f, 19.5f, 9.5f, 25.5f, white), D3D_OK);
    const Pixels p = read(rt);
    EXPECT_EQ(gt::draw_calls(), 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.at(i * 10, 0), white) << i;
        EXPECT_EQ(p.at(i * 10 + 7, 7), white) << i;
        EXPECT_EQ(p.at(i * 10 + 8, 7), black) << i;
        EXPECT_EQ(p.at(i * 10 + 7, 8), black) << i;
    }
    EXPECT_EQ(p.at(3, 23), white);
    EXPECT_EQ(p.at(4, 20), black);
    EXPECT_EQ(p.at(3, 24), black);
}

TEST_F(GlDraw, UntransformedQuadFillsTheViewport)
{
    IDirect3DSurface9* rt = target();
    clear(argb(255, 0, 0, 0));
    const D3DVIEWPORT9 viewport{10, 20, 30, 40, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
    struct Vertex {
        float x, y, z;
        DWORD diffuse, specular;
        float u, v, u2, v2;
    };
    const DWORD red = argb(255, 255, 0, 0);
    const Vertex v[4] = {{-1, 1, 0.5f, red, 0, 0, 0, 0, 0},
                         {1, 1, 0.5f, red, 0, 0, 0, 0, 0},
                         {-1, -1, 0.5f, red, 0, 0, 0, 0, 0},
                         {1, -1, 0.5f, red, 0, 0, 0, 0, 0}};
    ASSERT_EQ(device_->SetFVF(0x2C2), D3D_OK);
    state(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
    EXPECT_TRUE(covers(read(rt), 10, 20, 40, 60, red, argb(255, 0, 0, 0)));
}

TEST_F(GlDraw, CullingFollowsTheWindingOnTheScreen)
{
    IDirect3DSurface9* rt = target();
    const DWORD white = 0xFFFFFFFF;
    // On the screen, y down: (0, 0) (8, 0) (0, 8) turns clockwise; the same corners the other way round do not.
    const TLVertex clockwise[3] = {
        {0, 0, 0, 1, white, 0, 0, 0, 0, 0}, {8, 0, 0, 1, white, 0, 0, 0, 0, 0}, {0, 8, 0, 1, white, 0, 0, 0, 0, 0}};
    const TLVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        DWORD cull;
        bool cw_drawn, ccw_drawn;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        state(D3DRS_CULLMODE, c.cull);
        for (int winding = 0; winding < 2; ++winding) {
            clear(0);
            ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, winding ? counter : clockwise, sizeof(TLVertex)),
                      D3D_OK);
            EXPECT_EQ(read(rt).at(2, 2) == white, winding ? c.ccw_drawn : c.cw_drawn) << "winding " << winding;
        }
    }
}

TEST_F(GlDraw, ExponentialFogOnTheColourOnly)
{
    IDirect3DSurface9* rt = target();
    clear(0);
    state(D3DRS_FOGENABLE, TRUE);
    state(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
    state(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
    state(D3DRS_FOGCOLOR, 0);
    const float density = std::log(2.0f);
    DWORD bits;
    std::memcpy(&bits, &density, 4);
    state(D3DRS_FOGDENSITY, bits);
    // rhw 1: the distance is 1, so half of the colour is left.
    ASSERT_EQ(quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(near(read(rt).at(1, 1), argb(255, 128, 128, 128)));
}

TEST_F(GlDraw, SecondStageMasksAlphaThroughItsOwnCoordinates)
{
    IDirect3DSurface9* rt = target();
    clear(0);
    const DWORD colour = argb(255, 10, 20, 30);
    ASSERT_EQ(device_->SetTexture(0, texture(1, 1, D3DFMT_A8R8G8B8, {colour})), D3D_OK);
    ASSERT_EQ(device_->SetTexture(1, texture(2, 1, D3DFMT_A8R8G8B8, {argb(255, 0, 0, 0), argb(64, 0, 0, 0)})), D3D_OK);
    stage(1, D3DTSS_TEXCOORDINDEX, 1);
    stage(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    stage(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    stage(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    stage(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    stage(1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    stage(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    ASSERT_EQ(quad(-0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
    const Pixels p = read(rt);
    EXPECT_EQ(p.at(0, 0), colour);
    EXPECT_EQ(p.at(1, 0), argb(64, 10, 20, 30));
}

TEST_F(GlDraw, Count3TransformsTheCoordinatesAsARowVector)
{
    IDirect3DSurface9* rt = target();
    clear(0);
    const DWORD a = argb(255, 255, 0, 0), b = argb(255, 0, 0, 255);
    ASSERT_EQ(device_->SetTexture(0, texture(2, 1, D3DFMT_A8R8G8B8, {a, b})), D3D_OK);
    // (u, v, 1, 1) times a matrix whose third row adds 0.5 to u: the texels change places.
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    m.m[2][0] = 0.5f;
    ASSERT_EQ(device_->SetTransform(D3DTS_TEXTURE0, &m), D3D_OK);
    stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    ASSERT_EQ(quad(-0.5f, -0.5f, 1.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
    stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    ASSERT_EQ(quad(1.5f, -0.5f, 3.5f, 0.5f, 0xFFFFFFFF), D3D_OK);
    const Pixels p = read(rt);
    EXPECT_EQ(p.at(0, 0), b);
    EXPECT_EQ(p.at(1, 0), a);
    EXPECT_EQ(p.at(2, 0), a);
    EXPECT_EQ(p.at(3, 0), b);
}

// Buttons a few pixels apart: a picture, then a label over it, button after button. The pictures share one GL draw
// and the labels another, since no label touches another button's picture; a picture drawn over an earlier label
// keeps its place after it, and every pixel ends as the draws made in their order leave it.
TEST_F(GlDraw, DrawsInTwoStatesOverPixelsOfTheirOwnShareTwoDraws)
{
    IDirect3DSurface9* rt = target();
    const DWORD black = argb(255, 0, 0, 0);
    clear(black);
    IDirect3DTexture9* picture = texture(1, 1, D3DFMT_A8R8G8B8, {argb(255, 0, 128, 0)});
    IDirect3DTexture9* label = texture(1, 1, D3DFMT_A8R8G8B8, {argb(255, 255, 255, 255)});
    // Each texture's first use uploads it, which draws what waits first: both are used once before counting.
    for (IDirect3DTexture9* t : {picture, label}) {
        ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
        ASSERT_EQ(quad(60.5f, 60.5f, 61.5f, 61.5f, 0xFFFFFFFF), D3D_OK);
    }
    read(rt); // nothing pending from here on
    gt::reset_counters();
    for (int i = 0; i < 4; ++i) {
        const float y = static_cast<float>(i * 14);
        ASSERT_EQ(device_->SetTexture(0, picture), D3D_OK);
        ASSERT_EQ(quad(-0.5f, y - 0.5f, 19.5f, y + 9.5f, 0xFFFFFFFF), D3D_OK);
        ASSERT_EQ(device_->SetTexture(0, label), D3D_OK);
        ASSERT_EQ(quad(3.5f, y + 1.5f, 9.5f, y + 7.5f, 0xFFFFFFFF), D3D_OK);
    }
    const Pixels buttons = read(rt);
    EXPECT_EQ(gt::draw_calls(), 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons.at(1, i * 14 + 1), argb(255, 0, 128, 0)) << i;
        EXPECT_EQ(buttons.at(5, i * 14 + 3), argb(255, 255, 255, 255)) << i;
    }

    // A picture over the last label: it may not pass that label's draw.
    gt::reset_counters();
    ASSERT_EQ(device_->SetTexture(0, picture), D3D_OK);
    ASSERT_EQ(quad(-0.5f, 50.5f, 7.5f, 55.5f, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, label), D3D_OK);
    ASSERT_EQ(quad(-0.5f, 52.5f, 7.5f, 57.5f, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, picture), D3D_OK);
    ASSERT_EQ(quad(-0.5f, 54.5f, 7.5f, 59.5f, 0xFFFFFFFF), D3D_OK);
    const Pixels stacked = read(rt);
    EXPECT_EQ(gt::draw_calls(), 3);
    EXPECT_EQ(stacked.at(2, 54), argb(255, 255, 255, 255));
    EXPECT_EQ(stacked.at(2, 55), argb(255, 0, 128, 0));
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
}

TEST_F(GlDraw, AnotherContextCurrentOnTheThreadIsSetAside)
{
    IDirect3DSurface9* rt = target();
    clear(0);
    // What SDL's renderer beside the game does: a context of its own, current on this thread.
    SDL_Window* other = SDL_CreateWindow("other", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(other, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(other);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(other, context), 0);
    ASSERT_EQ(quad(-0.5f, -0.5f, 1.5f, 1.5f, argb(255, 1, 2, 3)), D3D_OK);
    EXPECT_EQ(read(rt).at(1, 1), argb(255, 1, 2, 3));
    SDL_GL_MakeCurrent(other, context);
    clear(argb(255, 4, 5, 6));
    EXPECT_EQ(read(rt).at(1, 1), argb(255, 4, 5, 6));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(other);
}

TEST_F(GlDraw, DrawsWithNoCallBetweenThemSeeTheTexelsChangedBetweenThem)
{
    // Consecutive draws keep the state the first one found; only the texture's own lock comes between these.
    IDirect3DSurface9* rt = target();
    state(D3DRS_ALPHABLENDENABLE, TRUE);
    state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    IDirect3DTexture9* t = texture(1, 1, D3DFMT_A8R8G8B8, {argb(255, 200, 0, 0)});
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    const DWORD blue = argb(255, 0, 0, 200);
    clear(blue);
    const DWORD texels[] = {argb(255, 200, 0, 0), argb(0, 0, 255, 0), argb(255, 0, 255, 0), argb(128, 255, 255, 255)};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            fill(t, D3DFMT_A8R8G8B8, {texels[i]});
        const float x = static_cast<float>(i * 8);
        ASSERT_EQ(quad(x - 0.5f, -0.5f, x + 7.5f, 7.5f, 0xFFFFFFFF), D3D_OK);
    }
    const Pixels p = read(rt);
    EXPECT_EQ(p.at(3, 3), argb(255, 200, 0, 0)); // drawn before the texels changed
    EXPECT_EQ(p.at(11, 3), blue);                // clear now: blended, though the picture was opaque before
    EXPECT_EQ(p.at(19, 3), argb(255, 0, 255, 0));
    EXPECT_TRUE(near(p.at(27, 3) & 0xFFFFFF, argb(0, 128, 128, 228)));
}

TEST_F(GlDraw, StateChangesBetweenDrawsOfOneBatchReachTheNextDraw)
{
    IDirect3DSurface9* rt = target();
    clear(argb(255, 0, 0, 0));
    IDirect3DTexture9* red = texture(1, 1, D3DFMT_A8R8G8B8, {argb(255, 255, 0, 0)});
    IDirect3DTexture9* green = texture(1, 1, D3DFMT_A8R8G8B8, {argb(255, 0, 255, 0)});
    stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1); // the texture alone
    ASSERT_EQ(device_->SetTexture(0, red), D3D_OK);
    ASSERT_EQ(quad(-0.5f, -0.5f, 3.5f, 3.5f, argb(255, 0, 0, 255)), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, green), D3D_OK);
    ASSERT_EQ(quad(3.5f, -0.5f, 7.5f, 3.5f, argb(255, 0, 0, 255)), D3D_OK);
    stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2); // the diffuse colour alone
    ASSERT_EQ(quad(7.5f, -0.5f, 11.5f, 3.5f, argb(255, 0, 0, 255)), D3D_OK);
    stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ASSERT_EQ(quad(11.5f, -0.5f, 15.5f, 3.5f, argb(255, 0, 0, 255)), D3D_OK);
    const Pixels p = read(rt);
    EXPECT_EQ(p.at(1, 1), argb(255, 255, 0, 0));
    EXPECT_EQ(p.at(5, 1), argb(255, 0, 255, 0));
    EXPECT_EQ(p.at(9, 1), argb(255, 0, 0, 255));
    EXPECT_EQ(p.at(13, 1), argb(255, 0, 255, 0));
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
}

TEST_F(GlDraw, AClearOfTheWholeTargetShowsUnlessTheNextDrawCoversEveryPixel)
{
    const DWORD red = argb(255, 255, 0, 0), green = argb(255, 0, 255, 0);
    struct Case {
        const char* what;
        D3DFORMAT format;
        float x1; // the quad from (-0.5, -0.5) to (x1, 63.5), its rows the other way round when flipped
        DWORD diffuse;
        bool blend, scissor, alpha_test, cull, flipped;
        DWORD corner; // pixel (63, 32) afterwards; 0: as the quad's own pixels, since culling decides
    } cases[] = {
        {"covered", D3DFMT_A8R8G8B8, 63.5f, green, false, false, false, false, false, green},
        {"covered, no alpha", D3DFMT_X8R8G8B8, 63.5f, green, false, false, false, false, false, green},
        {"a column short", D3DFMT_A8R8G8B8, 62.5f, green, false, false, false, false, false, red},
        {"blended", D3DFMT_A8R8G8B8, 63.5f, argb(128, 0, 255, 0), true, false, false, false, false,
         argb(255, 127, 128, 0)},
        {"scissored", D3DFMT_A8R8G8B8, 63.5f, green, false, true, false, false, false, red},
        {"every fragment tested away", D3DFMT_A8R8G8B8, 63.5f, green, false, false, true, false, false, red},
        {"culling on", D3DFMT_A8R8G8B8, 63.5f, green, false, false, false, true, false, 0},
        {"culling on, flipped", D3DFMT_A8R8G8B8, 63.5f, green, false, false, false, true, true, 0},
    };
    int culled = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DSurface9* rt = target(c.format); // a new target starts black
        state(D3DRS_ALPHABLENDENABLE, c.blend ? TRUE : FALSE);
        state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        state(D3DRS_SCISSORTESTENABLE, FALSE);
        state(D3DRS_ALPHATESTENABLE, c.alpha_test ? TRUE : FALSE);
        state(D3DRS_ALPHAFUNC, D3DCMP_NEVER);
        state(D3DRS_CULLMODE, c.cull ? D3DCULL_CW : D3DCULL_NONE);
        clear(red);
        const RECT left_half{0, 0, 32, 64};
        ASSERT_EQ(device_->SetScissorRect(&left_half), D3D_OK);
        state(D3DRS_SCISSORTESTENABLE, c.scissor ? TRUE : FALSE);
        ASSERT_EQ(c.flipped ? quad(-0.5f, 63.5f, c.x1, -0.5f, c.diffuse) : quad(-0.5f, -0.5f, c.x1, 63.5f, c.diffuse),
                  D3D_OK);
        const Pixels p = read(rt);
        const DWORD inside = p.at(16, 32) | 0xFF000000u;
        if (c.corner == 0) {
            // Culled, the clear shows; drawn, the quad.
            EXPECT_TRUE(inside == red || inside == green) << std::hex << inside;
            EXPECT_EQ(p.at(63, 32) | 0xFF000000u, inside);
            culled += inside == red ? 1 : 0;
        } else {
            EXPECT_TRUE(near(p.at(63, 32) | 0xFF000000u, c.corner)) << std::hex << p.at(63, 32);
        }
    }
    EXPECT_EQ(culled, 1); // one winding of the two
    state(D3DRS_CULLMODE, D3DCULL_NONE);
    state(D3DRS_SCISSORTESTENABLE, FALSE);

    // The back buffer, drawn where the window shows it.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    hold(back);
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    for (const float x1 : {63.5f, 62.5f}) {
        clear(red);
        ASSERT_EQ(quad(-0.5f, -0.5f, x1, 63.5f, green), D3D_OK);
        EXPECT_EQ(read(back).at(63, 32), x1 == 63.5f ? green : red);
    }
}

// A picture drawn as a list of two triangles over the whole target covers it as a strip does, and its clear is
// not filled; two triangles along different diagonals leave a wedge where the clear must still show.
TEST_F(GlDraw, AClearUnderTwoTrianglesOfAListGoesOnlyWhenTheyCoverTheTarget)
{
    const DWORD red = argb(255, 255, 0, 0), green = argb(255, 0, 255, 0);
    const float l = -0.5f, t = -0.5f, r = size - 0.5f, b = size - 0.5f;
    const auto corner = [&](float x, float y) { return TLVertex{x, y, 0, 1, green, 0, 0, 0, 0, 0}; };
    struct Case {
        const char* what;
        TLVertex v[6];
        int fills;
        DWORD bottom_middle;
    } cases[] = {
        {"one diagonal",
         {corner(l, t), corner(r, t), corner(l, b), corner(r, t), corner(r, b), corner(l, b)},
         0,
         green},
        {"the other diagonal",
         {corner(l, t), corner(r, t), corner(r, b), corner(l, t), corner(r, b), corner(l, b)},
         0,
         green},
        {"two diagonals", {corner(l, t), corner(r, t), corner(l, b), corner(l, t), corner(r, t), corner(r, b)}, 1, red},
        {"a row short",
         {corner(l, t), corner(r, t), corner(l, b - 1), corner(r, t), corner(r, b - 1), corner(l, b - 1)},
         1,
         red},
    };
    state(D3DRS_ALPHABLENDENABLE, FALSE);
    state(D3DRS_SCISSORTESTENABLE, FALSE);
    state(D3DRS_ALPHATESTENABLE, FALSE);
    state(D3DRS_CULLMODE, D3DCULL_NONE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DSurface9* rt = target(D3DFMT_A8R8G8B8);
        clear(red);
        gt::reset_counters();
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, c.v, sizeof(TLVertex)), D3D_OK);
        const Pixels p = read(rt);
        EXPECT_EQ(p.at(0, 0), green);
        EXPECT_EQ(p.at(size / 2, size - 1), c.bottom_middle);
        EXPECT_EQ(gt::target_clears(), c.fills);
    }
}

// A batch keeps its vertices in a store that only grows; one that outgrows its own takes a larger one from
// another slot (a frame's draws need not fall into the slots of the last one), and that slot's draws move into
// the smaller store. Both batches must still draw every one of their quads.
TEST_F(GlDraw, ABatchThatOutgrowsItsStoreKeepsEveryDrawAndSoDoesTheSlotItTookALargerOneFrom)
{
    IDirect3DSurface9* rt = target();
    const DWORD black = argb(255, 0, 0, 0), green = argb(255, 0, 128, 0), white = 0xFFFFFFFF;
    IDirect3DTexture9* picture = texture(1, 1, D3DFMT_A8R8G8B8, {green});
    IDirect3DTexture9* label = texture(1, 1, D3DFMT_A8R8G8B8, {white});
    clear(black);
    const auto pixel = [&](int x, int y) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        ASSERT_EQ(quad(fx - 0.5f, fy - 0.5f, fx + 0.5f, fy + 0.5f, 0xFFFFFFFF), D3D_OK);
    };
    constexpr int quads = 300; // 1,200 vertices: well past a new store's first size
    // The first frame grows the first slot's store to hold them all.
    ASSERT_EQ(device_->SetTexture(0, picture), D3D_OK);
    for (int i = 0; i < quads; ++i)
        pixel(i % size, i / size);
    read(rt);
    // The second starts with a label in the first slot, then the pictures in the second, which outgrow its store.
    ASSERT_EQ(device_->SetTexture(0, label), D3D_OK);
    pixel(0, 10);
    ASSERT_EQ(device_->SetTexture(0, picture), D3D_OK);
    for (int i = 0; i < quads; ++i)
        pixel(i % size, 20 + i / size);
    const Pixels p = read(rt);
    EXPECT_EQ(p.at(0, 10), white);
    int missing = 0;
    for (int i = 0; i < quads; ++i)
        missing += p.at(i % size, 20 + i / size) != green ? 1 : 0;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(p.at(quads % size, 20 + quads / size), black);
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
}

// A quad drawn as a strip of two takes a path of its own, four vertices at a time: it must give what the same
// two triangles give as a list, pixel for pixel, wherever its corners fall (on pixel centres, between them, off
// the target, through the scissor rectangle), whatever its colours, depth and coordinates.
TEST_F(GlDraw, AStripOfTwoDrawsAsItsTwoTrianglesDoAsAList)
{
    use_blended_picture();
    struct Case {
        float x0, y0, x1, y1;
        float z;
        DWORD colours[4];
        bool scissor;
    };
    const DWORD red = argb(255, 255, 0, 0), half = argb(128, 0, 255, 64), white = 0xFFFFFFFF;
    const Case cases[] = {
        {9.5f, 19.5f, 14.5f, 24.5f, 0.0f, {white, white, white, white}, false},  // a blit's rectangle
        {10.0f, 20.0f, 15.0f, 25.0f, 0.5f, {red, red, red, red}, false},         // edges on pixel centres
        {3.25f, 7.125f, 40.875f, 33.5f, -2.0f, {red, half, white, red}, false},  // between them, colours apart
        {-8.5f, -3.5f, 20.5f, 70.5f, 3.0f, {half, half, half, half}, false},     // off the target
        {30.5f, 30.5f, 61.5f, 45.5f, 0.25f, {white, white, white, white}, true}, // through the scissor
        {33.5f, 33.5f, 38.5f, 38.5f, 0.75f, {half, red, half, red}, true},       // inside it
        {63.0f, 0.0f, 64.0f, 1.0f, 1.0f, {white, white, white, white}, false},   // a pixel on its centre
    };
    const RECT scissor{32, 32, 48, 48};
    const auto draw = [&](bool strip) {
        for (const Case& c : cases) {
            state(D3DRS_SCISSORTESTENABLE, c.scissor ? TRUE : FALSE);
            ASSERT_EQ(device_->SetScissorRect(&scissor), D3D_OK);
            const TLVertex v[4] = {{c.x0, c.y0, c.z, 1, c.colours[0], 0, 0.1f, 0.2f, 0.1f, 0.2f},
                                   {c.x1, c.y0, c.z, 1, c.colours[1], 0, 0.9f, 0.2f, 0.9f, 0.2f},
                                   {c.x0, c.y1, c.z, 1, c.colours[2], 0, 0.1f, 0.8f, 0.1f, 0.8f},
                                   {c.x1, c.y1, c.z, 1, c.colours[3], 0, 0.9f, 0.8f, 0.9f, 0.8f}};
            const TLVertex list[6] = {v[0], v[1], v[2], v[2], v[1], v[3]};
            // Drawn twice, so that the second joins the batch of the first.
            for (int twice = 0; twice < 2; ++twice)
                ASSERT_EQ(strip ? device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex))
                                : device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(TLVertex)),
                          D3D_OK);
        }
    };
    const Pixels strips = alike_both_ways(draw, "as strips", "as lists");
    // Something of every case was drawn.
    EXPECT_NE(strips.at(12, 22), argb(255, 20, 40, 60));
    EXPECT_NE(strips.at(40, 40), argb(255, 20, 40, 60));
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
}

// A rectangle through DrawRectangleUP is its strip through DrawPrimitiveUP, pixel for pixel, whether the device
// takes it straight into the batch or sends it the long way (a place far off).
TEST_F(GlDraw, ARectangleDrawsAsItsStripDoes)
{
    use_blended_picture();
    struct Case {
        D3DTLRECT rect;
        bool scissor;
    };
    const DWORD white = 0xFFFFFFFF, tint = argb(255, 200, 120, 40), half = argb(128, 0, 255, 64);
    const Case cases[] = {
        {{9.5f, 19.5f, 14.5f, 24.5f, 0.0f, 0.0f, 0.3125f, 0.3125f, white}, false},  // a blit's rectangle
        {{10.0f, 20.0f, 15.0f, 25.0f, 0.1f, 0.2f, 0.9f, 0.8f, tint}, false},        // edges on centres, tinted
        {{3.25f, 7.125f, 40.875f, 33.5f, 0.1f, 0.2f, 0.9f, 0.8f, half}, false},     // odd sizes, alpha
        {{20.5f, 40.5f, 27.5f, 49.5f, 0.4375f, 0.0f, 0.0f, 0.5625f, white}, false}, // mirrored texels
        {{-8.5f, -3.5f, 20.5f, 70.5f, 0.0f, 0.0f, 1.0f, 1.0f, half}, false},        // off the target
        {{30.5f, 30.5f, 61.5f, 45.5f, 0.0f, 0.0f, 1.0f, 1.0f, white}, true},        // cut by the scissor
        {{33.5f, 33.5f, 38.5f, 38.5f, 0.2f, 0.2f, 0.6f, 0.6f, tint}, true},         // inside it
        {{63.0f, 0.0f, 64.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, white}, false},         // a pixel on its centre
        {{-2e6f, 50.5f, 60.5f, 55.5f, 0.0f, 0.0f, 1.0f, 1.0f, tint}, false},        // from far off
        {{46.5f, 45.5f, 34.5f, 36.5f, 0.0f, 0.0f, 1.0f, 1.0f, half}, true},         // right and bottom first
        {{47.0f, 40.0f, 31.0f, 36.0f, 0.1f, 0.2f, 0.9f, 0.8f, tint}, true},         // and past the scissor
    };
    const RECT scissor{32, 32, 48, 48};
    const auto draw = [&](bool strip) {
        for (const Case& c : cases) {
            state(D3DRS_SCISSORTESTENABLE, c.scissor ? TRUE : FALSE);
            ASSERT_EQ(device_->SetScissorRect(&scissor), D3D_OK);
            const D3DTLRECT& r = c.rect;
            const TLVertex v[4] = {{r.left, r.top, 0, 1, r.diffuse, 0, r.u0, r.v0, r.u0, r.v0},
                                   {r.right, r.top, 0, 1, r.diffuse, 0, r.u1, r.v0, r.u1, r.v0},
                                   {r.left, r.bottom, 0, 1, r.diffuse, 0, r.u0, r.v1, r.u0, r.v1},
                                   {r.right, r.bottom, 0, 1, r.diffuse, 0, r.u1, r.v1, r.u1, r.v1}};
            // Drawn twice, so that the second joins the batch of the first.
            for (int twice = 0; twice < 2; ++twice)
                ASSERT_EQ(strip ? device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex))
                                : device_->DrawRectangleUP(&r),
                          D3D_OK);
        }
    };
    // Nothing pending on either target: a clear waiting would send every rectangle the long way.
    alike_both_ways(draw, "as a strip", "as a rectangle");
    EXPECT_EQ(device_->DrawRectangleUP(nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
}

TEST(GlNearestInteger, IsNearbyintInTheDefaultRoundingMode)
{
    std::vector<float> values = {0.0f,       -0.0f,       0.5f,       1.5f,        2.5f,       -0.5f,       -1.5f,
                                 -2.5f,      0.49999997f, 1.0f / 512, -1.0f / 512, 4194303.5f, -4194303.5f, 4194304.0f,
                                 4194305.0f, 8388607.5f,  1e9f,       -1e9f,       3.4e38f,    -3.4e38f,    1e-30f};
    for (int i = -300000; i <= 300000; i += 7)
        for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f / 512, 1.0f - 1.0f / 1024})
            values.push_back(static_cast<float>(i) * 0.5f + f);
    for (float v : values) {
        // Equal as floats: the sign of a zero does not matter to a distance from it.
        EXPECT_EQ(gt::nearest_integer(v), std::nearbyint(v)) << v;
    }
    EXPECT_TRUE(std::isnan(gt::nearest_integer(std::numeric_limits<float>::quiet_NaN())));
}

} // namespace
} // namespace gl_test
