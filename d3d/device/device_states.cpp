// The device's scenes, draws, state setters and render targets.
#include <cstring>

#include "d3d/device/device.h"
#include "d3d/core/excd3d.h"
#include "d3d/resources/texture.h"
#include "platform/d3d9/d3d9defaults.h"

namespace oxlin::g::d3d {

namespace defaults = platform::d3d;

namespace {

// The cache slot of a transform type; -1 for the types that are not cached.
int transform_slot(D3DTRANSFORMSTATETYPE state)
{
    switch (state) {
    case D3DTS_VIEW:
        return 0;
    case D3DTS_PROJECTION:
        return 1;
    case D3DTS_WORLD:
        return 2;
    default:
        // The eight texture matrices follow the three fixed slots, so D3DTS_TEXTURE2 gives 3 + 2 =
        // 5 and the last one, D3DTS_TEXTURE7, gives 10. World matrices beyond the first fall
        // through to -1.
        if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
            return 3 + static_cast<int>(state - D3DTS_TEXTURE0);
        return -1;
    }
}

} // namespace

void Device::begin_scene()
{
    // Zeroed at the start and not at the end, so the finished scene's counts stay readable through
    // stats() until the next scene begins.
    stats_ = FrameStats{};
    in_scene_ = true;
    check_res(device_->BeginScene());
}

void Device::end_scene()
{
    check_res(device_->EndScene());
    in_scene_ = false;
}

void Device::clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, DWORD stencil, float z)
{
    // Direct3D takes depth before stencil, the reverse of this method's parameters. Both are
    // numbers that convert silently, so a swap here would still compile.
    check_res(device_->Clear(count, rects, flags, colour, z, stencil));
}

void Device::count_primitives(D3DPRIMITIVETYPE type, UINT count)
{
    ++stats_.draw_calls;
    // Lines and points raise draw_calls but leave primitives alone.
    if (type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN)
        stats_.primitives += count;
}

void Device::draw_primitive(D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    check_res(device_->DrawPrimitive(type, start, count));
    count_primitives(type, count);
}

void Device::draw_primitive_up(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride)
{
    check_res(device_->DrawPrimitiveUP(type, count, data, stride));
    count_primitives(type, count);
    // Direct3D unbinds stream 0 after a draw from user memory; the cache must not claim otherwise. A 2D frame
    // draws from user memory a thousand times with nothing bound, where every stream's compare is wasted.
    if (bound_streams_ != 0)
        for (UINT i = 0; i < stream_limit(); ++i)
            set_stream_source(i, nullptr, 0, 0);
}

void Device::rectangle_drawn(HRESULT result)
{
    check_res(result);
    // Adds one draw call and two primitives, the same as the inline path in draw_rectangle_up,
    // which returns before its own counting when it comes here.
    count_primitives(D3DPT_TRIANGLESTRIP, 2);
    if (bound_streams_ != 0)
        for (UINT i = 0; i < stream_limit(); ++i)
            set_stream_source(i, nullptr, 0, 0);
}

void Device::set_render_state(D3DRENDERSTATETYPE state, DWORD value)
{
    check_res(device_->SetRenderState(state, value));
    // A state number past the cache still reaches Direct3D, but render_state() then answers 0 for
    // it.
    if (state < render_states_.size())
        render_states_[state] = value;
    ++stats_.render_state_changes;
    ++state_epoch_;
}

void Device::set_texture_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    check_res(device_->SetTextureStageState(stage, type, value));
    if (stage < stage_count && type < stage_states_[0].size())
        stage_states_[stage][type] = value;
    ++stats_.texture_stage_state_changes;
    ++state_epoch_;
}

void Device::set_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    check_res(device_->SetSamplerState(sampler, type, value));
    // Samplers from 8 up, the vertex texture samplers among them, are sent but not remembered.
    if (sampler < stage_count && type < sampler_states_[0].size())
        sampler_states_[sampler][type] = value;
    ++stats_.sampler_state_changes;
    // The filters switch between plain and filtered blits; no draw state kept above the device reads them.
    if (type != D3DSAMP_MINFILTER && type != D3DSAMP_MAGFILTER && type != D3DSAMP_MIPFILTER)
        ++state_epoch_;
}

