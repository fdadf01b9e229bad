// The drawing state: the Graphics' state as device states, the frame's fixed 2D states, blending per draw mode,
// texture addressing and the filter switch. Every state is compared with the device's cache before it is set.
#include <atomic>
#include <cassert>
#include <cstring>

#include "appframework/d3d/d3d_draw_state.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/d3d_interface_testing.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "d3d/core/d3d_log.h"

namespace Kite {

using oxlin::g::d3d::Device;

// Sampler 0's three filters change together, and gLinearFilter remembers the last choice, so a
// repeated request ends at the first test. Code that sets these filters directly must also set the
// flag, as BeginDrawing does, or the next call here could return early with the wrong filter in
// place.
void SetLinearFilter(Device& device, bool linear)
{
    if (linear == gLinearFilter)
        return;
    const DWORD filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    SetSamplerStateIfNeeded(device, 0, D3DSAMP_MINFILTER, filter);
    SetSamplerStateIfNeeded(device, 0, D3DSAMP_MAGFILTER, filter);
    SetSamplerStateIfNeeded(device, 0, D3DSAMP_MIPFILTER, filter);
    gLinearFilter = linear;
}

namespace {

// Render states are DWORDs, so a float travels as its bit pattern: 1.0f becomes 0x3F800000. A
// plain cast would turn a fog density of 0.5 into 0.
DWORD float_bits(float f)
{
    DWORD d;
    static_assert(sizeof d == sizeof f);
    std::memcpy(&d, &f, sizeof d);
    return d;
}

} // namespace

// Brings the device in line with the Graphics, or with plain alpha blending, no culling and no
// scissor when g is null. It answers false when the application is minimised, there is no device,
// or the stage-1 image yields no texture; the clipping and fog states are already set in that last
// case.
bool D3DInterface::ApplyGraphicsState(Graphics* g)
{
    if (mApp != nullptr && mApp->mMinimized)
        return false;
    if (mDevice->get_direct3d_device() == nullptr)
        return false;
    Device& d = *mDevice;
    SetRenderStateIfNeeded(d, D3DRS_CLIPPING, TRUE);

    if (g != nullptr && g->GetFogEnabled()) {
        SetRenderStateIfNeeded(d, D3DRS_FOGENABLE, TRUE);
        SetRenderStateIfNeeded(d, D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
        SetRenderStateIfNeeded(d, D3DRS_FOGTABLEMODE, D3DFOG_EXP);
        SetRenderStateIfNeeded(d, D3DRS_FOGCOLOR, g->GetFogColor().ToUInt());
        SetRenderStateIfNeeded(d, D3DRS_FOGDENSITY, float_bits(g->GetFogDensity()));
        SetRenderStateIfNeeded(d, D3DRS_RANGEFOGENABLE, TRUE);
    } else {
        SetRenderStateIfNeeded(d, D3DRS_FOGENABLE, FALSE);
    }

    Image* stage1 = g != nullptr ? g->GetStage1Texture() : nullptr;
    if (stage1 != nullptr) {
        auto* mask = dynamic_cast<MemoryImage*>(stage1);
        // GetTextureData must succeed before mTextureData is read, and the tile list must not be
        // empty because front() is taken from it below.
        if (mask == nullptr || !GetTextureData(mask) || mask->mTextureData->mTiles.empty())
            return false;
        const TextureData& data = *mask->mTextureData;
        if (data.mTiles.size() > 1) {
            // The exchange lets a single caller through, even with several threads, so the message
            // appears once per run and not at every draw.
            static std::atomic<bool> logged{false};
            if (!logged.exchange(true))
                oxlin::g::d3d::texture_error_log().begin()
                    << "stage-1 image of " << mask->mWidth << " x " << mask->mHeight << " needs " << data.mTiles.size()
                    << " textures; only the first is used" << std::endl;
        }
        SetTextureIfNeeded(d, 1, data.mTiles.front().mTexture);
        // Stage 1 reads the second set of texture coordinates and acts as an alpha mask: colour
        // passes through from stage 0, while alpha is multiplied by the mask's. A current alpha of
        // 0.5 under a mask alpha of 0.5 leaves 0.25.
        SetStageStateIfNeeded(d, 1, D3DTSS_TEXCOORDINDEX, 1);
        SetStageStateIfNeeded(d, 1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        SetStageStateIfNeeded(d, 1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        SetStageStateIfNeeded(d, 1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        SetStageStateIfNeeded(d, 1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        SetStageStateIfNeeded(d, 1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
        SetStageStateIfNeeded(d, 1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    } else {
        // Both operations are switched off and the texture is released from the stage, so a mask
        // left by an earlier draw cannot affect this one.
        SetStageStateIfNeeded(d, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        SetStageStateIfNeeded(d, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetTextureIfNeeded(d, 1, nullptr);
    }

    if (g != nullptr) {
        // The Graphics' values go to the device by a bare cast, so they must already be Direct3D's
        // own numbers for operations, blend factors and comparisons.
        SetStageStateIfNeeded(d, 0, D3DTSS_COLOROP, static_cast<DWORD>(g->GetTextureColorOp()));
        SetStageStateIfNeeded(d, 0, D3DTSS_ALPHAOP, static_cast<DWORD>(g->GetTextureAlphaOp()));
        SetRenderStateIfNeeded(d, D3DRS_SRCBLEND, static_cast<DWORD>(g->GetSrcBlend()));
        SetRenderStateIfNeeded(d, D3DRS_DESTBLEND, static_cast<DWORD>(g->GetDestBlend()));
        SetRenderStateIfNeeded(d, D3DRS_SCISSORTESTENABLE, TRUE);
        const Rect& clip = g->GetClipRect();
        // A RECT holds edges, not sizes, and its right and bottom are exclusive: a clip at (10,
        // 20) of 100 x 50 becomes 10, 20, 110, 70.
        d.set_scissor_rect(RECT{clip.x, clip.y, clip.x + clip.width, clip.y + clip.height});
        SetRenderStateIfNeeded(d, D3DRS_CULLMODE, g->GetNoCulling() ? D3DCULL_NONE : D3DCULL_CCW);
        SetAddressing(d, 0, g->GetWrapU(), g->GetWrapV());
        SetAddressing(d, 1, g->GetWrapU1(), g->GetWrapV1());
        if (g->GetAlphaTestEnabled()) {
            SetRenderStateIfNeeded(d, D3DRS_ALPHATESTENABLE, TRUE);
            SetRenderStateIfNeeded(d, D3DRS_ALPHAREF, static_cast<DWORD>(g->GetAlphaRef()));
            SetRenderStateIfNeeded(d, D3DRS_ALPHAFUNC, static_cast<DWORD>(g->GetAlphaFunc()));
        } else {
            SetRenderStateIfNeeded(d, D3DRS_ALPHATESTENABLE, FALSE);
        }
    } else {
        // Without a Graphics each of these states still gets a definite value; otherwise the
        // settings of the Graphics drawn before would stay in force.
        SetRenderStateIfNeeded(d, D3DRS_CULLMODE, D3DCULL_NONE);
        SetStageStateIfNeeded(d, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        SetStageStateIfNeeded(d, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        SetRenderStateIfNeeded(d, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        SetRenderStateIfNeeded(d, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        SetRenderStateIfNeeded(d, D3DRS_ALPHATESTENABLE, FALSE);
        SetAddressing(d, 0, false, false);
        SetAddressing(d, 1, false, false);
        SetRenderStateIfNeeded(d, D3DRS_SCISSORTESTENABLE, FALSE);
    }
    return true;
}

namespace {

// A power of two has one bit set, so clearing the lowest leaves zero: 8 & 7 is 0, but 12 & 11 is
// 8. Zero and negative sizes are refused first.
bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Read by blt_state_holds alone; keep_blt_state goes on recording while it is off.
bool blt_state_kept_on = true;

// The runs of GraphicsState a blit's key holds (see BltStateKey), each a row of members of one alignment.
const unsigned char* clip_run(const Graphics& g) { return reinterpret_cast<const unsigned char*>(&g.mFogDensity); }
// Runs from mTexColorOp to the end of mWrapV1; keep_blt_state asserts that length.
const unsigned char* operations_run(const Graphics& g)
{
    return reinterpret_cast<const unsigned char*>(&g.mTexColorOp);
}
const unsigned char* alpha_test_run(const Graphics& g) { return reinterpret_cast<const unsigned char*>(&g.mAlphaRef); }

// Byte for byte, eight at a time, the last eight overlapping the eight before them: a library call's cost, or a
// byte at a time, would be most of the compare.
template <std::size_t N>
bool same_bytes(const unsigned char* a, const unsigned char* b)
{
    // With fewer than 8 bytes the last word would begin before the array.
    static_assert(N >= 8);
    const auto word = [](const unsigned char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    // For N = 20 this word covers bytes 12 to 19 and the loop covers 0 to 15. For N = 16 the loop
    // runs once, since the last word already holds 8 to 15. Any differing bit survives in diff.
    std::uint64_t diff = word(a + N - 8) ^ word(b + N - 8);
    for (std::size_t i = 0; i + 8 < N; i += 8)
        diff |= word(a + i) ^ word(b + i);
    return diff == 0;
}

// Both sides must qualify: 256 x 100 gives 0. The result is a number so that it can be stored in
// the key and compared there.
std::int32_t power_of_two(const Image& image)
{
    return power_of_two(image.GetWidth()) && power_of_two(image.GetHeight()) ? 1 : 0;
}

} // namespace

namespace testing {

void set_blt_state_kept(bool on) { blt_state_kept_on = on; }

} // namespace testing

// Tells whether the states recorded by keep_blt_state still stand for this blit. The null test on
// g comes before its first use, and the cheap tests come before the byte compares.
bool D3DInterface::blt_state_holds(const Graphics* g, int drawMode, const Image& image) const
{
    // Inside a frame only: its first draw also sets the frame's fixed states. The minimised and deviceless
    // answers of ApplyGraphicsState are asked for again, and a stage-1 image's textures may have been made anew.
    if (!blt_state_kept_ || !blt_state_kept_on || g == nullptr || !mFrameBegun ||
        mDevice->state_epoch() != blt_state_epoch_ || g->GetStage1Texture() != nullptr ||
        (mApp != nullptr && mApp->mMinimized) || mDevice->get_direct3d_device() == nullptr)
        return false;
    // The image itself is not compared, only whether its sides are powers of two, because that is
    // all SetupDrawMode takes from it. Images of 64 x 64 and 128 x 32 can therefore share one
    // record.
    const BltStateKey& k = blt_state_;
    return k.draw_mode == drawMode && k.power_of_two == power_of_two(image) &&
           same_bytes<sizeof k.clip>(k.clip, clip_run(*g)) &&
           same_bytes<sizeof k.operations>(k.operations, operations_run(*g)) &&
           same_bytes<sizeof k.alpha_test>(k.alpha_test, alpha_test_run(*g)) &&
           same_bytes<sizeof k.fog_colour>(k.fog_colour, reinterpret_cast<const unsigned char*>(&g->mFogColor));
}

// Records the states of a blit for blt_state_holds, so it belongs after ApplyGraphicsState and
// SetupDrawMode have set them.
void D3DInterface::keep_blt_state(const Graphics* g, int drawMode, const Image& image)
{
    // Cleared first, so that each early return below leaves no older record standing.
    blt_state_kept_ = false;
    if (g == nullptr || g->GetStage1Texture() != nullptr)
        return;
    // The runs are copied as raw bytes, so the members must keep their order and extent in
    // Graphics. A member added, moved or resized there has to be matched in BltStateKey; these
    // asserts catch a run whose end no longer fits.
    assert(reinterpret_cast<const unsigned char*>(&g->mClipRect) + sizeof(Rect) ==
           clip_run(*g) + sizeof blt_state_.clip);
    assert(reinterpret_cast<const unsigned char*>(&g->mWrapV1) + 1 ==
           operations_run(*g) + sizeof blt_state_.operations);
    assert(reinterpret_cast<const unsigned char*>(&g->mAlphaTest) + 1 ==
           alpha_test_run(*g) + sizeof blt_state_.alpha_test);
    // ApplyGraphicsState and SetupDrawMode share the blend and address states; when the draw mode or the
    // addressing of an image that cannot wrap overrides the Graphics' own, the next blit's ApplyGraphicsState
    // would set them back, so the state is not kept.
    const int src = g->GetSrcBlend();
    const int dest = g->GetDestBlend();
    // Mode 0 and modes outside 0 to 2 leave the Graphics' own blending. Modes 1 and 2 agree with
    // it only when its factors are the same pair: mode 1 over a destination factor of
    // D3DBLEND_INVSRCALPHA is not kept.
    const bool graphics_blend = drawMode < 0 || drawMode > 2 || drawMode == 0 ||
                                (drawMode == 1 && src == D3DBLEND_SRCALPHA && dest == D3DBLEND_ONE) ||
                                (drawMode == 2 && src == D3DBLEND_ZERO && dest == D3DBLEND_SRCCOLOR);
    const bool graphics_addressing =
        power_of_two(image) != 0 || !(g->GetWrapU() || g->GetWrapV() || g->GetWrapU1() || g->GetWrapV1());
    if (!graphics_blend || !graphics_addressing)
        return;
    BltStateKey& k = blt_state_;
    std::memcpy(k.clip, clip_run(*g), sizeof k.clip);
    std::memcpy(k.operations, operations_run(*g), sizeof k.operations);
    std::memcpy(k.alpha_test, alpha_test_run(*g), sizeof k.alpha_test);
    std::memcpy(k.fog_colour, &g->mFogColor, sizeof k.fog_colour);
    k.draw_mode = drawMode;
    k.power_of_two = power_of_two(image);
    // The epoch is read after the states were set, so it stands for the device as this blit leaves
    // it.
    blt_state_epoch_ = mDevice->state_epoch();
    blt_state_kept_ = true;
}

// The Graphics' state is applied on every call, the fixed states only on the first successful call
// of a frame. A false answer means nothing may be drawn, and leaves mFrameBegun as it was.
bool D3DInterface::BeginDrawing(Graphics* g)
{
    if (!ApplyGraphicsState(g))
        return false;
    if (mFrameBegun)
        return true;
    BeginScene();

    Device& d = *mDevice;
    // These follow ApplyGraphicsState, so on a frame's first call they have the last word on stage
    // 0's alpha operation and addressing and on the alpha test.
    SetRenderStateIfNeeded(d, D3DRS_ALPHABLENDENABLE, TRUE);
    SetRenderStateIfNeeded(d, D3DRS_LIGHTING, FALSE);
    SetSamplerStateIfNeeded(d, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    SetSamplerStateIfNeeded(d, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    SetSamplerStateIfNeeded(d, 0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    SetStageStateIfNeeded(d, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    SetStageStateIfNeeded(d, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    SetStageStateIfNeeded(d, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetStageStateIfNeeded(d, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetStageStateIfNeeded(d, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetAddressing(d, 0, false, false);
    SetRenderStateIfNeeded(d, D3DRS_DITHERENABLE, TRUE);
    SetRenderStateIfNeeded(d, D3DRS_SPECULARENABLE, FALSE);
    // With depth neither tested nor written, the order of the draws alone decides what covers
    // what.
    SetRenderStateIfNeeded(d, D3DRS_ZWRITEENABLE, FALSE);
    SetRenderStateIfNeeded(d, D3DRS_ZENABLE, FALSE);
    SetRenderStateIfNeeded(d, D3DRS_FILLMODE, D3DFILL_SOLID);
    // Pixels of alpha 0 are dropped and those of alpha 1 or more pass, until a later
    // ApplyGraphicsState sets the test again.
    SetRenderStateIfNeeded(d, D3DRS_ALPHATESTENABLE, TRUE);
    SetRenderStateIfNeeded(d, D3DRS_ALPHAREF, 0);
    SetRenderStateIfNeeded(d, D3DRS_ALPHAFUNC, D3DCMP_GREATER);

    // An image operation called without a Graphics has no clip to set.
    if (g != nullptr)
        g->SetFloatClipRect(0.0f, 0.0f, static_cast<float>(mWidth), static_cast<float>(mHeight));
    mFrameBegun = true;
    // The point filters above were set without SetLinearFilter; a flag left true from the last
    // frame would make the next request for linear filtering do nothing.
    gLinearFilter = false;
    return true;
}

// Runs after ApplyGraphicsState, since both write the blend factors and the addressing and the
// draw mode must win. The colour is not used.
void D3DInterface::SetupDrawMode(int drawMode, const Color&, Image* image, Graphics* g)
{
    Device& d = *mDevice;
    switch (drawMode) {
    case 0:
        SetRenderStateIfNeeded(d, D3DRS_SRCBLEND,
                               g != nullptr ? static_cast<DWORD>(g->GetSrcBlend()) : D3DBLEND_SRCALPHA);
        SetRenderStateIfNeeded(d, D3DRS_DESTBLEND,
                               g != nullptr ? static_cast<DWORD>(g->GetDestBlend()) : D3DBLEND_INVSRCALPHA);
        break;
    case 1:
        // Additive: a source of 200 at alpha 0.5 over 100 gives 200.
        SetRenderStateIfNeeded(d, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        SetRenderStateIfNeeded(d, D3DRS_DESTBLEND, D3DBLEND_ONE);
        break;
    case 2:
        // Multiplying: the source counts only as a factor, so 0.5 over 0.5 gives 0.25.
        SetRenderStateIfNeeded(d, D3DRS_SRCBLEND, D3DBLEND_ZERO);
        SetRenderStateIfNeeded(d, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        break;
    // Other modes keep the factors that ApplyGraphicsState set.
    default:
        break;
    }
    if (image == nullptr)
        return;
    // Wrapping is granted only when both sides are powers of two; a 256 x 100 image is clamped
    // whatever the Graphics asks.
    if (g != nullptr && power_of_two(image->GetWidth()) && power_of_two(image->GetHeight())) {
        SetAddressing(d, 0, g->GetWrapU(), g->GetWrapV());
        SetAddressing(d, 1, g->GetWrapU1(), g->GetWrapV1());
    } else {
        SetAddressing(d, 0, false, false);
        SetAddressing(d, 1, false, false);
    }
}

} // namespace Kite
