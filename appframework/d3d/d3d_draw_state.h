#pragma once
// The state setters of the drawing interface: each compares the requested value with the device's cache and
// calls the device only when they differ, so that the fixed 2D states cost nothing once set.
#include "d3d/device/device.h"

namespace Kite {

void SetRenderStateIfNeeded(oxlin::g::d3d::Device& device, D3DRENDERSTATETYPE state, DWORD value);
void SetStageStateIfNeeded(oxlin::g::d3d::Device& device, DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
void SetSamplerStateIfNeeded(oxlin::g::d3d::Device& device, DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
void SetTextureIfNeeded(oxlin::g::d3d::Device& device, DWORD stage, IDirect3DBaseTexture9* texture);
// U and V addressing of a sampler: wrap or clamp.
void SetAddressing(oxlin::g::d3d::Device& device, DWORD sampler, bool wrapU, bool wrapV);
// Sampler 0's min, mag and mip filters: linear or point; nothing when the interface's flag already says so.
void SetLinearFilter(oxlin::g::d3d::Device& device, bool linear);

} // namespace Kite
