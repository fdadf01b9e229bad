#pragma once
// The recording device: every call logged as it arrives at the front end, targets and resources in CPU memory,
// and the loss and reset cycle driven by the scripts of null_testing.h. What a call stores and what it refuses
// is the front end's (device_front.h); here are the log, the bytes and the adapter's answers.
#include <set>

#include "platform/d3d/device_front.h"
#include "platform/d3d/null/null_d3d.h"

namespace platform::d3d::null {

class NullDevice final : public Counted<DeviceFront> {
public:
    NullDevice(NullDirect3D* direct3d, UINT adapter, D3DDEVTYPE type, DWORD behavior,
               const D3DPRESENT_PARAMETERS& parameters, const testing::DeviceTypeConfig& config);
    ~NullDevice() override;

    // Resources register while they live, so that Reset can refuse and the device can orphan them at its end.
    void attach(ResourceLink* resource) { resources_.insert(resource); }
    void detach(ResourceLink* resource) { resources_.erase(resource); }

private:
    // null_device.cpp
    HRESULT arrived(const char* method, CallArgs args) override;
    IDirect3D9* direct3d() override;
    const D3DCAPS9& device_caps() const override { return config_.caps; }
    const D3DDISPLAYMODE& desktop_mode() const override;
    IDirect3DSurface9* back_buffer() override { return back_buffer_; }
    HRESULT cooperative_level() override;
    HRESULT present(const RECT* source, const RECT* dest, HWND window, const void* dirty_region) override;
    bool holds_default_pool() const override;
    bool complete(D3DPRESENT_PARAMETERS& parameters) const override;
    HRESULT restart(const D3DPRESENT_PARAMETERS& parameters) override;
    bool supports(D3DRESOURCETYPE type, DWORD usage, D3DFORMAT format, D3DPOOL pool) const override;
    bool supports_multisample(D3DFORMAT format, D3DMULTISAMPLE_TYPE type) const override;
    IDirect3DTexture9* make_texture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool) override;
    IDirect3DSurface9* make_surface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                    bool lockable) override;
    IDirect3DVertexBuffer9* make_vertex_buffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) override;
    bool view(IDirect3DSurface9* surface, SurfaceView& out) override;
    bool view(IDirect3DBaseTexture9* texture, TextureView& out) override;
    bool view(IDirect3DVertexBuffer9* buffer, BufferView& out) override;
    HRESULT update_surface(IDirect3DSurface9* source, const RECT& rect, IDirect3DSurface9* dest, POINT at) override;
    HRESULT update_texture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
    HRESULT read_target(IDirect3DSurface9* target, IDirect3DSurface9* dest) override;
    HRESULT stretch(IDirect3DSurface9* source, const RECT& from, IDirect3DSurface9* dest, const RECT& to,
                    D3DTEXTUREFILTERTYPE filter) override;

    // null_draw.cpp
    void texture_bound(IDirect3DBaseTexture9* texture) override;
    HRESULT clear(const std::vector<RECT>& areas, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT draw(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride) override;

    // Makes the back buffer and the automatic depth buffer and resets every state, as creation and Reset do.
    void start(const D3DPRESENT_PARAMETERS& parameters);
    bool has_format(D3DFORMAT format) const;
    NullSurface& target() { return *static_cast<NullSurface*>(render_target_); }

    NullDirect3D* direct3d_;
    UINT adapter_;
    D3DDEVTYPE type_;
    testing::DeviceTypeConfig config_;

    NullSurface* back_buffer_ = nullptr;
    NullSurface* auto_depth_ = nullptr;
    std::set<ResourceLink*> resources_;
};

} // namespace platform::d3d::null
