// The device front end's states, scenes, streams and draws. Setting a state draws nothing; a backend reads the
// states at its next draw.
#include "platform/d3d/device_front.h"

namespace platform::d3d {

// Scenes do not nest: a second BeginScene before EndScene is refused and leaves the open scene as
// it is. The draw calls below test in_scene_ and refuse while it is false.
HRESULT DeviceFront::BeginScene()
{
    // The lock is recursive, so a hook running under it may call the device again on the same
    // thread without blocking itself.
    Guard guard(lock_);
    // A failure from the hook goes back before any state changes, so a failed call leaves the
    // device as it was.
    if (const HRESULT hr = arrived("BeginScene", {}); FAILED(hr))
        return hr;
    if (in_scene_)
        return D3DERR_INVALIDCALL;
    // The flag is raised before the hook runs, so the backend already finds the scene open in
    // scene_begun.
    in_scene_ = true;
    scene_begun();
    return D3D_OK;
}

// Only lowers the flag: unlike BeginScene, it calls no further backend hook once the call is
// accepted. Without an open scene it is refused.
HRESULT DeviceFront::EndScene()
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("EndScene", {}); FAILED(hr))
        return hr;
    if (!in_scene_)
        return D3DERR_INVALIDCALL;
    in_scene_ = false;
    return D3D_OK;
}

HRESULT DeviceFront::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetTransform", {state, static_cast<const void*>(matrix)}); FAILED(hr))
        return hr;
    return states_.set_transform(state, matrix);
}

HRESULT DeviceFront::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetTransform", {state}); FAILED(hr))
        return hr;
    // Tested after the arrived hook, so a pure device's refused call still reaches the backend;
    // the output is not written.
    if (pure())
        return D3DERR_INVALIDCALL;
    return states_.get_transform(state, matrix);
}

// Takes the new viewport whole or keeps the old one. The sums are made in 64 bits because X +
// Width can wrap in 32: X = 0xFFFFFFFF with Width = 2 would come to 1 and pass. On a target 640
// wide, X = 600 with Width = 40 just fits and Width = 41 is refused.
HRESULT DeviceFront::SetViewport(const D3DVIEWPORT9* viewport)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetViewport", {viewport}); FAILED(hr))
        return hr;
    if (!viewport)
        return D3DERR_INVALIDCALL;
    // A viewport must lie inside the render target.
    if (static_cast<unsigned long long>(viewport->X) + viewport->Width > target_width_ ||
        static_cast<unsigned long long>(viewport->Y) + viewport->Height > target_height_)
        return D3DERR_INVALIDCALL;
    viewport_ = *viewport;
    return D3D_OK;
}

// Answered on a pure device too, as there is no pure() test here, unlike the transform and render
// state getters.
HRESULT DeviceFront::GetViewport(D3DVIEWPORT9* viewport)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetViewport", {}); FAILED(hr))
        return hr;
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT DeviceFront::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetRenderState", {state, value}); FAILED(hr))
        return hr;
    return states_.set_render_state(state, value);
}

HRESULT DeviceFront::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetRenderState", {state}); FAILED(hr))
        return hr;
    if (pure())
        return D3DERR_INVALIDCALL;
    return states_.get_render_state(state, value);
}

// The caller receives a counted reference and must Release it. An empty stage is no error: it
// answers null with D3D_OK.
HRESULT DeviceFront::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetTexture", {stage}); FAILED(hr))
        return hr;
    if (!texture || stage >= textures_.size())
        return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

// A null texture empties the stage. A non-null one must be an object the backend's view accepts,
// or the old binding stays.
HRESULT DeviceFront::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetTexture", {stage, texture}); FAILED(hr))
        return hr;
    TextureView t;
    if (stage >= textures_.size() || (texture && !view(texture, t)))
        return D3DERR_INVALIDCALL;
    // Called while textures_[stage] still holds the previous texture, and called with null when a
    // stage is emptied.
    texture_bound(texture);
    // replace counts the new texture before releasing the old one, so binding again a texture
    // whose only reference is this stage does not destroy it.
    replace(textures_[stage], texture);
    return D3D_OK;
}

HRESULT DeviceFront::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetTextureStageState", {stage, type}); FAILED(hr))
        return hr;
    if (pure())
        return D3DERR_INVALIDCALL;
    return states_.get_stage_state(stage, type, value);
}

HRESULT DeviceFront::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetTextureStageState", {stage, type, value}); FAILED(hr))
        return hr;
    return states_.set_stage_state(stage, type, value);
}

HRESULT DeviceFront::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetSamplerState", {sampler, type}); FAILED(hr))
        return hr;
    if (pure())
        return D3DERR_INVALIDCALL;
    return states_.get_sampler_state(sampler, type, value);
}

HRESULT DeviceFront::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetSamplerState", {sampler, type, value}); FAILED(hr))
        return hr;
    return states_.set_sampler_state(sampler, type, value);
}

