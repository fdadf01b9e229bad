#pragma once
// The one object through which the renderer talks to the Direct3D 9 device.
//
// It shadows every state it sets (render, texture-stage and sampler states, textures, stream sources, eleven
// transforms, shaders, FVF, viewport, scissor), so callers can compare before setting and the whole state can be
// sent again after a reset; counts draws and state changes per scene; keeps the table of video-memory resources
// made on it, which it releases when the device is lost and which make their objects again lazily; owns a pool of
// dynamic vertex buffers and up to 16384 texture palettes; and finds and recovers a lost device at present time.
//
// Most setters call Direct3D every time and count; only stream sources and the scissor rectangle are compared
// here. The device has no lock of its own: it runs on the main thread, under the drawing interface's lock.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "d3d/core/device_mode.h"
#include "oxlin/utils/math.h"

namespace oxlin::g::d3d {

class Font;
class Resource;
class Surface;
class VertexBuffer;
class ShadersProcessor;
class ShadersDictionary;

// Per scene; begin_scene zeroes them.
struct FrameStats {
    std::uint32_t primitives = 0; // triangle lists, strips and fans only
    std::uint32_t render_state_changes = 0;
    std::uint32_t texture_stage_state_changes = 0;
    std::uint32_t sampler_state_changes = 0;
    std::uint32_t texture_changes = 0;
    std::uint32_t draw_calls = 0;
    std::uint32_t stream_source_changes = 0;
};

struct StreamSource {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT stride = 0;
    UINT offset = 0;
    friend bool operator==(const StreamSource&, const StreamSource&) = default;
};

struct CachedViewport {
    DWORD x = 0;
    DWORD y = 0;
    DWORD width = 0;
    DWORD height = 0;
    friend bool operator==(const CachedViewport&, const CachedViewport&) = default;
};

// What the device owns besides its caches.
class DeviceResources {
public:
    static constexpr std::size_t max_palettes = 16384;
    using PaletteEntries = std::array<PALETTEENTRY, 256>;

    // Registered resources, not owned, in registration order.
    std::vector<Resource*> resources;
    // Never filled by this program; free empties them.
    std::vector<boost::shared_ptr<Resource>> shared_index_buffers;
    std::vector<boost::shared_ptr<Resource>> shared_vertex_buffers;
    std::vector<boost::shared_ptr<Resource>> shared_dynamic_index_buffers;
    std::vector<boost::shared_ptr<VertexBuffer>> dynamic_vertex_buffers;
    std::vector<bool> palette_in_use;
    // Null once free has deleted the slot's entries.
    std::vector<std::unique_ptr<PaletteEntries>> palettes;
    boost::function<void()> lost_callback;
    // Every resource attached to the device, also those free forgot, so that none points at a deleted device.
    std::vector<Resource*> attached;
};

class Device {
public:
    static constexpr unsigned stage_count = 8;
    static constexpr unsigned stream_count = 16;
    static constexpr unsigned transform_count = 16;

    Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    virtual ~Device();

    // ---- life cycle
    void create(const DeviceMode& mode);
    void present(const RECT* source, const RECT* dest, HWND window);
    void restore();
    void free_all_video_mem();
    void free();
    void set_lost_callback(boost::function<void()> callback);
    IDirect3DDevice9* get_direct3d_device() const { return device_; }

    // ---- scene and drawing
    void begin_scene();
    void end_scene();
    void clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, DWORD stencil, float z);
    void draw_primitive(D3DPRIMITIVETYPE type, UINT start, UINT count);
    void draw_primitive_up(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride);
    // The strip of a rectangle's corners in one colour (IDirect3DDevice9::DrawRectangleUP), counted as its two
    // triangles. Inline: a 2D frame draws a thousand of them, nearly all answered D3D_OK with no stream bound.
    void draw_rectangle_up(const D3DTLRECT& rect)
    {
        const HRESULT result = device_->DrawRectangleUP(&rect);
        if (result != D3D_OK || bound_streams_ != 0) {
            rectangle_drawn(result);
            return;
        }
        ++stats_.draw_calls;
        stats_.primitives += 2;
    }

