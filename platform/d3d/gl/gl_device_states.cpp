// The drawing device's states, kept as Direct3D 9 keeps them. Setting one draws nothing: each draw compares the
// GL state it needs with the batch's, so a change only ends a batch when it matters to the picture.
#include <algorithm>
#include <cstring>

#include "platform/d3d/gl/gl_device.h"

namespace platform::d3d::gl {

namespace {

template <class T>
void replace(T*& held, T* value)
{
    if (value)
        value->AddRef();
    if (held)
        held->Release();
    held = value;
}

} // namespace

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    Guard guard(lock());
    if (!matrix)
        return D3DERR_INVALIDCALL;
    transforms_[state] = *matrix;
    return D3D_OK;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    Guard guard(lock());
    if (!matrix)
        return D3DERR_INVALIDCALL;
    auto it = transforms_.find(state);
    if (it != transforms_.end()) {
        *matrix = it->second;
    } else {
        *matrix = D3DMATRIX{};
        for (int i = 0; i < 4; ++i)
            matrix->m[i][i] = 1.0f;
    }
    return D3D_OK;
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    Guard guard(lock());
    if (!viewport)
        return D3DERR_INVALIDCALL;
    // A viewport must lie inside the render target.
    if (static_cast<unsigned long long>(viewport->X) + viewport->Width > render_target_->width() ||
        static_cast<unsigned long long>(viewport->Y) + viewport->Height > render_target_->height())
        return D3DERR_INVALIDCALL;
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT9* viewport)
{
    Guard guard(lock());
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    Guard guard(lock());
    if (state >= render_states_.size())
        return D3DERR_INVALIDCALL;
    render_states_[state] = value;
    return D3D_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    Guard guard(lock());
    if (!value || state >= render_states_.size())
        return D3DERR_INVALIDCALL;
    *value = render_states_[state];
    return D3D_OK;
}

HRESULT GlDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    Guard guard(lock());
    if (!texture || stage >= textures_.size())
        return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    Guard guard(lock());
    if (stage >= textures_.size() || (texture && !dynamic_cast<GlTexture*>(texture)))
        return D3DERR_INVALIDCALL;
    replace(textures_[stage], texture);
    return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    Guard guard(lock());
    if (!value || stage >= stage_count || type >= stage_states_[0].size())
        return D3DERR_INVALIDCALL;
    *value = stage_states_[stage][type];
    return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    Guard guard(lock());
    if (stage >= stage_count || type >= stage_states_[0].size())
        return D3DERR_INVALIDCALL;
    stage_states_[stage][type] = value;
    return D3D_OK;
}

HRESULT GlDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    Guard guard(lock());
    if (!value || sampler >= sampler_count || type >= sampler_states_[0].size())
        return D3DERR_INVALIDCALL;
    *value = sampler_states_[sampler][type];
    return D3D_OK;
}

HRESULT GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    Guard guard(lock());
    if (sampler >= sampler_count || type >= sampler_states_[0].size())
        return D3DERR_INVALIDCALL;
    sampler_states_[sampler][type] = value;
    return D3D_OK;
}

HRESULT GlDevice::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries)
{
    Guard guard(lock());
    if (!entries || palette > 0xFFFF)
        return D3DERR_INVALIDCALL;
    std::copy(entries, entries + 256, palettes_[palette].begin());
    return D3D_OK;
}

HRESULT GlDevice::GetPaletteEntries(UINT palette, PALETTEENTRY* entries)
{
    Guard guard(lock());
    auto it = palettes_.find(palette);
    if (!entries || it == palettes_.end())
        return D3DERR_INVALIDCALL;
    std::copy(it->second.begin(), it->second.end(), entries);
    return D3D_OK;
}

HRESULT GlDevice::SetCurrentTexturePalette(UINT palette)
{
    Guard guard(lock());
    if (!palettes_.count(palette))
        return D3DERR_INVALIDCALL;
    current_palette_ = palette;
    return D3D_OK;
}

HRESULT GlDevice::GetCurrentTexturePalette(UINT* palette)
{
    Guard guard(lock());
    if (!palette)
        return D3DERR_INVALIDCALL;
    *palette = current_palette_;
    return D3D_OK;
}

HRESULT GlDevice::SetScissorRect(const RECT* rect)
{
    Guard guard(lock());
    if (!rect)
        return D3DERR_INVALIDCALL;
    scissor_ = *rect;
    return D3D_OK;
}

HRESULT GlDevice::GetScissorRect(RECT* rect)
{
    Guard guard(lock());
    if (!rect)
        return D3DERR_INVALIDCALL;
    *rect = scissor_;
    return D3D_OK;
}

HRESULT GlDevice::SetSoftwareVertexProcessing(BOOL software)
{
    Guard guard(lock());
    // Only a mixed-processing device switches.
    if (!(behavior_ & D3DCREATE_MIXED_VERTEXPROCESSING))
        return D3DERR_INVALIDCALL;
    software_vp_ = software ? TRUE : FALSE;
    return D3D_OK;
}

BOOL GlDevice::GetSoftwareVertexProcessing()
{
    Guard guard(lock());
    return software_vp_;
}

HRESULT GlDevice::SetFVF(DWORD fvf)
{
    Guard guard(lock());
    fvf_ = fvf;
    return D3D_OK;
}

HRESULT GlDevice::GetFVF(DWORD* fvf)
{
    Guard guard(lock());
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShader(IDirect3DVertexShader9* shader)
{
    Guard guard(lock());
    replace(vertex_shader_, shader);
    return D3D_OK;
}

HRESULT GlDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    Guard guard(lock());
    replace(pixel_shader_, shader);
    return D3D_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    Guard guard(lock());
    if (stream >= stream_count || (buffer && !dynamic_cast<GlVertexBuffer*>(buffer)))
        return D3DERR_INVALIDCALL;
    replace(streams_[stream].buffer, buffer);
    streams_[stream].offset = offset;
    streams_[stream].stride = stride;
    return D3D_OK;
}

HRESULT GlDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    Guard guard(lock());
    if (!buffer || !offset || !stride || stream >= stream_count)
        return D3DERR_INVALIDCALL;
    *buffer = streams_[stream].buffer;
    if (*buffer)
        (*buffer)->AddRef();
    *offset = streams_[stream].offset;
    *stride = streams_[stream].stride;
    return D3D_OK;
}

} // namespace platform::d3d::gl