HRESULT DeviceFront::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetPaletteEntries", {palette, static_cast<const void*>(entries)}); FAILED(hr))
        return hr;
    return states_.set_palette_entries(palette, entries);
}

HRESULT DeviceFront::GetPaletteEntries(UINT palette, PALETTEENTRY* entries)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetPaletteEntries", {palette}); FAILED(hr))
        return hr;
    return states_.get_palette_entries(palette, entries);
}

HRESULT DeviceFront::SetCurrentTexturePalette(UINT palette)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetCurrentTexturePalette", {palette}); FAILED(hr))
        return hr;
    return states_.set_current_palette(palette);
}

HRESULT DeviceFront::GetCurrentTexturePalette(UINT* palette)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetCurrentTexturePalette", {}); FAILED(hr))
        return hr;
    return states_.get_current_palette(palette);
}

HRESULT DeviceFront::SetScissorRect(const RECT* rect)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetScissorRect", {rect}); FAILED(hr))
        return hr;
    return states_.set_scissor(rect);
}

HRESULT DeviceFront::GetScissorRect(RECT* rect)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetScissorRect", {}); FAILED(hr))
        return hr;
    return states_.get_scissor(rect);
}

// A device created without mixed vertex processing refuses the call whichever value it is given,
// even the current one.
HRESULT DeviceFront::SetSoftwareVertexProcessing(BOOL software)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetSoftwareVertexProcessing", {software}); FAILED(hr))
        return hr;
    // Only a mixed-processing device switches.
    if (!(behavior_ & D3DCREATE_MIXED_VERTEXPROCESSING))
        return D3DERR_INVALIDCALL;
    // Any non-zero value is stored as TRUE, so setting 5 reads back as 1.
    software_vp_ = software ? TRUE : FALSE;
    return D3D_OK;
}

BOOL DeviceFront::GetSoftwareVertexProcessing()
{
    Guard guard(lock_);
    // The call has no result to answer a failure with.
    arrived("GetSoftwareVertexProcessing", {});
    return software_vp_;
}

// Draws from stream 0 alone. The range to be read is checked against the buffer's length before
// the backend gets a bare pointer into it.
HRESULT DeviceFront::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count)
{
    Guard guard(lock_);
    // The argument list is built only for a backend that wants to see draws, which spares the
    // others that cost on each draw.
    if (draws_arrive())
        if (const HRESULT hr = arrived("DrawPrimitive", {type, start_vertex, primitive_count}); FAILED(hr))
            return hr;
    const Stream& stream = streams_[0];
    BufferView buffer;
    // SetStreamSource accepts a stride of 0, so it is refused here, at the draw.
    if (!in_scene_ || !known_primitive(type) || !stream.buffer || stream.stride == 0 || !view(stream.buffer, buffer))
        return D3DERR_INVALIDCALL;
    // Byte position of the first vertex: offset 64, start vertex 10 and stride 40 give 64 + 400 =
    // 464. The cast comes before the multiplication, so the product does not wrap at 32 bits.
    const unsigned long long begin = stream.offset + static_cast<unsigned long long>(start_vertex) * stream.stride;
    // A strip of 2 primitives reads 4 vertices, or 160 bytes at stride 40. Starting at 464 it ends
    // at 624, so a buffer of 624 bytes is just long enough.
    const unsigned long long size =
        static_cast<unsigned long long>(vertex_count(type, primitive_count)) * stream.stride;
    if (begin + size > buffer.length)
        return D3DERR_INVALIDCALL;
    // The pointer already stands at the first vertex, so the hook is not given start_vertex or the
    // stream offset.
    return draw(type, primitive_count, buffer.bytes + begin, stream.stride);
}

HRESULT DeviceFront::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride)
{
    Guard guard(lock_);
    return draw_up(type, primitive_count, vertices, stride);
}

// Expects the lock to be held. DrawPrimitiveUP and rectangle_strip both end here, so a rectangle
// sent as a strip reaches the arrived hook under the name DrawPrimitiveUP.
HRESULT DeviceFront::draw_up(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride)
{
    if (draws_arrive())
        if (const HRESULT hr = arrived("DrawPrimitiveUP", {type, primitive_count, vertices, stride}); FAILED(hr))
            return hr;
    // A call refused here leaves stream 0 bound. A user pointer carries no length, so the caller
    // answers for vertices holding enough data for the count and stride.
    if (!in_scene_ || !known_primitive(type) || !vertices || stride == 0)
        return D3DERR_INVALIDCALL;
    // The result is kept rather than returned at once, because stream 0 is unbound even when the
    // backend's draw fails.
    const HRESULT hr = draw(type, primitive_count, static_cast<const std::uint8_t*>(vertices), stride);
    // A draw from a user pointer leaves stream 0 unbound, as Direct3D 9 documents.
    if (streams_[0].buffer != nullptr)
        replace<IDirect3DVertexBuffer9>(streams_[0].buffer, nullptr);
    // Clears offset and stride as well. It must follow the replace above, which releases the
    // device's reference; overwriting the pointer first would leak the buffer. DrawPrimitive is
    // then refused until SetStreamSource binds a buffer again.
    streams_[0] = Stream{};
    return hr;
}

