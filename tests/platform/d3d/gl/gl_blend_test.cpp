// How the device blends: the factors and operations, separate alpha, targets without alpha, and the draws it
// makes without blending where the texels and the diffuse leave nothing to blend (the same pixels either way).
#include <cmath>
#include <string>
#include <vector>

#include "tests/platform/d3d/gl/gl_fixture.h"

namespace gl_test {
namespace {

class GlBlend : public GlDevice {};

TEST_F(GlBlend, BlendFactorsAndOperations)
{
    IDirect3DSurface9* rt = target();
    struct Case {
        DWORD src, dst, op;
        DWORD under, over, want;
    } cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, argb(255, 0, 0, 255), argb(128, 255, 0, 0),
         argb(255, 128, 0, 127)},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, argb(255, 200, 0, 0), argb(128, 255, 0, 0),
         argb(255, 255, 0, 0)},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, argb(255, 200, 100, 50), argb(255, 128, 255, 0),
         argb(255, 100, 100, 0)},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX, argb(255, 150, 100, 60), argb(255, 100, 200, 50),
         argb(255, 150, 200, 60)},
    };
    state(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src * 100 + c.dst * 10 + c.op);
        state(D3DRS_SRCBLEND, c.src);
        state(D3DRS_DESTBLEND, c.dst);
        state(D3DRS_BLENDOP, c.op);
        clear(c.under);
        ASSERT_EQ(quad(-0.5f, -0.5f, 3.5f, 3.5f, c.over), D3D_OK);
        const DWORD got = read(rt).at(1, 1);
        EXPECT_TRUE(near(got & 0xFFFFFF, c.want & 0xFFFFFF));
    }
}