void Device::set_texture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    check_res(device_->SetTexture(stage, texture));
    // The cache keeps the bare pointer and takes no reference of its own.
    if (stage < stage_count)
        textures_[stage] = texture;
    ++stats_.texture_changes;
    // Stage 0's texture changes with nearly every picture; the state kept above the device reads only the others.
    if (stage != 0)
        ++state_epoch_;
}

void Device::set_transform(D3DTRANSFORMSTATETYPE state, const oxlin::math::Matrix4& matrix)
{
    D3DMATRIX m;
    // Copies 64 bytes as they lie, without transposing, so Matrix4 has to hold sixteen floats in
    // Direct3D's element order.
    std::memcpy(m.m, matrix.data(), sizeof m.m);
    check_res(device_->SetTransform(state, &m));
    if (const int slot = transform_slot(state); slot >= 0)
        transforms_[static_cast<std::size_t>(slot)] = matrix;
}

const oxlin::math::Matrix4* Device::transform(D3DTRANSFORMSTATETYPE state) const
{
    const int slot = transform_slot(state);
    // Points into the cache itself: a later set_transform of the same type changes what the caller
    // sees.
    return slot >= 0 ? &transforms_[static_cast<std::size_t>(slot)] : nullptr;
}

void Device::set_fvf(DWORD fvf)
{
    check_res(device_->SetFVF(fvf));
    fvf_ = fvf;
}

void Device::set_pixel_shader(IDirect3DPixelShader9* shader, DWORD value)
{
    check_res(device_->SetPixelShader(shader));
    pixel_shader_ = shader;
    // The value is only remembered beside the shader; Direct3D never receives it.
    pixel_shader_value_ = value;
}

DWORD Device::get_vertex_shader_version() const
{
    // For these kinds the answer is 0.0 whatever the caps report.
    if (kind_ == REF || kind_ == HAL_SOFTWARE_VP)
        return D3DVS_VERSION(0, 0);
    const D3DCAPS9* c = caps();
    return c ? c->VertexShaderVersion : D3DVS_VERSION(0, 0);
}

void Device::set_vertex_shader(IDirect3DVertexShader9* shader, DWORD required_version)
{
    if (kind_ == HAL_MIXED_VP) {
        const bool software = device_->GetSoftwareVertexProcessing() != FALSE;
        // Software processing is chosen only when the shader needs more than the hardware offers:
        // with caps at 1.1, a 2.0 shader switches it on and a 1.1 shader switches it off. A
        // required version of 0 always selects hardware. The switch comes before SetVertexShader,
        // so the shader is set under the mode it needs.
        const bool wanted = get_vertex_shader_version() < required_version;
        if (wanted != software) {
            check_res(device_->SetSoftwareVertexProcessing(wanted ? TRUE : FALSE));
            // Switching the processing mode loses the device's states.
            reapply_all_states();
        }
    }
    vertex_shader_ = shader;
    vertex_shader_version_ = required_version;
    check_res(device_->SetVertexShader(shader));
}

void Device::reapply_all_states()
{
    // Each setter gets its own cached value back, so the cache stays the same, but the calls are
    // counted in the scene's statistics and move state_epoch_. Only the types listed in the
    // defaults tables are sent.
    for (unsigned stage = 0; stage < stage_limit(); ++stage) {
        for (D3DTEXTURESTAGESTATETYPE type : defaults::texture_stage_state_types)
            set_texture_stage_state(stage, type, stage_states_[stage][type]);
        for (D3DSAMPLERSTATETYPE type : defaults::sampler_state_types)
            set_sampler_state(stage, type, sampler_states_[stage][type]);
    }
    for (unsigned stage = 0; stage < stage_limit(); ++stage)
        set_texture(stage, textures_[stage]);
    for (const defaults::RenderStateDefault& d : defaults::render_state_defaults)
        set_render_state(d.state, render_states_[d.state]);
    // Streams are unbound, not restored, so vertex buffers have to be bound after
    // set_vertex_shader whenever it may switch modes.
    for (UINT i = 0; i < stream_limit(); ++i)
        set_stream_source(i, nullptr, 0, 0);
}