    // ---- states
    void set_render_state(D3DRENDERSTATETYPE state, DWORD value);
    void set_texture_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    void set_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    void set_texture(DWORD stage, IDirect3DBaseTexture9* texture);
    void set_transform(D3DTRANSFORMSTATETYPE state, const oxlin::math::Matrix4& matrix);
    void set_fvf(DWORD fvf);
    void set_pixel_shader(IDirect3DPixelShader9* shader, DWORD value);
    void set_vertex_shader(IDirect3DVertexShader9* shader, DWORD required_version);
    void set_viewport(const D3DVIEWPORT9& viewport);
    // Compared with the cache first: an equal binding makes no call and counts nothing.
    void set_stream_source(UINT stream, IDirect3DVertexBuffer9* buffer, UINT stride, UINT offset);
    // Compared with the cache first, inline: every 2D draw sets its Graphics' clip, nearly always the same one.
    void set_scissor_rect(const RECT& rect)
    {
        if (rect.left != scissor_.left || rect.top != scissor_.top || rect.right != scissor_.right ||
            rect.bottom != scissor_.bottom)
            change_scissor_rect(rect);
    }

    // ---- targets
    void get_viewport(D3DVIEWPORT9& viewport);
    // Without a depth surface, depth testing and writing are switched off.
    void set_render_target(IDirect3DSurface9* colour, IDirect3DSurface9* depth);
    void set_render_target_surfaces(const Surface* colour, const Surface* depth);
    boost::shared_ptr<Surface> get_render_target(DWORD index);
    boost::shared_ptr<Surface> get_depth_stencil_surface();

    // ---- resources
    // The caller owns the reference; null when the device answered that it is lost.
    IDirect3DTexture9* create_direct3d_texture(UINT width, UINT height, D3DFORMAT format, UINT levels, DWORD usage,
                                               D3DPOOL pool);
    IDirect3DVertexBuffer9* create_vertex_buffer(UINT size, DWORD usage, DWORD fvf, D3DPOOL pool);
    VertexBuffer* get_dynamic_vertex_buffer(DWORD fvf, UINT stride, UINT count, DWORD usage);
    void adjust_texture_size(unsigned& width, unsigned& height) const;
    D3DFORMAT find_texture_format(D3DFORMAT format, DWORD usage);
    void update_pel_equs();
    void add_resource(Resource* resource);
    void remove_resource(Resource* resource);

    // ---- palettes
    unsigned pal_add(const PALETTEENTRY entries[256]);
    void pal_remove(unsigned slot);
    void set_palette_entries(unsigned slot, const PALETTEENTRY* entries);
    void set_current_texture_palette(unsigned slot);

