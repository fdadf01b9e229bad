#pragma once
// The front end of every Direct3D 9 device: the checks of the device interface, the states, the bindings (render
// target, depth buffer, textures, streams, shaders), the viewport, the scene and the loss flag, kept once for
// every backend, as the window system keeps its windows for every desktop.
//
// A backend's device derives from it and writes the DeviceBackend hooks of backend.h: a hook is only called for
// a call the front end accepted, with objects the backend's views answered for, so a backend refuses only what is
// its own to refuse. Each call first goes to the backend's arrived hook (the recording device logs it there and
// may answer an injected failure in its place), then through the checks, in the order Direct3D 9 makes them.
#include <array>
#include <mutex>
#include <vector>

#include "platform/d3d/backend.h"
#include "platform/d3d/device_lock.h"
#include "platform/d3d/device_states.h"

namespace platform::d3d {

class DeviceFront : public IDirect3DDevice9, protected DeviceBackend {
public:
    HRESULT TestCooperativeLevel() final;
    HRESULT GetDirect3D(IDirect3D9** direct3d) final;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) final;
    HRESULT GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) final;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) final;
    HRESULT Present(const RECT* source, const RECT* dest, HWND dest_window, const void* dirty_region) final;
    HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) final;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) final;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared) final;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) final;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* shared) final;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                          const POINT* dest_point) final;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) final;
    HRESULT GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* dest) final;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                        const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter) final;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) final;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) final;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) final;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) final;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) final;
    HRESULT BeginScene() final;
    HRESULT EndScene() final;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) final;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) final;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) final;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) final;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) final;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) final;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) final;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) final;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) final;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) final;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) final;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) final;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) final;
    HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) final;
    HRESULT GetPaletteEntries(UINT palette, PALETTEENTRY* entries) final;
    HRESULT SetCurrentTexturePalette(UINT palette) final;
    HRESULT GetCurrentTexturePalette(UINT* palette) final;
    HRESULT SetScissorRect(const RECT* rect) final;
    HRESULT GetScissorRect(RECT* rect) final;
    HRESULT SetSoftwareVertexProcessing(BOOL software) final;
    BOOL GetSoftwareVertexProcessing() final;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) final;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) final;
    HRESULT SetFVF(DWORD fvf) final;
    HRESULT GetFVF(DWORD* fvf) final;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) final;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) final;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) final;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) final;
    HRESULT DrawRectangleUP(const D3DTLRECT* rect) final;

    static constexpr UINT stage_count = DeviceStates::stage_count;
    static constexpr UINT sampler_count = DeviceStates::sampler_count;
    static constexpr UINT stream_count = 16;

protected:
    // lock: the backend's one lock, which every call takes first.
    DeviceFront(DeviceLock& lock, DWORD behavior);
    ~DeviceFront() override = default;

    struct Stream {
        IDirect3DVertexBuffer9* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };

    // Drops every binding but the back buffer's own references (a backend's end, a start).
    void release_bindings();
    // The new render target, with the viewport and the scissor rectangle reset to the whole of it.
    void bind_target(IDirect3DSurface9* surface);
    // A pure device does not answer the Get calls of the states it was given.
    bool pure() const { return (behavior_ & D3DCREATE_PUREDEVICE) != 0; }

    const DWORD behavior_;
    D3DPRESENT_PARAMETERS parameters_{};
    bool lost_ = false;
    bool in_scene_ = false;
    BOOL software_vp_ = FALSE;

    IDirect3DSurface9* render_target_ = nullptr; // the backend's own surface, as its views answered
    IDirect3DSurface9* depth_stencil_ = nullptr;
    DeviceStates states_;
    std::array<IDirect3DBaseTexture9*, sampler_count> textures_{};
    std::array<Stream, stream_count> streams_{};
    D3DVIEWPORT9 viewport_{};
    IDirect3DVertexShader9* vertex_shader_ = nullptr;
    IDirect3DPixelShader9* pixel_shader_ = nullptr;

private:
    using Guard = std::lock_guard<DeviceLock>;

    // DrawPrimitiveUP's steps after its lock.
    HRESULT draw_up(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride);
    // DrawRectangleUP as the strip it stands for, the lock held: kept apart, so that the rectangle a backend
    // takes itself needs none of its room.
    [[gnu::noinline]] HRESULT rectangle_strip(const D3DTLRECT& rect);

    // The checks a render target and a depth buffer share, and the surface made of the usage when they pass.
    HRESULT create_target(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DMULTISAMPLE_TYPE multisample,
                          bool lockable, IDirect3DSurface9** surface, HANDLE* shared);

    // The render target's size, kept with render_target_.
    UINT target_width_ = 0;
    UINT target_height_ = 0;
    DeviceLock& lock_;
};

} // namespace platform::d3d