// Offers the rectangle to the backend whole and falls back to a four-vertex strip. The tests run
// left to right, so draw_rectangle is called only inside a scene and only when the backend does
// not ask to see draws. Outside a scene the strip path gives the refusal. A null rectangle is
// refused before any hook hears of it.
HRESULT DeviceFront::DrawRectangleUP(const D3DTLRECT* rect)
{
    Guard guard(lock_);
    if (rect == nullptr)
        return D3DERR_INVALIDCALL;
    // A backend that records or refuses draws sees the strip itself, and so does one that leaves it to draw.
    if (!in_scene_ || draws_arrive() || !draw_rectangle(*rect))
        return rectangle_strip(*rect);
    // The same unbinding as in draw_up, so stream 0 ends up empty whichever path drew the
    // rectangle.
    if (streams_[0].buffer != nullptr)
        replace<IDirect3DVertexBuffer9>(streams_[0].buffer, nullptr);
    streams_[0] = Stream{};
    return D3D_OK;
}

// Expects the lock to be held and leaves the vertex format alone: the one last given to SetFVF
// stays in force.
HRESULT DeviceFront::rectangle_strip(const D3DTLRECT& r)
{
    struct Corner {
        float x, y, z, rhw;
        DWORD diffuse, specular;
        float u, v, u2, v2;
    };
    // Four floats, two DWORDs and four floats: 16 + 8 + 16 = 40 bytes. The size is passed as the
    // stride, so padding would shift what is read as each field.
    static_assert(sizeof(Corner) == 40);
    // Corners run top left, top right, bottom left, bottom right, the order in which a strip's two
    // triangles cover the rectangle. With left 10, top 20, right 110 and bottom 70 they are
    // (10,20), (110,20), (10,70), (110,70). Both texture coordinate sets get the same values.
    const Corner strip[4] = {{r.left, r.top, 0.0f, 1.0f, r.diffuse, 0, r.u0, r.v0, r.u0, r.v0},
                             {r.right, r.top, 0.0f, 1.0f, r.diffuse, 0, r.u1, r.v0, r.u1, r.v0},
                             {r.left, r.bottom, 0.0f, 1.0f, r.diffuse, 0, r.u0, r.v1, r.u0, r.v1},
                             {r.right, r.bottom, 0.0f, 1.0f, r.diffuse, 0, r.u1, r.v1, r.u1, r.v1}};
    return draw_up(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Corner));
}

HRESULT DeviceFront::SetFVF(DWORD fvf)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetFVF", {fvf}); FAILED(hr))
        return hr;
    // Stored unchecked: any value is accepted here.
    states_.fvf = fvf;
    return D3D_OK;
}

HRESULT DeviceFront::GetFVF(DWORD* fvf)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetFVF", {}); FAILED(hr))
        return hr;
    return states_.get_fvf(fvf);
}

// Null unbinds. The shader is not checked through a view, as textures and buffers are; the device
// only holds a reference to it.
HRESULT DeviceFront::SetVertexShader(IDirect3DVertexShader9* shader)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetVertexShader", {shader}); FAILED(hr))
        return hr;
    replace(vertex_shader_, shader);
    return D3D_OK;
}

HRESULT DeviceFront::SetPixelShader(IDirect3DPixelShader9* shader)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetPixelShader", {shader}); FAILED(hr))
        return hr;
    replace(pixel_shader_, shader);
    return D3D_OK;
}

// A null buffer unbinds the stream, yet the offset and stride given with it are still stored and
// GetStreamSource answers them.
HRESULT DeviceFront::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetStreamSource", {stream, buffer, offset, stride}); FAILED(hr))
        return hr;
    BufferView b;
    // Checked before anything changes, so a refused call keeps the stream's old buffer, offset and
    // stride together.
    if (stream >= stream_count || (buffer && !view(buffer, b)))
        return D3DERR_INVALIDCALL;
    replace(streams_[stream].buffer, buffer);
    streams_[stream].offset = offset;
    streams_[stream].stride = stride;
    return D3D_OK;
}

// All three outputs are required and are tested before the first is written. A bound buffer comes
// back with a reference the caller must Release; an unbound stream answers null with D3D_OK.
HRESULT DeviceFront::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetStreamSource", {stream}); FAILED(hr))
        return hr;
    if (!buffer || !offset || !stride || stream >= stream_count)
        return D3DERR_INVALIDCALL;
    *buffer = streams_[stream].buffer;
    if (*buffer)
        (*buffer)->AddRef();
    *offset = streams_[stream].offset;
    *stride = streams_[stream].stride;
    return D3D_OK;
}

} // namespace platform::d3d
