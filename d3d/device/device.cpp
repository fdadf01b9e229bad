// The device's life cycle: the initial cache, creation, presentation with loss detection, restore and release.
#include "d3d/device/device.h"

#include <algorithm>

#include "d3d/core/d3d_log.h"
#include "d3d/core/excd3d.h"
#include "d3d/resources/font.h"
#include "d3d/resources/resource.h"
#include "d3d/resources/shaders.h"
#include "d3d/resources/vertex_buffer.h"
#include "platform/d3d9/d3d9defaults.h"

namespace oxlin::g::d3d {

namespace defaults = platform::d3d;

// Fills only the cached state, because no Direct3D device exists yet; create later sends the cache
// to the device. The loop covers all stage_count stages, not stage_limit, since the real device's
// limit is not known here.
Device::Device()
    : resources_(std::make_unique<DeviceResources>()), shaders_dictionary_(std::make_unique<ShadersDictionary>())
{
    for (const defaults::RenderStateDefault& d : defaults::render_state_defaults)
        render_states_[d.state] = d.value;
    for (unsigned stage = 0; stage < stage_count; ++stage) {
        for (D3DTEXTURESTAGESTATETYPE type : defaults::texture_stage_state_types)
            stage_states_[stage][type] = defaults::default_texture_stage_state(stage, type);
        // Every stage reads the first set of texture coordinates.
        stage_states_[stage][D3DTSS_TEXCOORDINDEX] = 0;
        // The border colour is set after this loop, as the texture coordinate index is after the
        // one above, so that the table's defaults cannot overwrite either of them.
        for (D3DSAMPLERSTATETYPE type : defaults::sampler_state_types)
            sampler_states_[stage][type] = defaults::default_sampler_state(type);
        sampler_states_[stage][D3DSAMP_BORDERCOLOR] = 0x0000000Fu;
    }
    shaders_processor_.reset(new ShadersProcessor(this));
}

// The order matters: free still needs the resource lists and the live device, and the attached
// list is part of resources_, so its back pointers are cleared before resources_ goes.
Device::~Device()
{
    free();
    shaders_dictionary_.reset();
    shaders_processor_.reset();
    // Resources their owners still hold must not reach this device any more.
    for (Resource* resource : resources_->attached)
        resource->device_ = nullptr;
    resources_.reset();
}

// The smaller of the device's limit and the cache's size, so an index below it fits both. Without
// caps it is 0, and the loops bounded by it do nothing.
unsigned Device::stage_limit() const
{
    const D3DCAPS9* c = caps();
    return c ? std::min<unsigned>(c->MaxTextureBlendStages, stage_count) : 0;
}

unsigned Device::stream_limit() const
{
    const D3DCAPS9* c = caps();
    return c ? std::min<unsigned>(c->MaxStreams, stream_count) : 0;
}

// Makes the Direct3D device, looks up its capability records and then sends the whole cached state
// to it. The mode's adapter must already be set by the caller, as DeviceMode::create leaves it
// alone. Throws ExcD3d when no device comes out.
void Device::create(const DeviceMode& mode)
{
    log("--- begin Device::create() ---");
    ++state_epoch_;
    focus_window_ = mode.window;
    kind_ = mode.kind;

    // A copy, because present_parameters may change the mode: a windowed one takes the desktop's
    // format. The back-buffer record below is therefore looked up by chosen.format, not
    // mode.format.
    DeviceMode chosen = mode;
    DWORD behavior = 0;
    oxlin::g::d3d::present_parameters(chosen, present_parameters_, behavior);

    log("calling d3d_p->CreateDevice()...");
    IDirect3D9* d3d_p = direct3d();
    // D3DERR_INVALIDCALL is not a loss result, so check_res throws here and the null pointer is
    // never used.
    if (!d3d_p)
        check_res(D3DERR_INVALIDCALL);
    const D3DDEVTYPE type = device_type_of(kind_);
    HRESULT hr = d3d_p->CreateDevice(chosen.adapter, type, focus_window_, behavior, &present_parameters_, &device_);
    if (FAILED(hr)) {
        device_ = nullptr;
        // The second try passes the same parameter block, so a value that Direct3D corrected in it
        // during the failed call, such as the back-buffer count, now applies.
        hr = d3d_p->CreateDevice(chosen.adapter, type, focus_window_, behavior, &present_parameters_, &device_);
        check_res(hr);
    }
    // A lost answer passes the check but leaves no device to work with.
    if (!device_)
        OX_THROW_AT((SourceLocation{"src/d3d/Device", __LINE__, "oxlin::g::d3d::Device::create"}), ExcD3d(hr));

    log("initializing pointer to adapter capabilities...");
    adapter_caps_ = find_adapter(chosen.adapter);
    log("initializing pointer to device capabilities...");
    // A record that is not found leaves this pointer and the next one null instead of failing the
    // creation.
    device_caps_ = adapter_caps_ ? adapter_caps_->find(kind_) : nullptr;
    log("initializing pointer to back buffer capabilities...");
    back_buffer_caps_ = device_caps_ ? device_caps_->find(chosen.format) : nullptr;
    // The live device's caps replace the enumerated ones in the shared capability tree.
    if (device_caps_)
        check_res(device_->GetDeviceCaps(&device_caps_->caps));

    log("calling Device::update_pel_equs()...");
    update_pel_equs();
    log("calling Device::update_render_state_vals()...");
    update_render_state_vals();
    log("calling Device::update_texture_stage_state_vals()...");
    update_texture_stage_state_vals();
    log("calling Device::update_texture_vals()...");
    update_texture_vals();
    for (unsigned i = 0; i < stream_limit(); ++i)
        set_stream_source(i, nullptr, 0, 0);

    font_ = std::make_unique<Font>();
    font_->create(this, "Arial", 11, 1, 0, 32, 128);
    // The x87 unit needs no reinitialising on x86-64: floating point runs in SSE registers.
    log("--- end Device::create() ---");
}

// Sends each state of the defaults table without comparing, since a new or reset device no longer
// holds what the cache says. A state missing from that table is not sent.
void Device::update_render_state_vals()
{
    for (const defaults::RenderStateDefault& d : defaults::render_state_defaults)
        check_res(device_->SetRenderState(d.state, render_states_[d.state]));
}

void Device::update_texture_stage_state_vals()
{
    for (unsigned stage = 0; stage < stage_limit(); ++stage) {
        for (D3DTEXTURESTAGESTATETYPE type : defaults::texture_stage_state_types)
            check_res(device_->SetTextureStageState(stage, type, stage_states_[stage][type]));
        for (D3DSAMPLERSTATETYPE type : defaults::sampler_state_types)
            check_res(device_->SetSamplerState(stage, type, sampler_states_[stage][type]));
    }
}

// A null entry empties its stage.
void Device::update_texture_vals()
{
    for (unsigned stage = 0; stage < stage_limit(); ++stage)
        check_res(device_->SetTexture(stage, textures_[stage]));
}

// Shows the frame and handles a lost device here, because check_res lets loss results pass
// everywhere else. The dynamic vertex buffers are rewound once the frame has been handed over; the
// two early returns after a loss skip that.
void Device::present(const RECT* source, const RECT* dest, HWND window)
{
    if (!device_)
        return;
    HRESULT hr = device_->Present(source, dest, window, nullptr);
    if (hr == D3DERR_DEVICELOST) {
        lost_ = true;
        log("WARNING: Device lost!");
        hr = device_->TestCooperativeLevel();
        // Not ready for a reset yet: the next frame asks again.
        if (hr == D3DERR_DEVICELOST)
            return;
        // This answer means that the device can be reset now, so restore runs within the same
        // frame.
        if (hr == D3DERR_DEVICENOTRESET) {
            log("WARNING: Device cannot reset!");
            restore();
            return;
        }
    }
    // After a loss, hr holds the answer of TestCooperativeLevel, so another failure reported there
    // is thrown too.
    check_res(hr);
    for (const auto& buffer : resources_->dynamic_vertex_buffers)
        buffer->rewind();
}

// Resets the device with the parameters kept from create and sends the cached state again. It
// returns early, with lost_ unchanged, while the device is still lost.
void Device::restore()
{
    log("--- begin Device::restore() ---");
    if (!device_ || device_->TestCooperativeLevel() == D3DERR_DEVICELOST)
        return;
    log("caling Device::free_all_video_mem()...");
    // Reset fails while resources in the default pool exist, so they are released first.
    free_all_video_mem();
    log("caling m_device_p->Reset()...");
    check_res(device_->Reset(&present_parameters_));
    log("caling Device::update_texture_stage_state_vals()...");
    // Reset puts the device's states back to Direct3D's defaults; the cache still holds the wanted
    // values.
    update_texture_stage_state_vals();
    log("caling Device::update_texture_vals()...");
    update_texture_vals();
    log("update render states...");
    update_render_state_vals();
    log("restoring palettes...");
    for (std::size_t slot = 0; slot < resources_->palettes.size(); ++slot)
        if (resources_->palettes[slot])
            check_res(device_->SetPaletteEntries(static_cast<UINT>(slot), resources_->palettes[slot]->data()));
    lost_ = false;
    // Reset also discards the scissor rectangle, so the remembered one no longer holds.
    scissor_ = RECT{};
    // create, free and restore each advance the epoch, so a number noted before any of them no
    // longer matches.
    ++state_epoch_;
    log("--- end Device::restore() ---");
}

// Unbinds shaders, streams and textures first, then runs the lost callback, then frees the
// registered resources, so that the bindings are dropped before the objects behind them. Used
// before a reset and by free.
void Device::free_all_video_mem()
{
    if (device_) {
        const DWORD remembered = fvf_;
        fvf_ = 0;
        if (vertex_shader_ || vertex_shader_version_) {
            set_vertex_shader(nullptr, 0);
            if (fvf_ != remembered)
                set_fvf(remembered);
        }
        if (fvf_ != 0)
            set_fvf(0);
        if (pixel_shader_ || pixel_shader_value_)
            set_pixel_shader(nullptr, 0);
    }
    if (device_ && caps()) {
        for (unsigned i = 0; i < stream_limit(); ++i)
            set_stream_source(i, nullptr, 0, 0);
        for (unsigned stage = 0; stage < stage_limit(); ++stage)
            if (textures_[stage])
                set_texture(stage, nullptr);
    }
    if (resources_->lost_callback)
        resources_->lost_callback();
    // A copy: releasing may not change the list, but a callback might.
    const std::vector<Resource*> registered = resources_->resources;
    // The copy holds plain pointers: a registered resource must stay alive until the loop has
    // reached it.
    for (Resource* resource : registered)
        resource->free();
}

// Gives up everything made on the device, then the device itself; the font and shared buffers go
// while it still exists. The cached render, stage and sampler values stay, so a later create sends
// them again. A repeated call finds device_ null and skips the release.
void Device::free()
{
    log("--- begin Device::free() ---");
    ++state_epoch_;
    font_.reset();
    free_all_video_mem();
    log("deleting shared index buffers...");
    resources_->shared_index_buffers.clear();
    log("deleting shared vertex buffers...");
    resources_->shared_vertex_buffers.clear();
    log("deleting shared dynamic index buffers...");
    resources_->shared_dynamic_index_buffers.clear();
    log("deleting shared dynamic vertex buffers...");
    resources_->dynamic_vertex_buffers.clear();
    log("deleting palettes...");
    for (auto& entries : resources_->palettes)
        entries.reset();
    log("deleting state blocks...");
    if (device_) {
        log("caling m_device_p->Release()...");
        device_->Release();
        device_ = nullptr;
    }
    log("--- end Device::free() ---");
    vertex_shader_ = nullptr;
    pixel_shader_ = nullptr;
    // Only the list of resources to free is emptied. The attached list stays, as the destructor
    // needs it to clear the back pointers.
    resources_->resources.clear();
}

// Replaces any earlier callback; an empty one is skipped when video memory is freed.
void Device::set_lost_callback(boost::function<void()> callback) { resources_->lost_callback = std::move(callback); }

// Attached resources only get their device pointer cleared when the device is destroyed; those
// given to add_resource are freed on each reset.
void Device::attach_resource(Resource* resource) { resources_->attached.push_back(resource); }

void Device::detach_resource(Resource* resource)
{
    auto& list = resources_->attached;
    list.erase(std::remove(list.begin(), list.end(), resource), list.end());
}

// Duplicates are not checked: a resource added twice is freed twice per pass, and one
// remove_resource drops both entries.
void Device::add_resource(Resource* resource) { resources_->resources.push_back(resource); }

void Device::remove_resource(Resource* resource)
{
    auto& list = resources_->resources;
    list.erase(std::remove(list.begin(), list.end(), resource), list.end());
}

} // namespace oxlin::g::d3d
