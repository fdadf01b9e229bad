// The recording device's states, scenes and draws. A pure device, as in Direct3D 9, does not answer the Get
// calls of the states it was given.
#include <algorithm>
#include <cstring>

#include "platform/d3d/null/null_device.h"

namespace platform::d3d::null {

// Takes the application's state, scene and draw calls, each under the device lock and each passing
// through enter before its own checks, so that a failure from enter ends it early. Transforms,
// render, stage and sampler states, palettes and the scissor go on to states_, whose result is the
// call's answer. The viewport, textures, shaders and streams are kept in the device itself. The
// draws need an open scene, and they copy their vertices into the entry that last_call returns, so
// enter must have run first under the same lock.
HRESULT NullDevice::BeginScene()
{
    Guard guard(lock());
    if (const HRESULT hr = enter("BeginScene"); FAILED(hr))
        return hr;
    // Scenes do not nest: a second BeginScene is refused and leaves the first one open.
    if (in_scene_)
        return D3DERR_INVALIDCALL;
    in_scene_ = true;
    return D3D_OK;
}

HRESULT NullDevice::EndScene()
{
    Guard guard(lock());
    if (const HRESULT hr = enter("EndScene"); FAILED(hr))
        return hr;
    // An EndScene without a matching BeginScene is refused. The draws below read the same flag.
    if (!in_scene_)
        return D3DERR_INVALIDCALL;
    in_scene_ = false;
    return D3D_OK;
}

HRESULT NullDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    Guard guard(lock());
    // The matrix is passed as an untyped pointer, so the call is logged with its address and not
    // its sixteen values.
    if (const HRESULT hr = enter("SetTransform", state, static_cast<const void*>(matrix)); FAILED(hr))
        return hr;
    return states_.set_transform(state, matrix);
}

HRESULT NullDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetTransform", state); FAILED(hr))
        return hr;
    // The refusal comes before the output pointer is looked at, so the caller's matrix is left as
    // it was. The render, stage and sampler state getters do the same.
    if (pure())
        return D3DERR_INVALIDCALL;
    return states_.get_transform(state, matrix);
}

HRESULT NullDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetViewport", viewport); FAILED(hr))
        return hr;
    if (!viewport)
        return D3DERR_INVALIDCALL;
    // The sums are taken in 64 bits, since X = 0xFFFFFFFF with Width = 2 would wrap to 1 in 32
    // bits and pass. Touching the edge is allowed: on a target 640 wide, X = 320 with Width = 320
    // fits and Width = 321 does not.
    const Level& target = render_target_->level();
    // A viewport must lie inside the render target.
    if (static_cast<unsigned long long>(viewport->X) + viewport->Width > target.width ||
        static_cast<unsigned long long>(viewport->Y) + viewport->Height > target.height)
        return D3DERR_INVALIDCALL;
    // Stored only once every check has passed, so a refused call leaves the earlier viewport in
    // force.
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT NullDevice::GetViewport(D3DVIEWPORT9* viewport)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetViewport"); FAILED(hr))
        return hr;
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT NullDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetRenderState", state, value); FAILED(hr))
        return hr;
    return states_.set_render_state(state, value);
}

HRESULT NullDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetRenderState", state); FAILED(hr))
        return hr;
    if (pure())
        return D3DERR_INVALIDCALL;
    return states_.get_render_state(state, value);
}

HRESULT NullDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetTexture", stage); FAILED(hr))
        return hr;
    if (!texture || stage >= textures_.size())
        return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    // The caller receives a reference of its own and must release it. An empty stage answers
    // D3D_OK with a null texture.
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT NullDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetTexture", stage, texture); FAILED(hr))
        return hr;
    // The cast gives null both for a null texture and for one of another class. The test below
    // tells them apart: null is accepted and unbinds the stage, a foreign object is refused.
    auto* null_texture = dynamic_cast<NullTexture*>(texture);
    if (stage >= textures_.size() || (texture && !null_texture))
        return D3DERR_INVALIDCALL;
    // The hash is taken from level 0 at the moment of binding, so later writes to the texture do
    // not change what this entry shows. It has to go to last_call while the lock is still held,
    // before another call can add an entry. A refused call or a null texture sets no hash.
    if (null_texture && null_texture->level_count() > 0)
        last_call().texture_hash = null_texture->level(0).content_hash();
    replace(textures_[stage], texture);
    return D3D_OK;
}

