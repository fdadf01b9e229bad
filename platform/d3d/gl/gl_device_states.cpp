// The drawing device's states, kept as Direct3D 9 keeps them. Setting one draws nothing: each draw compares the
// GL state it needs with the batch's, so a change only ends a batch when it matters to the picture.
#include <algorithm>
#include <cstring>

#include "platform/d3d/gl/gl_device.h"

namespace platform::d3d::gl {

// Argument checks for the transform pair are left to states_: its HRESULT goes back to the caller
// unchanged. What this layer adds, as every method here does, is holding the device lock for the
// whole call.
HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    Guard guard(lock());
    return states_.set_transform(state, matrix);
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    Guard guard(lock());
    return states_.get_transform(state, matrix);
}

// The edges are summed in 64 bits because X and Width are 32-bit: X = 0xFFFFFFFF with Width = 2
// would wrap to 1 and pass as inside the target. A viewport ending exactly on the target's edge is
// accepted, and a refused one leaves the stored viewport as it was.
HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    Guard guard(lock());
    if (!viewport)
        return D3DERR_INVALIDCALL;
    // A viewport must lie inside the render target.
    if (static_cast<unsigned long long>(viewport->X) + viewport->Width > render_target_->width() ||
        static_cast<unsigned long long>(viewport->Y) + viewport->Height > render_target_->height())
        return D3DERR_INVALIDCALL;
    // The whole structure is copied, depth range included, so the caller's copy need not outlive
    // the call.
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
    return states_.set_render_state(state, value);
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    Guard guard(lock());
    return states_.get_render_state(state, value);
}

HRESULT GlDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    Guard guard(lock());
    if (!texture || stage >= textures_.size())
        return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    // The returned pointer carries a reference of its own, which the caller must release. An
    // unbound stage is no error: it yields null and D3D_OK.
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    Guard guard(lock());
    // The cast accepts only this backend's own texture class, so code that reads textures_ can
    // rely on the type. Null skips the cast and clears the stage.
    if (stage >= textures_.size() || (texture && !dynamic_cast<GlTexture*>(texture)))
        return D3DERR_INVALIDCALL;
    replace(textures_[stage], texture);
    return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    Guard guard(lock());
    return states_.get_stage_state(stage, type, value);
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    Guard guard(lock());
    return states_.set_stage_state(stage, type, value);
}

HRESULT GlDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    Guard guard(lock());
    return states_.get_sampler_state(sampler, type, value);
}

HRESULT GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    Guard guard(lock());
    return states_.set_sampler_state(sampler, type, value);
}

// Filling a palette and choosing the current one are separate calls, both kept in states_; writing
// entries here does not select that palette.
HRESULT GlDevice::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries)
{
    Guard guard(lock());
    return states_.set_palette_entries(palette, entries);
}

HRESULT GlDevice::GetPaletteEntries(UINT palette, PALETTEENTRY* entries)
{
    Guard guard(lock());
    return states_.get_palette_entries(palette, entries);
}

HRESULT GlDevice::SetCurrentTexturePalette(UINT palette)
{
    Guard guard(lock());
    return states_.set_current_palette(palette);
}

HRESULT GlDevice::GetCurrentTexturePalette(UINT* palette)
{
    Guard guard(lock());
    return states_.get_current_palette(palette);
}

// Unlike SetViewport, this method does not compare the rectangle with the render target; the
// answer comes from states_ alone.
HRESULT GlDevice::SetScissorRect(const RECT* rect)
{
    Guard guard(lock());
    return states_.set_scissor(rect);
}

HRESULT GlDevice::GetScissorRect(RECT* rect)
{
    Guard guard(lock());
    return states_.get_scissor(rect);
}

HRESULT GlDevice::SetSoftwareVertexProcessing(BOOL software)
{
    Guard guard(lock());
    // Only a mixed-processing device switches.
    if (!(behavior_ & D3DCREATE_MIXED_VERTEXPROCESSING))
        return D3DERR_INVALIDCALL;
    // Any nonzero BOOL is stored as TRUE, so passing 5 reads back as 1.
    software_vp_ = software ? TRUE : FALSE;
    return D3D_OK;
}

// Reading works on a device of any processing kind; only the setter demands mixed processing.
BOOL GlDevice::GetSoftwareVertexProcessing()
{
    Guard guard(lock());
    return software_vp_;
}

HRESULT GlDevice::SetFVF(DWORD fvf)
{
    Guard guard(lock());
    // The value is written straight into the field, since a DWORD has no pointer to check; the
    // getter goes through states_, which receives the caller's pointer.
    states_.fvf = fvf;
    return D3D_OK;
}

HRESULT GlDevice::GetFVF(DWORD* fvf)
{
    Guard guard(lock());
    return states_.get_fvf(fvf);
}

// Null is accepted; in Direct3D it means a return to fixed-function vertex processing.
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
    // Both checks come before any write, so a refused call leaves buffer, offset and stride as
    // they were. A null buffer is allowed and unbinds the stream, though its offset and stride are
    // still stored.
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
    // All three output pointers are required, and none is written on failure.
    if (!buffer || !offset || !stride || stream >= stream_count)
        return D3DERR_INVALIDCALL;
    *buffer = streams_[stream].buffer;
    // As with GetTexture, the caller receives its own reference and must release it.
    if (*buffer)
        (*buffer)->AddRef();
    *offset = streams_[stream].offset;
    *stride = streams_[stream].stride;
    return D3D_OK;
}

} // namespace platform::d3d::gl
