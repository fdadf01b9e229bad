// The drawing state: the Graphics' state as device states, the frame's fixed 2D states, blending per draw mode,
// texture addressing and the filter switch. Every state is compared with the device's cache before it is set.
#include <atomic>
#include <cstring>

#include "appframework/d3d/d3d_draw_state.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "d3d/core/d3d_log.h"

namespace Kite {

using oxlin::g::d3d::Device;

// Turns a Graphics' settings into Direct3D 9 states before drawing. BeginDrawing runs
// ApplyGraphicsState on each call and, for the first draw of a frame, also opens the scene and
// sets the 2D defaults. SetupDrawMode writes some of the same blend and addressing states, so
// whichever ran last wins. The flag gLinearFilter stands for sampler 0's three filters:
// SetLinearFilter returns on the flag alone, so code that changes those filters must keep the flag
// in step, as BeginDrawing does, or a later switch is skipped.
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

// Direct3D 9 takes float render states as a DWORD holding the same bits, so 1.0f must arrive as
// 0x3F800000 and not as the integer 1. The copy through memcpy avoids the undefined behaviour of a
// pointer cast.
DWORD float_bits(float f)
{
    DWORD d;
    static_assert(sizeof d == sizeof f);
    std::memcpy(&d, &f, sizeof d);
    return d;
}

} // namespace