HRESULT NullDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetTextureStageState", stage, type); FAILED(hr))
        return hr;
    if (pure())
        return D3DERR_INVALIDCALL;
    return states_.get_stage_state(stage, type, value);
}

HRESULT NullDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetTextureStageState", stage, type, value); FAILED(hr))
        return hr;
    return states_.set_stage_state(stage, type, value);
}

HRESULT NullDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetSamplerState", sampler, type); FAILED(hr))
        return hr;
    if (pure())
        return D3DERR_INVALIDCALL;
    return states_.get_sampler_state(sampler, type, value);
}

HRESULT NullDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetSamplerState", sampler, type, value); FAILED(hr))
        return hr;
    return states_.set_sampler_state(sampler, type, value);
}

HRESULT NullDevice::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries)
{
    Guard guard(lock());
    // As with the matrix in SetTransform, only the address of the entries reaches the log.
    if (const HRESULT hr = enter("SetPaletteEntries", palette, static_cast<const void*>(entries)); FAILED(hr))
        return hr;
    return states_.set_palette_entries(palette, entries);
}

HRESULT NullDevice::GetPaletteEntries(UINT palette, PALETTEENTRY* entries)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetPaletteEntries", palette); FAILED(hr))
        return hr;
    return states_.get_palette_entries(palette, entries);
}

HRESULT NullDevice::SetCurrentTexturePalette(UINT palette)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetCurrentTexturePalette", palette); FAILED(hr))
        return hr;
    return states_.set_current_palette(palette);
}

HRESULT NullDevice::GetCurrentTexturePalette(UINT* palette)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetCurrentTexturePalette"); FAILED(hr))
        return hr;
    return states_.get_current_palette(palette);
}

HRESULT NullDevice::SetScissorRect(const RECT* rect)
{
    Guard guard(lock());
    // The rectangle keeps its type here, so the log can show it as a rectangle and not as a bare
    // address.
    if (const HRESULT hr = enter("SetScissorRect", rect); FAILED(hr))
        return hr;
    return states_.set_scissor(rect);
}

HRESULT NullDevice::GetScissorRect(RECT* rect)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetScissorRect"); FAILED(hr))
        return hr;
    return states_.get_scissor(rect);
}

HRESULT NullDevice::SetSoftwareVertexProcessing(BOOL software)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetSoftwareVertexProcessing", software); FAILED(hr))
        return hr;
    // Only a mixed-processing device switches.
    if (!(behavior_ & D3DCREATE_MIXED_VERTEXPROCESSING))
        return D3DERR_INVALIDCALL;
    // Any nonzero value is stored as TRUE, so the getter gives back 1 even if the caller passed 5.
    software_vp_ = software ? TRUE : FALSE;
    return D3D_OK;
}

BOOL NullDevice::GetSoftwareVertexProcessing()
{
    Guard guard(lock());
    // The result is dropped because a BOOL return has no room for an error; the call is made for
    // the log alone.
    enter("GetSoftwareVertexProcessing");
    return software_vp_;
}

// Stores a draw's vertices in the log instead of drawing them. It trusts its arguments: both
// callers must already have checked the primitive type and stride, and must supply enough readable
// bytes.
HRESULT NullDevice::draw(const char*, D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride)
{
    const UINT n = vertex_count(type, count);
    testing::Call& call = last_call();
    call.stride = stride;
    // The bytes are copied, so a buffer rewritten after the draw does not alter the record. Two
    // triangles of a triangle list are 6 vertices; with a stride of 20 that is 120 bytes. With no
    // vertices only the stride is recorded.
    if (vertices && n)
        call.vertices.assign(vertices, vertices + static_cast<std::size_t>(n) * stride);
    return D3D_OK;
}

