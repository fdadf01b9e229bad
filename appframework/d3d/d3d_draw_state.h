#pragma once
// The state setters of the drawing interface: each compares the requested value with the device's cache and
// calls the device only when they differ, so that the fixed 2D states cost nothing once set.
#include "d3d/device/device.h"

namespace Kite {

// Inline: a blit checks some thirty of them, nearly all already set.
inline void SetRenderStateIfNeeded(oxlin::g::d3d::Device& device, D3DRENDERSTATETYPE state, DWORD value)
{
    if (device.render_state(state) != value)
        device.set_render_state(state, value);
}

inline void SetStageStateIfNeeded(oxlin::g::d3d::Device& device, DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                  DWORD value)
{
    if (device.texture_stage_state(stage, type) != value)
        device.set_texture_stage_state(stage, type, value);
}

inline void SetSamplerStateIfNeeded(oxlin::g::d3d::Device& device, DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (device.sampler_state(sampler, type) != value)
        device.set_sampler_state(sampler, type, value);
}

inline void SetTextureIfNeeded(oxlin::g::d3d::Device& device, DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (device.texture(stage) != texture)
        device.set_texture(stage, texture);
}
// U and V addressing of a sampler: wrap or clamp.
inline void SetAddressing(oxlin::g::d3d::Device& device, DWORD sampler, bool wrapU, bool wrapV)
{
    SetSamplerStateIfNeeded(device, sampler, D3DSAMP_ADDRESSU, wrapU ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    SetSamplerStateIfNeeded(device, sampler, D3DSAMP_ADDRESSV, wrapV ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
}
// Sampler 0's min, mag and mip filters: linear or point; nothing when the interface's flag already says so.
void SetLinearFilter(oxlin::g::d3d::Device& device, bool linear);

} // namespace Kite