TEST_F(GlBlend, SeparateAlphaKeepsTheGreaterAlpha)
{
    IDirect3DSurface9* rt = target();
    clear(0);
    state(D3DRS_ALPHABLENDENABLE, TRUE);
    state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    state(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    state(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    state(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
    state(D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX);
    ASSERT_EQ(quad(-0.5f, -0.5f, 3.5f, 3.5f, argb(200, 255, 0, 0)), D3D_OK);
    ASSERT_EQ(quad(-0.5f, -0.5f, 3.5f, 3.5f, argb(100, 0, 0, 255)), D3D_OK);
    const DWORD got = read(rt).at(2, 2);
    EXPECT_EQ(channel(got, 24), 200);
    // The colours blended as usual: red at 200/255, then blue over it at 100/255.
    EXPECT_TRUE(near(got & 0xFFFFFF, argb(0, 122, 0, 100)));
    // An opaque fragment writes itself whole; a clear one the alpha test drops leaves the pixel as it was.
    ASSERT_EQ(quad(-0.5f, -0.5f, 3.5f, 3.5f, argb(255, 0, 255, 0)), D3D_OK);
    state(D3DRS_ALPHATESTENABLE, TRUE);
    state(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    state(D3DRS_ALPHAREF, 0);
    ASSERT_EQ(quad(-0.5f, -0.5f, 3.5f, 3.5f, argb(0, 255, 255, 255)), D3D_OK);
    EXPECT_EQ(read(rt).at(2, 2), argb(255, 0, 255, 0));
}

// A target without alpha keeps 255 in the channel under every blend, as a write mask would keep it: its colours
// come out as over an opaque target with alpha, and a later draw that reads the destination's alpha finds 1.
TEST_F(GlBlend, BlendsIntoATargetWithoutAlphaKeepItsAlphaAtOne)
{
    struct Case {
        const char* name;
        DWORD src, dst, op;
        bool separate_max; // the alpha blended apart, keeping the greater (a fade's picture)
    } cases[] = {
        {"source alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, false},
        {"additive", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, false},
        {"both inverse source alpha", D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, false},
        {"destination alpha", D3DBLEND_DESTALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_REVSUBTRACT, false},
        {"separate maximum", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, true},
    };
    const DWORD under = argb(255, 40, 90, 200);
    const DWORD over = argb(100, 250, 20, 60);
    IDirect3DSurface9* with_alpha = target(D3DFMT_A8R8G8B8);
    IDirect3DSurface9* without = target(D3DFMT_X8R8G8B8);
    state(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state(D3DRS_SRCBLEND, c.src);
        state(D3DRS_DESTBLEND, c.dst);
        state(D3DRS_BLENDOP, c.op);
        state(D3DRS_SEPARATEALPHABLENDENABLE, c.separate_max ? TRUE : FALSE);
        state(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
        state(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
        state(D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX);
        Pixels seen[2];
        for (IDirect3DSurface9* rt : {with_alpha, without}) {
            ASSERT_EQ(device_->SetRenderTarget(0, rt), D3D_OK);
            clear(under);
            ASSERT_EQ(quad(-0.5f, -0.5f, 2.5f, 2.5f, over), D3D_OK);
            seen[rt == without ? 1 : 0] = read(rt);
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(seen[1].at(x, y), 0xFF000000u | (seen[0].at(x, y) & 0xFFFFFFu)) << x << ", " << y;
        // Drawn again with the destination's alpha for weight: at 1 the pixels stay as they are.
        state(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        state(D3DRS_SRCBLEND, D3DBLEND_INVDESTALPHA);
        state(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
        state(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        ASSERT_EQ(quad(-0.5f, -0.5f, 2.5f, 2.5f, argb(255, 255, 255, 255)), D3D_OK);
        EXPECT_EQ(read(without).argb, seen[1].argb);
    }
}

// Under source-alpha blending a picture without transparency is drawn as it is; whether it has any is read from
// its texels at each upload, and the diffuse alpha counts too.
TEST_F(GlBlend, BlendingFollowsWhatTheTexelsAndTheDiffuseHold)
{
    IDirect3DSurface9* rt = target();
    state(D3DRS_ALPHABLENDENABLE, TRUE);
    state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    IDirect3DTexture9* t = texture(2, 2, D3DFMT_A8R8G8B8, std::vector<DWORD>(4, argb(255, 200, 0, 0)));
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    struct Case {
        DWORD texel, diffuse, expected;
    } cases[] = {
        {argb(255, 200, 0, 0), 0xFFFFFFFF, argb(255, 200, 0, 0)},             // opaque: covers
        {argb(0, 200, 0, 0), 0xFFFFFFFF, argb(255, 0, 0, 200)},               // the same texture made clear
        {argb(255, 200, 0, 0), argb(0, 255, 255, 255), argb(255, 0, 0, 200)}, // opaque texels, clear diffuse
        {argb(255, 200, 0, 0), 0xFFFFFFFF, argb(255, 200, 0, 0)},             // and opaque again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texel ^ c.diffuse);
        fill(t, D3DFMT_A8R8G8B8, std::vector<DWORD>(4, c.texel));
        clear(argb(255, 0, 0, 200));
        ASSERT_EQ(quad(-0.5f, -0.5f, 1.5f, 1.5f, c.diffuse), D3D_OK);
        EXPECT_EQ(read(rt).at(1, 1), c.expected);
    }
}

// An opaque picture under source-alpha blending is drawn without blending, and its program then writes the
// texels as they are (a copy the rasterizer may make on a fast path of its own): the same pixels as the blended
// draw of the same texels, at fractional edges and whole ones, tinted and filtered.
TEST_F(GlBlend, AnOpaquePictureDrawnUnblendedGivesTheBlendedDrawsPixels)
{
    std::vector<DWORD> texels(64);
    for (DWORD i = 0; i < 64; ++i)
        texels[i] = argb(255, 30 * (i % 8) + 7, 255 - 29 * (i / 8), (i * 37) & 0xFF);
    // The same texels but for a translucent last one, which no draw samples: this copy is drawn blended.
    std::vector<DWORD> marked = texels;
    marked[63] = argb(128, 1, 2, 3);
    IDirect3DTexture9* opaque = texture(8, 8, D3DFMT_A8R8G8B8, texels);
    IDirect3DTexture9* blended = texture(8, 8, D3DFMT_A8R8G8B8, marked);
    const DWORD tint = argb(255, 200, 120, 60);
    struct Case {
        const char* name;
        D3DFORMAT target;
        DWORD diffuse, filter;
    } cases[] = {
        {"into a target with alpha", D3DFMT_A8R8G8B8, 0xFFFFFFFF, D3DTEXF_POINT},
        {"into one without", D3DFMT_X8R8G8B8, 0xFFFFFFFF, D3DTEXF_POINT},
        {"tinted", D3DFMT_X8R8G8B8, tint, D3DTEXF_POINT},
        {"filtered", D3DFMT_X8R8G8B8, 0xFFFFFFFF, D3DTEXF_LINEAR},
        {"filtered and tinted, with alpha", D3DFMT_A8R8G8B8, tint, D3DTEXF_LINEAR},
    };
    state(D3DRS_ALPHABLENDENABLE, TRUE);
    state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    sampler(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    sampler(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sampler(0, D3DSAMP_MAGFILTER, c.filter);
        sampler(0, D3DSAMP_MINFILTER, c.filter);
        IDirect3DSurface9* rt = target(c.target);
        Pixels seen[2];
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(device_->SetTexture(0, k == 0 ? opaque : blended), D3D_OK);
            clear(argb(255, 10, 20, 30));
            // Six texels each way (the marked one is beyond them, filtered or not): stretched over fractional
            // edges, then one to one on whole pixels.
            ASSERT_EQ(quad(3.3f, 2.6f, 50.7f, 41.2f, c.diffuse, 0, 0, 0.75f, 0.75f), D3D_OK);
            ASSERT_EQ(quad(5.5f, 45.5f, 11.5f, 51.5f, c.diffuse, 0, 0, 0.75f, 0.75f), D3D_OK);
            seen[k] = read(rt);
        }
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (seen[0].at(x, y) != seen[1].at(x, y)) {
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << seen[0].at(x, y) << " against "
                                  << seen[1].at(x, y);
                    y = x = size;
                }
    }
}

// A picture draws the same pixels with an alpha test that passes every fragment and without one: the two take
// different programs, and the rasterizer may take a path of its own for the simpler (kept to copies of texels one
// to one). Translucent texels are blended, opaque ones drawn unblended; each stretched, one to one at a
// fractional place, and one to one on whole pixels.
TEST_F(GlBlend, APictureDrawsAlikeWithAndWithoutAnAlphaTestThatPassesAll)
{
    std::vector<DWORD> translucent(256), opaque(256);
    for (DWORD i = 0; i < 256; ++i) {
        translucent[i] = argb(40 + (i * 13) % 200, (i * 71) & 0xFF, 255 - i, (i * 29) & 0xFF);
        opaque[i] = translucent[i] | 0xFF000000u;
    }
    IDirect3DSurface9* rt = target(D3DFMT_X8R8G8B8);
    state(D3DRS_ALPHABLENDENABLE, TRUE);
    state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    state(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
    state(D3DRS_ALPHAREF, 255);
    for (const auto* texels : {&translucent, &opaque})
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
            SCOPED_TRACE(std::string(texels == &opaque ? "opaque" : "translucent") +
                         (filter == D3DTEXF_POINT ? ", nearest" : ", filtered"));
            ASSERT_EQ(device_->SetTexture(0, texture(16, 16, D3DFMT_A8R8G8B8, *texels)), D3D_OK);
            sampler(0, D3DSAMP_MAGFILTER, filter);
            sampler(0, D3DSAMP_MINFILTER, filter);
            Pixels seen[2];
            for (int tested = 0; tested < 2; ++tested) {
                state(D3DRS_ALPHATESTENABLE, tested);
                clear(argb(255, 10, 120, 230));
                // Twelve texels into eleven pixels; then sixteen one to one, at a fractional place and on whole
                // pixels.
                ASSERT_EQ(quad(5.5f, 5.5f, 16.5f, 16.5f, 0xFFFFFFFF, 0, 0, 0.75f, 0.75f), D3D_OK);
                ASSERT_EQ(quad(24.1f, 30.7f, 40.1f, 46.7f, 0xFFFFFFFF), D3D_OK);
                ASSERT_EQ(quad(43.5f, 5.5f, 59.5f, 21.5f, 0xFFFFFFFF), D3D_OK);
                seen[tested] = read(rt);
            }
            EXPECT_EQ(seen[0].argb, seen[1].argb);
        }
}

// Translucent texels drawn with blending off into a target without alpha: their colours as they are (red and
// blue in their places), alpha 255.
TEST_F(GlBlend, UnblendedTranslucentTexelsIntoATargetWithoutAlphaKeepTheirColours)
{
    std::vector<DWORD> texels(64);
    for (DWORD i = 0; i < 64; ++i)
        texels[i] = argb(100, 250 - 3 * i, (i * 41) & 0xFF, 4 * i);
    ASSERT_EQ(device_->SetTexture(0, texture(8, 8, D3DFMT_A8R8G8B8, texels)), D3D_OK);
    IDirect3DSurface9* rt = target(D3DFMT_X8R8G8B8);
    const DWORD tint = argb(255, 200, 120, 60);
    const auto modulate = [](DWORD t, DWORD d, int shift) {
        return static_cast<DWORD>(std::lround(channel(t, shift) * channel(d, shift) / 255.0)) << shift;
    };
    for (const DWORD diffuse : {DWORD{0xFFFFFFFF}, tint}) {
        SCOPED_TRACE(diffuse);
        clear(argb(255, 10, 20, 30));
        // The whole target, and eight texels one to one at (8, 8).
        ASSERT_EQ(quad(-0.5f, -0.5f, 63.5f, 63.5f, diffuse), D3D_OK);
        ASSERT_EQ(quad(7.5f, 7.5f, 15.5f, 15.5f, diffuse), D3D_OK);
        const Pixels p = read(rt);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const DWORD t = texels[static_cast<std::size_t>(y) * 8 + x];
                const DWORD want =
                    0xFF000000u | modulate(t, diffuse, 16) | modulate(t, diffuse, 8) | modulate(t, diffuse, 0);
                EXPECT_EQ(p.at(8 + x, 8 + y), want) << x << ", " << y;
            }
    }
}

} // namespace
} // namespace gl_test