void Device::set_viewport(const D3DVIEWPORT9& viewport)
{
    check_res(device_->SetViewport(&viewport));
    // The depth range, MinZ and MaxZ, is not cached; get_viewport asks the device and so returns
    // it too.
    viewport_ = {viewport.X, viewport.Y, viewport.Width, viewport.Height};
}

void Device::set_stream_source(UINT stream, IDirect3DVertexBuffer9* buffer, UINT stride, UINT offset)
{
    const StreamSource wanted{buffer, stride, offset};
    if (stream < stream_count && streams_[stream] == wanted)
        return;
    // Direct3D wants the offset before the stride, the other way round from StreamSource and this
    // method.
    check_res(device_->SetStreamSource(stream, buffer, offset, stride));
    if (stream < stream_count) {
        streams_[stream] = wanted;
        const std::uint32_t bit = 1u << stream;
        // Stream 3 owns bit 8. The bit clears only when buffer, stride and offset are all zero, so
        // a null buffer with a stride still counts as bound. The range check above also keeps the
        // shift below 16.
        bound_streams_ = wanted == StreamSource{} ? bound_streams_ & ~bit : bound_streams_ | bit;
    }
    ++stats_.stream_source_changes;
}

void Device::change_scissor_rect(const RECT& rect)
{
    check_res(device_->SetScissorRect(&rect));
    scissor_ = rect;
    ++state_epoch_;
}

void Device::get_viewport(D3DVIEWPORT9& viewport) { check_res(device_->GetViewport(&viewport)); }

void Device::set_render_target(IDirect3DSurface9* colour, IDirect3DSurface9* depth)
{
    check_res(device_->SetRenderTarget(0, colour));
    check_res(device_->SetDepthStencilSurface(depth));
    ++state_epoch_;
    // Direct3D resets the viewport and the scissor rectangle to the new target; so does the cache, or a later
    // scissor equal to the old one would be skipped and nothing clipped.
    D3DSURFACE_DESC desc{};
    // With no colour surface, or when its description can't be read, the cached viewport and
    // scissor stay as they were.
    if (colour && SUCCEEDED(colour->GetDesc(&desc))) {
        viewport_ = {0, 0, desc.Width, desc.Height};
        scissor_ = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    }
    if (!depth) {
        // Tested against the cache, so a state already off costs no call. Nothing here turns the
        // two on again when a later target has a depth surface; that is left to the caller.
        if (render_states_[D3DRS_ZENABLE] != 0)
            set_render_state(D3DRS_ZENABLE, 0);
        if (render_states_[D3DRS_ZWRITEENABLE] != 0)
            set_render_state(D3DRS_ZWRITEENABLE, 0);
    }
}

void Device::set_render_target_surfaces(const Surface* colour, const Surface* depth)
{
    set_render_target(colour ? colour->surface() : nullptr, depth ? depth->surface() : nullptr);
}

boost::shared_ptr<Surface> Device::get_render_target(DWORD index)
{
    IDirect3DSurface9* surface = nullptr;
    // On failure the result is still a Surface, wrapping a null pointer, so callers test its
    // surface() and not the shared pointer. On success Direct3D has added a reference, which this
    // method does not release.
    if (FAILED(device_->GetRenderTarget(index, &surface)))
        surface = nullptr;
    return boost::shared_ptr<Surface>(new Surface(surface, nullptr));
}

boost::shared_ptr<Surface> Device::get_depth_stencil_surface()
{
    IDirect3DSurface9* surface = nullptr;
    // Direct3D also fails this call when no depth surface is set, so that case too ends as a
    // Surface around null.
    if (FAILED(device_->GetDepthStencilSurface(&surface)))
        surface = nullptr;
    return boost::shared_ptr<Surface>(new Surface(surface, nullptr));
}

} // namespace oxlin::g::d3d
