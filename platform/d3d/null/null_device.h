#pragma once
// The recording device: every state kept as Direct3D 9 would keep it, targets and resources in CPU memory, and
// the loss and reset cycle driven by the scripts of null_testing.h.
#include <array>

#include "platform/d3d/device_states.h"
#include "platform/d3d/null/null_d3d.h"

namespace platform::d3d::null {

class NullDevice final : public Counted<IDirect3DDevice9> {
public:
    NullDevice(NullDirect3D* direct3d, UINT adapter, D3DDEVTYPE type, DWORD behavior,
               const D3DPRESENT_PARAMETERS& parameters, const testing::DeviceTypeConfig& config);
    ~NullDevice() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND dest_window, const void* dirty_region) override;
    HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* shared) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                          const POINT* dest_point) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* dest) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                        const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override;
    HRESULT GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override;
    HRESULT SetCurrentTexturePalette(UINT palette) override;
    HRESULT GetCurrentTexturePalette(UINT* palette) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT SetSoftwareVertexProcessing(BOOL software) override;
    BOOL GetSoftwareVertexProcessing() override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
                            UINT stride) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;

    // Resources register while they live, so that Reset can refuse and the device can orphan them at its end.
    void attach(ResourceLink* resource) { resources_.insert(resource); }
    void detach(ResourceLink* resource) { resources_.erase(resource); }
    const D3DCAPS9& caps() const { return config_.caps; }
    bool supports(D3DFORMAT format) const;
    bool pure() const { return (behavior_ & D3DCREATE_PUREDEVICE) != 0; }

    static constexpr UINT stage_count = DeviceStates::stage_count;
    static constexpr UINT sampler_count = DeviceStates::sampler_count;
    static constexpr UINT stream_count = 16;

private:
    struct Stream {
        IDirect3DVertexBuffer9* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };

    // Makes the back buffer and the automatic depth buffer and resets every state, as creation and Reset do.
    void start(const D3DPRESENT_PARAMETERS& parameters);
    void release_bindings();
    void whole_target_view();
    RECT clear_area() const;
    HRESULT draw(const char* method, D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride);

    NullDirect3D* direct3d_;
    UINT adapter_;
    D3DDEVTYPE type_;
    DWORD behavior_;
    testing::DeviceTypeConfig config_;
    D3DPRESENT_PARAMETERS parameters_{};
    bool lost_ = false;
    bool in_scene_ = false;
    BOOL software_vp_ = FALSE;

    NullSurface* back_buffer_ = nullptr;
    NullSurface* auto_depth_ = nullptr;
    NullSurface* render_target_ = nullptr;
    NullSurface* depth_stencil_ = nullptr;

    DeviceStates states_;
    std::array<IDirect3DBaseTexture9*, sampler_count> textures_{};
    std::array<Stream, stream_count> streams_{};
    D3DVIEWPORT9 viewport_{};
    IDirect3DVertexShader9* vertex_shader_ = nullptr;
    IDirect3DPixelShader9* pixel_shader_ = nullptr;

    std::set<ResourceLink*> resources_;
};

} // namespace platform::d3d::null
