/*
 * Stores a device's states in fixed arrays and maps, and answers them back. reset() fills the
 * arrays from the default tables; after that the setters write a slot and the getters read it,
 * each refusing a null pointer or an index outside its array with D3DERR_INVALIDCALL and changing
 * nothing. Transforms and palettes exist only once set, so their getters must deal with a missing
 * entry. Nothing here takes a lock: DeviceFront holds its own around its calls.
 */
#include "platform/d3d/device_states.h"

#include <algorithm>

#include "platform/d3d9/d3d9defaults.h"

namespace platform::d3d {

void DeviceStates::reset()
{
    // Zeroed first so that a state without a row in the defaults reads 0 and not its value from
    // before the reset.
    render.fill(0);
    for (const RenderStateDefault& d : render_state_defaults)
        render[d.state] = d.value;
    for (UINT stage = 0; stage < stage_count; ++stage)
        for (DWORD type = 0; type < stages[stage].size(); ++type)
            stages[stage][type] = default_texture_stage_state(stage, type);
    for (auto& sampler : samplers)
        for (DWORD type = 0; type < sampler.size(); ++type)
            sampler[type] = default_sampler_state(type);
    transforms.clear();
    fvf = 0;
    palettes.clear();
    // No palette is stored under this number after the clear; it stands for none chosen until
    // set_current_palette succeeds.
    current_palette = 0xFFFF;
}

HRESULT DeviceStates::set_transform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    transforms[state] = *matrix;
    return D3D_OK;
}

HRESULT DeviceStates::get_transform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    const auto it = transforms.find(state);
    // find() rather than operator[], which would insert an entry and cannot be used in a const
    // method.
    if (it != transforms.end()) {
        *matrix = it->second;
    } else {
        *matrix = D3DMATRIX{};
        for (int i = 0; i < 4; ++i)
            matrix->m[i][i] = 1.0f;
    }
    return D3D_OK;
}

HRESULT DeviceStates::set_render_state(D3DRENDERSTATETYPE state, DWORD value)
{
    // The number indexes the array directly: 255 is the last one taken, 256 is refused.
    if (state >= render.size())
        return D3DERR_INVALIDCALL;
    render[state] = value;
    return D3D_OK;
}

HRESULT DeviceStates::get_render_state(D3DRENDERSTATETYPE state, DWORD* value) const
{
    if (!value || state >= render.size())
        return D3DERR_INVALIDCALL;
    *value = render[state];
    return D3D_OK;
}

HRESULT DeviceStates::set_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // The rows are all the same length, so the first gives the limit for each stage: types 0 to 32
    // pass.
    if (stage >= stage_count || type >= stages[0].size())
        return D3DERR_INVALIDCALL;
    stages[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceStates::get_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const
{
    if (!value || stage >= stage_count || type >= stages[0].size())
        return D3DERR_INVALIDCALL;
    *value = stages[stage][type];
    return D3D_OK;
}

HRESULT DeviceStates::set_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (sampler >= sampler_count || type >= samplers[0].size())
        return D3DERR_INVALIDCALL;
    samplers[sampler][type] = value;
    return D3D_OK;
}

HRESULT DeviceStates::get_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const
{
    if (!value || sampler >= sampler_count || type >= samplers[0].size())
        return D3DERR_INVALIDCALL;
    *value = samplers[sampler][type];
    return D3D_OK;
}

HRESULT DeviceStates::set_palette_entries(UINT palette, const PALETTEENTRY* entries)
{
    if (!entries || palette > 0xFFFF)
        return D3DERR_INVALIDCALL;
    // Reads exactly 256 entries, so the caller's array must hold that many. operator[] creates the
    // palette on first use and overwrites it later.
    std::copy(entries, entries + 256, palettes[palette].begin());
    return D3D_OK;
}

HRESULT DeviceStates::get_palette_entries(UINT palette, PALETTEENTRY* entries) const
{
    const auto it = palettes.find(palette);
    // Unlike a transform, a palette never set has no default to answer and is refused.
    if (!entries || it == palettes.end())
        return D3DERR_INVALIDCALL;
    std::copy(it->second.begin(), it->second.end(), entries);
    return D3D_OK;
}

HRESULT DeviceStates::set_current_palette(UINT palette)
{
    if (!palettes.count(palette))
        return D3DERR_INVALIDCALL;
    current_palette = palette;
    return D3D_OK;
}

HRESULT DeviceStates::get_current_palette(UINT* palette) const
{
    if (!palette)
        return D3DERR_INVALIDCALL;
    *palette = current_palette;
    return D3D_OK;
}

HRESULT DeviceStates::set_scissor(const RECT* rect)
{
    if (!rect)
        return D3DERR_INVALIDCALL;
    scissor = *rect;
    return D3D_OK;
}

HRESULT DeviceStates::get_scissor(RECT* rect) const
{
    if (!rect)
        return D3DERR_INVALIDCALL;
    *rect = scissor;
    return D3D_OK;
}

HRESULT DeviceStates::get_fvf(DWORD* value) const
{
    if (!value)
        return D3DERR_INVALIDCALL;
    *value = fvf;
    return D3D_OK;
}

} // namespace platform::d3d