    // ---- queries
    DWORD get_vertex_shader_version() const;
    const FrameStats& stats() const { return stats_; }
    DWORD render_state(DWORD state) const { return state < render_states_.size() ? render_states_[state] : 0; }
    DWORD texture_stage_state(DWORD stage, DWORD type) const
    {
        return stage < stage_count && type < stage_states_[0].size() ? stage_states_[stage][type] : 0;
    }
    DWORD sampler_state(DWORD sampler, DWORD type) const
    {
        return sampler < stage_count && type < sampler_states_[0].size() ? sampler_states_[sampler][type] : 0;
    }
    IDirect3DBaseTexture9* texture(DWORD stage) const { return stage < stage_count ? textures_[stage] : nullptr; }
    StreamSource stream_source(UINT stream) const { return stream < stream_count ? streams_[stream] : StreamSource{}; }
    // The cached matrix, or null for a transform type that is not cached.
    const oxlin::math::Matrix4* transform(D3DTRANSFORMSTATETYPE state) const;
    IDirect3DVertexShader9* vertex_shader() const { return vertex_shader_; }
    DWORD vertex_shader_required_version() const { return vertex_shader_version_; }
    IDirect3DPixelShader9* pixel_shader() const { return pixel_shader_; }
    DWORD fvf() const { return fvf_; }
    const CachedViewport& viewport() const { return viewport_; }
    const RECT& scissor_rect() const { return scissor_; }
    // Moves whenever a cached render, texture-stage or address state, a texture of stage 1 or above, or the
    // scissor rectangle may have changed (sets, a new target, a reset): a caller that keeps what it last set
    // may skip its compares while this stands still. Filters and stage 0's texture do not move it.
    std::uint64_t state_epoch() const { return state_epoch_; }
    bool lost() const { return lost_; }
    bool in_scene() const { return in_scene_; }
    DeviceKind kind() const { return kind_; }
    const D3DPRESENT_PARAMETERS& present_parameters() const { return present_parameters_; }
    // Null until create.
    const D3DCAPS9* caps() const { return device_caps_ ? &device_caps_->caps : nullptr; }
    BackBufferCaps* back_buffer_caps() const { return back_buffer_caps_; }
    const DeviceResources& resources() const { return *resources_; }
    Font* font() const { return font_.get(); }
    const boost::shared_ptr<ShadersProcessor>& shaders_processor() const { return shaders_processor_; }
    ShadersDictionary* shaders_dictionary() const { return shaders_dictionary_.get(); }

private:
    friend class Resource;
    void attach_resource(Resource* resource);
    void detach_resource(Resource* resource);

    // The stages and streams the live device has (never more than the cache holds).
    unsigned stage_limit() const;
    unsigned stream_limit() const;
    // Straight to Direct3D, uncounted, from the cache.
    void update_render_state_vals();
    void update_texture_stage_state_vals();
    void update_texture_vals();
    void reapply_all_states();
    void count_primitives(D3DPRIMITIVETYPE type, UINT count);
    // draw_rectangle_up's steps after its call, for a result other than D3D_OK or a stream bound.
    void rectangle_drawn(HRESULT result);
    void change_scissor_rect(const RECT& rect);
    void log_pool_summary() const;

    FrameStats stats_;
    std::unique_ptr<DeviceResources> resources_;
    IDirect3DDevice9* device_ = nullptr;
    D3DPRESENT_PARAMETERS present_parameters_{};
    HWND focus_window_ = nullptr;
    DeviceKind kind_ = REF;
    AdapterCaps* adapter_caps_ = nullptr;
    DeviceCaps* device_caps_ = nullptr;
    BackBufferCaps* back_buffer_caps_ = nullptr;

    std::array<DWORD, 256> render_states_{};
    std::array<std::array<DWORD, 48>, stage_count> stage_states_{};
    std::array<std::array<DWORD, 16>, stage_count> sampler_states_{};
    std::array<IDirect3DBaseTexture9*, stage_count> textures_{};
    std::array<StreamSource, stream_count> streams_{};
    // By bit, the cached streams that hold anything but the empty binding.
    std::uint32_t bound_streams_ = 0;
    std::array<oxlin::math::Matrix4, transform_count> transforms_{};
    IDirect3DVertexShader9* vertex_shader_ = nullptr;
    DWORD vertex_shader_version_ = 0;
    IDirect3DPixelShader9* pixel_shader_ = nullptr;
    DWORD pixel_shader_value_ = 0;
    DWORD fvf_ = 0;
    CachedViewport viewport_;
    RECT scissor_{};
    std::uint64_t state_epoch_ = 0;

    std::unique_ptr<Font> font_;
    bool in_scene_ = false;
    boost::shared_ptr<ShadersProcessor> shaders_processor_;
    std::unique_ptr<ShadersDictionary> shaders_dictionary_;
    bool lost_ = false;
};

} // namespace oxlin::g::d3d