// False means that the caller must not draw: the application is minimized, there is no device, or
// the stage-1 image has no texture. States set before a failure stay set; the device cache knows
// them, so the next call corrects only what differs. A null Graphics is valid and gets plain 2D
// defaults.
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

    // The stage-1 image acts as an alpha mask. It must be a MemoryImage with at least one texture
    // tile, otherwise the whole draw is refused instead of appearing unmasked.
    Image* stage1 = g != nullptr ? g->GetStage1Texture() : nullptr;
    if (stage1 != nullptr) {
        auto* mask = dynamic_cast<MemoryImage*>(stage1);
        if (mask == nullptr || !GetTextureData(mask) || mask->mTextureData->mTiles.empty())
            return false;
        const TextureData& data = *mask->mTextureData;
        if (data.mTiles.size() > 1) {
            // The flag is shared by all images and lasts for the whole process, so only the first
            // oversized mask is logged and not one per draw. The atomic exchange lets just one
            // thread win.
            static std::atomic<bool> logged{false};
            if (!logged.exchange(true))
                oxlin::g::d3d::texture_error_log().begin()
                    << "stage-1 image of " << mask->mWidth << " x " << mask->mHeight << " needs " << data.mTiles.size()
                    << " textures; only the first is used" << std::endl;
        }
        SetTextureIfNeeded(d, 1, data.mTiles.front().mTexture);
        SetStageStateIfNeeded(d, 1, D3DTSS_TEXCOORDINDEX, 1);
        SetStageStateIfNeeded(d, 1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        SetStageStateIfNeeded(d, 1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        // Colour passes through from stage 0 untouched, while alpha is multiplied by the mask's
        // alpha: a pixel of alpha 0.5 under a mask value of 0.5 leaves with 0.25.
        SetStageStateIfNeeded(d, 1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        SetStageStateIfNeeded(d, 1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        SetStageStateIfNeeded(d, 1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
        SetStageStateIfNeeded(d, 1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    } else {
        // Stage 1 must be switched off explicitly, or a mask left by an earlier draw would go on
        // cutting this one. Unbinding the texture also drops the device's use of it.
        SetStageStateIfNeeded(d, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        SetStageStateIfNeeded(d, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetTextureIfNeeded(d, 1, nullptr);
    }

    if (g != nullptr) {
        SetStageStateIfNeeded(d, 0, D3DTSS_COLOROP, static_cast<DWORD>(g->GetTextureColorOp()));
        SetStageStateIfNeeded(d, 0, D3DTSS_ALPHAOP, static_cast<DWORD>(g->GetTextureAlphaOp()));
        SetRenderStateIfNeeded(d, D3DRS_SRCBLEND, static_cast<DWORD>(g->GetSrcBlend()));
        SetRenderStateIfNeeded(d, D3DRS_DESTBLEND, static_cast<DWORD>(g->GetDestBlend()));
        SetRenderStateIfNeeded(d, D3DRS_SCISSORTESTENABLE, TRUE);
        const Rect& clip = g->GetClipRect();
        // A RECT's right and bottom edges are exclusive, so a clip at x 10 of width 100 becomes 10
        // to 110 and covers pixels 10 to 109.
        d.set_scissor_rect(RECT{clip.x, clip.y, clip.x + clip.width, clip.y + clip.height});
        SetRenderStateIfNeeded(d, D3DRS_CULLMODE, g->GetNoCulling() ? D3DCULL_NONE : D3DCULL_CCW);
        SetAddressing(d, 0, g->GetWrapU(), g->GetWrapV());
        SetAddressing(d, 1, g->GetWrapU1(), g->GetWrapV1());
        if (g->GetAlphaTestEnabled()) {
            SetRenderStateIfNeeded(d, D3DRS_ALPHATESTENABLE, TRUE);
            SetRenderStateIfNeeded(d, D3DRS_ALPHAREF, static_cast<DWORD>(g->GetAlphaRef()));
            SetRenderStateIfNeeded(d, D3DRS_ALPHAFUNC, static_cast<DWORD>(g->GetAlphaFunc()));
        } else {
            // The reference value and function keep their old settings; they have no effect while
            // the test is off and are set again when it is turned on.
            SetRenderStateIfNeeded(d, D3DRS_ALPHATESTENABLE, FALSE);
        }
    } else {
        // Without a Graphics the defaults are texture times vertex colour, ordinary alpha
        // blending, clamped addressing and no culling. The scissor test must be turned off here,
        // since the rectangle of an earlier draw is still in the device.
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

// Call this before each draw and give up when it answers false; in that case no scene was opened
// by this call. Everything past the mFrameBegun test runs once per frame, until Present or Cleanup
// clears the flag.
bool D3DInterface::BeginDrawing(Graphics* g)
{
    if (!ApplyGraphicsState(g))
        return false;
    if (mFrameBegun)
        return true;
    BeginScene();

    Device& d = *mDevice;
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
    SetRenderStateIfNeeded(d, D3DRS_ZWRITEENABLE, FALSE);
    SetRenderStateIfNeeded(d, D3DRS_ZENABLE, FALSE);
    SetRenderStateIfNeeded(d, D3DRS_FILLMODE, D3DFILL_SOLID);
    SetRenderStateIfNeeded(d, D3DRS_ALPHATESTENABLE, TRUE);
    SetRenderStateIfNeeded(d, D3DRS_ALPHAREF, 0);
    // With a reference of 0, GREATER drops only pixels whose alpha is exactly 0; an alpha of 1 out
    // of 255 still passes.
    SetRenderStateIfNeeded(d, D3DRS_ALPHAFUNC, D3DCMP_GREATER);

    // An image operation called without a Graphics has no clip to set.
    if (g != nullptr)
        g->SetFloatClipRect(0.0f, 0.0f, static_cast<float>(mWidth), static_cast<float>(mHeight));
    mFrameBegun = true;
    // Matches the point filters set above. Left true from the previous frame, it would make
    // SetLinearFilter(true) return early and the draw would stay unfiltered.
    gLinearFilter = false;
    return true;
}

// Only the blend factors and the addressing change here. An unknown mode keeps the factors already
// in the device, and a null image keeps the addressing.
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
    // Additive: the source, weighted by its alpha, is added to the full destination, so drawing
    // can only brighten.
    case 1:
        SetRenderStateIfNeeded(d, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        SetRenderStateIfNeeded(d, D3DRS_DESTBLEND, D3DBLEND_ONE);
        break;
    // Multiplying: the source contributes nothing itself and scales the destination. A destination
    // of 200 under a source of 128 becomes about 100, and white leaves it unchanged.
    case 2:
        SetRenderStateIfNeeded(d, D3DRS_SRCBLEND, D3DBLEND_ZERO);
        SetRenderStateIfNeeded(d, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        break;
    default:
        break;
    }
    if (image == nullptr)
        return;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    // The n > 0 test is needed because 0 would pass as well.
    const auto pow2 = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
    // Wrapping is honoured only when both sides are powers of two, because Direct3D 9 devices with
    // conditional support for other sizes require clamping. The size tested is that of stage 0's
    // image, yet the outcome applies to both samplers.
    if (g != nullptr && pow2(image->GetWidth()) && pow2(image->GetHeight())) {
        SetAddressing(d, 0, g->GetWrapU(), g->GetWrapV());
        SetAddressing(d, 1, g->GetWrapU1(), g->GetWrapV1());
    } else {
        SetAddressing(d, 0, false, false);
        SetAddressing(d, 1, false, false);
    }
}

} // namespace Kite
