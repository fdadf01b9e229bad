#pragma once
// The device that draws: Direct3D 9 states kept as Direct3D keeps them, turned at each draw into one GL draw
// state and a list of vertices in clip space; consecutive draws in one state are one GL draw. Every target
// (the back buffer too) is a framebuffer whose row 0 is the top row, so only Present flips.
#include <array>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "platform/d3d/device_states.h"
#include "platform/d3d/gl/gl_context.h"
#include "platform/d3d/gl/gl_d3d.h"

namespace platform::d3d::gl {

// One vertex as the shader takes it: the position in clip space, the diffuse colour (ARGB, read as BGRA bytes),
// the texture coordinates of stages 0 and 1 after their index and transform, and the fog distance.
struct GlVertex {
    float position[4];
    DWORD diffuse;
    float tex0[2];
    float tex1[2];
    float fog;
};
static_assert(sizeof(GlVertex) == 40);

struct StageDraw {
    GLuint texture = 0; // 0: none bound, the stage reads opaque white
    int colour_op = 0, colour_arg1 = 0, colour_arg2 = 0;
    int alpha_op = 0, alpha_arg1 = 0, alpha_arg2 = 0;
    int wrap_s = 0, wrap_t = 0, min_filter = 0, mag_filter = 0;
    bool operator==(const StageDraw&) const = default;
};

// Everything a GL draw depends on; draws with equal states share one GL draw.
struct DrawState {
    GLuint framebuffer = 0;
    bool keep_alpha = false; // an X8R8G8B8 target: alpha stays 255
    int viewport[4] = {};
    StageDraw stage[2];
    int alpha_func = 0; // 0: no alpha test
    int alpha_ref = 0;
    bool fog = false;
    DWORD fog_colour = 0;
    float fog_density = 0;
    bool blend = false;
    int src = 0, dst = 0, op = 0, src_alpha = 0, dst_alpha = 0, op_alpha = 0;
    DWORD blend_factor = 0;
    bool scissor = false;
    int scissor_rect[4] = {};
    int cull = 0; // 0, GL_FRONT or GL_BACK
    int fill = 0;
    int primitive = 0;
    bool operator==(const DrawState&) const = default;
};

class GlDevice final : public Counted<IDirect3DDevice9> {
public:
    GlDevice(GlDirect3D* direct3d, HWND window, DWORD behavior, std::unique_ptr<Context> context);
    ~GlDevice() override;
    // Makes the back buffer and the GL objects for the parameters; false when the GL side cannot start.
    bool start(const D3DPRESENT_PARAMETERS& parameters);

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

    // Resources register while they live: a Reset is refused while one made in the default pool lives, and the
    // device's end orphans the rest.
    void attach(Store* store) { stores_.insert(store); }
    void detach(Store* store) { stores_.erase(store); }
    void attach(GlVertexBuffer* buffer) { buffers_.insert(buffer); }
    void detach(GlVertexBuffer* buffer) { buffers_.erase(buffer); }
    // The GL names of a store that dies: deleted at once on the device's thread, else queued for the next
    // BeginScene, Present or the device's end.
    void discard(Store& store);
    unsigned serial() const { return serial_; }
    std::size_t queued_releases() const { return releases_.size(); }
    bool clip_control() const { return context_ && context_->clip_control(); }
    bool own_window() const { return context_ && context_->own_window(); }

    static constexpr UINT stage_count = DeviceStates::stage_count;
    static constexpr UINT sampler_count = DeviceStates::sampler_count;
    static constexpr UINT stream_count = 16;

private:
    struct Stream {
        IDirect3DVertexBuffer9* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };
    struct PendingRelease {
        GLuint texture;
        std::vector<GLuint> framebuffers;
        unsigned generation;
    };
    // Render targets' GL names kept after their store went, for the next store of the same shape (gl_renderer.cpp).
    struct TargetShape {
        UINT width = 0, height = 0, levels = 0;
        bool opaque = false;
        bool operator==(const TargetShape&) const = default;
    };
    struct SpareTarget {
        TargetShape shape;
        GLuint texture = 0;
        std::vector<GLuint> framebuffers;
    };

    // gl_device.cpp
    void release_bindings();
    void whole_target_view();
    bool gl_ready() const { return context_ && !lost_ && context_->on_thread(); }
    bool check_reset();
    void forget_names();

    // gl_draw.cpp: vertices and states of one draw, the batch.
    HRESULT draw(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride);
    DrawState draw_state(GLenum primitive);
    void flush();

    // gl_renderer.cpp: the GL objects.
    bool start_renderer();
    void probe_fill_rule();
    GLuint texture_name(Store& store);
    GLuint framebuffer(Store& store, UINT level);
    void upload(Store& store, UINT level, const RECT* rect);
    void apply(const DrawState& state);
    bool use_program(const DrawState& state);
    static TargetShape shape_of(const Store& store);
    bool take_spare_target(Store& store);
    void forget_spare_targets();
    GLuint link_program(std::uint64_t key, std::string* error);
    void process_releases();
    void read_pixels(Store& store, UINT level, std::vector<DWORD>& argb);

    GlDirect3D* direct3d_;
    HWND window_;
    DWORD behavior_;
    std::unique_ptr<Context> context_;
    unsigned serial_;
    unsigned generation_ = 1;
    D3DPRESENT_PARAMETERS parameters_{};
    bool lost_ = false;
    bool in_scene_ = false;
    BOOL software_vp_ = FALSE;

    GlSurface* back_buffer_ = nullptr;
    GlSurface* render_target_ = nullptr;

    DeviceStates states_;
    std::array<IDirect3DBaseTexture9*, sampler_count> textures_{};
    std::array<Stream, stream_count> streams_{};
    D3DVIEWPORT9 viewport_{};
    IDirect3DVertexShader9* vertex_shader_ = nullptr;
    IDirect3DPixelShader9* pixel_shader_ = nullptr;

    std::set<Store*> stores_;
    std::set<GlVertexBuffer*> buffers_;
    std::vector<PendingRelease> releases_;

    // The batch: vertices in one state, not yet drawn.
    std::vector<GlVertex> pending_;
    DrawState pending_state_;
    // One draw's vertices before they join the batch (strips and fans are spread into lists from them).
    std::vector<GlVertex> converted_;

    // GL objects of the current context.
    GLuint program_ = 0;
    GLuint vertex_array_ = 0;
    GLuint vertex_buffer_ = 0;
    GLuint samplers_[2] = {};
    // The fragment programs by state (gl_shaders.h), and where their uniforms are.
    struct Program {
        GLuint name = 0;
        GLint alpha_ref = -1;
        GLint fog = -1;
    };
    std::unordered_map<std::uint64_t, Program> programs_;
    static constexpr std::size_t max_spare_targets = 4;
    std::unordered_map<GLuint, TargetShape> target_shapes_; // every live render target's texture
    std::vector<SpareTarget> spare_targets_;
    // Moves of every position, in pixels, that give Direct3D's top-left rule on this driver.
    float nudge_x_ = 0;
    float nudge_y_ = 0;
};

} // namespace platform::d3d::gl
