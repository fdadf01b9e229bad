#pragma once
// Inside the OpenGL backend: the one lock, the reference-counted object base, the pixel stores behind textures
// and surfaces, and the resource and adapter classes. The device is in gl_device.h; gl_testing.h has the hooks.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d3d/device_lock.h"
#include "platform/d3d/format_sizes.h"
#include "platform/d3d/gl/gl_api.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/ref_counted.h"

namespace platform::d3d::gl {

// Every method of every object takes this lock first. Threads other than a device's own only ever touch CPU
// copies and queues under it; GL is called from the device's thread alone.
DeviceLock& lock();
using Guard = std::lock_guard<DeviceLock>;

// Hooks' counters (gl_testing.h).
void testing_note_off_thread_call();
void testing_note_draw_call();
void testing_note_target_clear();
void testing_note_texture_made();
void testing_note_gl_textures(int delta);
void testing_set_error(const std::string& text);
bool testing_window_target_allowed();
bool testing_picture_in_window_allowed();
// A reset that a test asked for, reported once by the next check of each device.
bool testing_take_fake_reset(unsigned device_serial);

// The back buffer's draws are discarded (gl_testing.h).
bool testing_discarding_back_buffer();

// Writes a line to stderr the first time its text is seen: values the backend draws as a near case.
void log_once(const std::string& text);

template <class Interface>
class Counted : public ::platform::RefCounted<Interface> {
public:
    // An interface made with arguments of its own (the device's front end) is made with them here.
    Counted() = default;
    template <class... A>
    explicit Counted(A&&... interface_args)
        : ::platform::RefCounted<Interface>(std::in_place, std::forward<A>(interface_args)...)
    {
    }

    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }

protected:
    void last_release() override
    {
        Guard guard(lock());
        delete this;
    }
};

// ---- pixels -----------------------------------------------------------------------------------------------------

// Bytes per pixel of the formats the backend's stores hold, from the shared table (format_pixel_bytes); 0 for
// the others.
UINT stored_pixel_bytes(D3DFORMAT format);
bool texture_format(D3DFORMAT format); // may be a texture or a plain surface
bool target_format(D3DFORMAT format);  // may be drawn into
bool opaque_format(D3DFORMAT format);  // has no alpha: it reads as 255
// The texel at p as A8R8G8B8, expanded as GPUs do (5- and 6-bit fields by bit replication, 4-bit ones x 17).
DWORD load_argb(D3DFORMAT format, const std::uint8_t* p);
// The colour in the format, rounded down to its fields.
void store_argb(D3DFORMAT format, std::uint8_t* p, DWORD argb);

class GlDevice;

// The pixels of a texture or of a stand-alone surface: a CPU copy of every level in its Direct3D format unless
// it is a render target, and one GL texture of all levels (RGBA8) where it lives in video memory (default and
// managed pools), with one framebuffer per level that was drawn into or read.
struct PackJob;

class Store {
public:
    struct Level {
        UINT width = 0;
        UINT height = 0;
        UINT pitch = 0;
        // The pixels in the Direct3D format; empty while the level is packed. Read them through Store::pixels
        // or Store::read, never directly.
        // Mutable with packed and job: a read takes the packer's finished work in, which changes no pixel.
        mutable std::vector<std::uint8_t> bytes;
        // The same pixels deflated: a level uploaded and left alone since keeps only these, and is unpacked
        // again for a lock, a copy, or the upload after a context reset.
        mutable std::vector<std::uint8_t> packed;
        // While the packer thread deflates the level, its bytes are with it (gl_resources.cpp): a lock takes
        // them back at once if it has not started, anything else that reads the level waits for it.
        mutable std::shared_ptr<PackJob> job;
        bool locked = false;
        bool read_only = false;
    };