HRESULT NullDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("DrawPrimitive", type, start_vertex, primitive_count); FAILED(hr))
        return hr;
    // Stream 0 is the only source of vertices here; the other streams are stored but not read by a
    // draw.
    const Stream& stream = streams_[0];
    if (!in_scene_ || !known_primitive(type) || !stream.buffer || stream.stride == 0)
        return D3DERR_INVALIDCALL;
    // The unchecked cast holds because SetStreamSource refuses buffers of another class.
    const auto& bytes = static_cast<NullVertexBuffer*>(stream.buffer)->bytes();
    // Both products are taken in 64 bits, since start_vertex * stride could wrap in 32 and pass
    // the range check. With offset 64, start vertex 100 and stride 32 the draw begins at byte
    // 3264; 6 vertices take 192 bytes, so the buffer must hold at least 3456.
    const unsigned long long begin = stream.offset + static_cast<unsigned long long>(start_vertex) * stream.stride;
    const unsigned long long size = static_cast<unsigned long long>(vertex_count(type, primitive_count)) * stream.stride;
    if (begin + size > bytes.size())
        return D3DERR_INVALIDCALL;
    return draw("DrawPrimitive", type, primitive_count, bytes.data() + begin, stream.stride);
}

HRESULT NullDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("DrawPrimitiveUP", type, primitive_count, vertices, stride); FAILED(hr))
        return hr;
    // A user pointer carries no length, so the size cannot be checked as in DrawPrimitive: the
    // caller must supply the vertex count times the stride in bytes.
    if (!in_scene_ || !known_primitive(type) || !vertices || stride == 0)
        return D3DERR_INVALIDCALL;
    draw("DrawPrimitiveUP", type, primitive_count, static_cast<const std::uint8_t*>(vertices), stride);
    // A draw from a user pointer leaves stream 0 unbound, as Direct3D 9 documents.
    replace<IDirect3DVertexBuffer9>(streams_[0].buffer, nullptr);
    // This clears the offset and stride, and must follow the replace above, as overwriting the
    // pointer first would lose the reference. DrawPrimitive is then refused until SetStreamSource
    // binds a buffer again. A refused call returns earlier and leaves the stream alone.
    streams_[0] = Stream{};
    return D3D_OK;
}

HRESULT NullDevice::SetFVF(DWORD fvf)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetFVF", fvf); FAILED(hr))
        return hr;
    // Any value is accepted without a check and goes straight into states_, where GetFVF reads it
    // back.
    states_.fvf = fvf;
    return D3D_OK;
}

HRESULT NullDevice::GetFVF(DWORD* fvf)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetFVF"); FAILED(hr))
        return hr;
    return states_.get_fvf(fvf);
}

HRESULT NullDevice::SetVertexShader(IDirect3DVertexShader9* shader)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetVertexShader", shader); FAILED(hr))
        return hr;
    // Unlike a texture or a vertex buffer, a shader is bound without a check of its class, so
    // nothing may cast it to a concrete type on the strength of this call.
    replace(vertex_shader_, shader);
    return D3D_OK;
}

HRESULT NullDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetPixelShader", shader); FAILED(hr))
        return hr;
    replace(pixel_shader_, shader);
    return D3D_OK;
}

HRESULT NullDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetStreamSource", stream, buffer, offset, stride); FAILED(hr))
        return hr;
    // A null buffer is valid and unbinds the stream, but the offset and stride passed with it are
    // still stored and GetStreamSource returns them.
    if (stream >= stream_count || (buffer && !dynamic_cast<NullVertexBuffer*>(buffer)))
        return D3DERR_INVALIDCALL;
    replace(streams_[stream].buffer, buffer);
    streams_[stream].offset = offset;
    streams_[stream].stride = stride;
    return D3D_OK;
}

HRESULT NullDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetStreamSource", stream); FAILED(hr))
        return hr;
    // All three outputs are required and tested before the first write, so a refused call changes
    // none of them.
    if (!buffer || !offset || !stride || stream >= stream_count)
        return D3DERR_INVALIDCALL;
    *buffer = streams_[stream].buffer;
    // As in GetTexture, the caller owns the reference it is given and must release it; an unbound
    // stream gives null and D3D_OK.
    if (*buffer)
        (*buffer)->AddRef();
    *offset = streams_[stream].offset;
    *stride = streams_[stream].stride;
    return D3D_OK;
}

} // namespace platform::d3d::null