    Store(GlDevice* device, UINT width, UINT height, UINT levels, D3DFORMAT format, DWORD usage, D3DPOOL pool,
          bool user_made);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool valid() const { return !levels.empty(); }
    bool cpu() const { return cpu_; }
    bool gpu() const { return gpu_; }
    bool lockable() const { return cpu_ && !no_lock; }
    bool render_target() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }

    // The level's pixels to change or to hand out by a lock: unpacked first when packed, and the store then
    // counts as changing, so it is never packed again.
    std::uint8_t* pixels(UINT level);
    // The level's pixels to read: its own bytes, or, while packed, unpacked into scratch (the level stays packed).
    const std::uint8_t* read(UINT level, std::vector<std::uint8_t>& scratch) const;
    // After an upload of every level: packs the levels of a store whose CPU copy only a later lock or a reset
    // of the context would read. A store being changed (locked after a pack) stays as it is.
    void pack_uploaded();
    bool packed(UINT level) const
    {
        if (level >= levels.size())
            return false;
        settle(levels[level], false);
        return !levels[level].packed.empty();
    }

    std::vector<Level> levels;
    D3DFORMAT format;
    DWORD usage;
    D3DPOOL pool;
    bool user_made;
    // A default-pool texture keeps its CPU copy for the Update calls, but cannot be locked.
    bool no_lock = false;

    // The device it lives on; null once that device is gone.
    GlDevice* device = nullptr;
    // GL side, kept by the device on its own thread: the names, the context generation they belong to, and
    // whether the CPU copy changed since the last upload.
    GLuint texture = 0;
    std::vector<GLuint> framebuffers;
    unsigned generation = 0;
    bool dirty = true;
    // Every texel of the GL texture's last upload had alpha 255 (a picture without transparency in a format
    // with alpha): its draws blend to their own colour.
    bool opaque_texels = false;

private:
    // Adds (1) or takes back (-1) this store's bytes in the process-wide figures of gl_testing.h.
    void count_bytes(int sign) const;
    std::int64_t cpu_bytes() const;
    // The packer's work on the level taken in: its packed bytes, or its own bytes back where packing did not
    // pay or, with take_back, had not started.
    void settle(const Level& level, bool take_back) const;

    bool cpu_;
    bool gpu_;
    // Packing was tried at an upload; a lock or a copy into it after that marks it changing, never packed again.
    bool pack_tried_ = false;
    bool changing_ = false;
    // The CPU bytes this store has in the process-wide count.
    mutable std::int64_t counted_cpu_ = 0;
};

HRESULT lock_level(Store& store, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
HRESULT unlock_level(Store& store, UINT level);

class GlTexture;

class GlSurface final : public Counted<IDirect3DSurface9> {
public:
    // A stand-alone surface (back buffer, render target, plain surface) owns its store.
    GlSurface(GlDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool, bool user_made);
    // A texture's level shares the texture's count.
    GlSurface(GlTexture* container, Store* store, UINT level);
    ~GlSurface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Store& store() { return *store_; }
    UINT level() const { return level_; }
    UINT width() const { return store_->levels[level_].width; }
    UINT height() const { return store_->levels[level_].height; }
    bool valid() const { return store_->valid(); }
    bool in_texture() const { return container_ != nullptr; }

private:
    GlTexture* container_ = nullptr;
    Store* own_ = nullptr;
    Store* store_;
    UINT level_ = 0;
};

class GlTexture final : public Counted<IDirect3DTexture9> {
public:
    GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~GlTexture() override;
    bool valid() const { return store_.valid(); }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;

    Store& store() { return store_; }

private:
    Store store_;
    std::vector<GlSurface*> surfaces_;
};

class GlVertexBuffer final : public Counted<IDirect3DVertexBuffer9> {
public:
    GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~GlVertexBuffer() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    GlDevice* device_ = nullptr;
    bool user_default_pool() const { return pool_ == D3DPOOL_DEFAULT; }

private:
    std::vector<std::uint8_t> bytes_;
    DWORD usage_;
    DWORD fvf_;
    D3DPOOL pool_;
    bool locked_ = false;
};

// The one adapter: SDL's display 0, HAL only.
class GlDirect3D final : public Counted<IDirect3D9> {
public:
    GlDirect3D();
    ~GlDirect3D() override;

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* display_mode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* display_mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, D3DFORMAT back_buffer_format,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                              D3DRESOURCETYPE resource_type, D3DFORMAT check_format) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface_format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multisample, DWORD* quality_levels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                   D3DFORMAT render_target_format, D3DFORMAT depth_stencil_format) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behavior_flags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

    // Fills the defaults of present parameters (a back-buffer count of 1; windowed: the window's client size and
    // X8R8G8B8) and checks them: a full-screen size must be one of the modes; there is no depth buffer.
    HRESULT complete(HWND hwnd, D3DPRESENT_PARAMETERS& parameters) const;
    const std::vector<D3DDISPLAYMODE>& modes() const { return modes_; }
    const D3DDISPLAYMODE& desktop() const { return desktop_; }
    const D3DCAPS9& caps() const { return caps_; }

private:
    bool video_ = false;
    bool ready_ = false;
    std::vector<D3DDISPLAYMODE> modes_;
    D3DDISPLAYMODE desktop_{};
    D3DCAPS9 caps_{};
};

} // namespace platform::d3d::gl
