#pragma once
// Inside the recording backend: the shared state (configuration, call log, injections, census) behind one lock,
// the reference-counted object base, the CPU pixel store and the object classes. See null_testing.h for what the
// backend promises.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/d3d/device_lock.h"
#include "platform/d3d/format_sizes.h"
#include "platform/d3d/null/null_testing.h"
#include "platform/win32/ref_counted.h"

namespace platform::d3d::null {

using testing::Kind;

// Every method of every object takes this lock first: the device may be used from several threads.
DeviceLock& lock();
using Guard = std::lock_guard<DeviceLock>;

// Objects shared by all the backend's classes: counted ids and the census.
class Object {
public:
    Object(Kind kind, D3DPOOL pool, bool counted);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    unsigned id() const { return id_; }
    Kind kind() const { return kind_; }
    D3DPOOL pool() const { return pool_; }

private:
    unsigned id_;
    Kind kind_;
    D3DPOOL pool_;
    bool counted_;
};

// The shared reference count; the last Release deletes under the backend's lock.
template <class Interface>
class Counted : public ::platform::RefCounted<Interface>, public Object {
public:
    Counted(Kind kind, D3DPOOL pool, bool counted = true) : Object(kind, pool, counted) {}
    // For an interface that is made with arguments of its own (the device's front end).
    template <class... A>
    Counted(Kind kind, D3DPOOL pool, bool counted, A&&... interface_args)
        : ::platform::RefCounted<Interface>(std::in_place, std::forward<A>(interface_args)...),
          Object(kind, pool, counted)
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

// ---- the call log and injections --------------------------------------------------------------------------------

// Text pieces of call arguments.
std::string arg_text(const void* pointer);
inline std::string arg_text(const std::string& text) { return text; }
std::string arg_text(IUnknown* object);
std::string arg_text(const RECT* rect);
std::string arg_text(const D3DRECT* rect);
std::string arg_text(const POINT* point);
std::string arg_text(const D3DVIEWPORT9* viewport);
std::string arg_text(float value);
std::string arg_text(double value);
template <class T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) std::string arg_text(T value)
{
    if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    else
        return std::to_string(value);
}
template <class T>
requires std::is_base_of_v<IUnknown, T> std::string arg_text(T* object)
{
    return arg_text(static_cast<IUnknown*>(object));
}

// Records the call and answers the failure injected for it, or D3D_OK.
HRESULT record(const char* method, std::string arguments);
// The call just recorded, to attach a draw's vertices to.
testing::Call& last_call();

template <class... A>
HRESULT enter(const char* method, const A&... args)
{
    std::string text;
    ((text += (text.empty() ? "" : ", "), text += arg_text(args)), ...);
    return record(method, std::move(text));
}

// The next scripted answer, if any.
bool next_present_answer(HRESULT& result);
bool next_cooperative_answer(HRESULT& result);

// ---- pixels -----------------------------------------------------------------------------------------------------

// Bytes per pixel come from the shared table (format_pixel_bytes, platform/d3d/format_sizes.h).
// Bytes per 4 x 4 block of DXT1 to DXT5; 0 for the others.
UINT block_bytes(D3DFORMAT format);
bool is_depth_format(D3DFORMAT format);

// One surface's bytes in CPU memory.
struct Level {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT pitch = 0;
    UINT rows = 0; // rows of pixels, or of blocks
    std::vector<std::uint8_t> bytes;
    bool locked = false;
    // The hash of the bytes as last computed; every way to the bytes for writing marks it stale.
    bool hash_stale = true;
    std::uint64_t hash = 0;

    // False for a format without a known size.
    bool allocate(UINT w, UINT h, D3DFORMAT f);
    std::uint8_t* row(UINT y)
    {
        hash_stale = true;
        return bytes.data() + static_cast<std::size_t>(y) * pitch;
    }
    std::uint8_t* at(UINT x, UINT y) { return row(y) + static_cast<std::size_t>(x) * format_pixel_bytes(format); }
    // An FNV-style hash over the size, format and bytes (eight at a time), renewed only after a change.
    std::uint64_t content_hash();
};

// Writes an ARGB colour, or a depth and stencil value, in the level's format at (x, y).
void store_colour(Level& level, UINT x, UINT y, D3DCOLOR colour);
void store_depth(Level& level, UINT x, UINT y, float z, DWORD stencil);

// ---- objects ----------------------------------------------------------------------------------------------------

class NullDirect3D;
class NullDevice;
class NullTexture;

// What every resource shares: the device it was made on (null once that device is gone).
class ResourceLink {
public:
    ResourceLink(NullDevice* device, bool user_default_pool);
    virtual ~ResourceLink();
    NullDevice* device_ = nullptr;
    // Made by the caller in the default pool: a Reset is refused while it lives.
    bool user_default_pool_;
};

class NullSurface final : public Counted<IDirect3DSurface9>, public ResourceLink {
public:
    // A stand-alone surface owns its level; a texture's level surface shares the texture's count.
    NullSurface(NullDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool, bool lockable,
                bool user_made);
    // A texture level: its device is the texture's.
    NullSurface(NullTexture* container, Level* level, DWORD usage, D3DPOOL pool, bool lockable);
    ~NullSurface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Level& level() { return *level_; }
    DWORD usage() const { return usage_; }
    bool valid() const { return level_->bytes.size() > 0; }
    bool in_texture() const { return container_ != nullptr; }

private:
    NullTexture* container_;
    std::unique_ptr<Level> own_;
    Level* level_;
    DWORD usage_;
    bool lockable_;
};

class NullTexture final : public Counted<IDirect3DTexture9>, public ResourceLink {
public:
    NullTexture(NullDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~NullTexture() override;
    bool valid() const { return !levels_.empty(); }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;

    UINT level_count() const { return static_cast<UINT>(levels_.size()); }
    Level& level(UINT i) { return *levels_[i]; }
    DWORD usage() const { return usage_; }

private:
    std::vector<std::unique_ptr<Level>> levels_;
    std::vector<std::unique_ptr<NullSurface>> surfaces_;
    DWORD usage_;
};

class NullVertexBuffer final : public Counted<IDirect3DVertexBuffer9>, public ResourceLink {
public:
    NullVertexBuffer(NullDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    DWORD usage_;
    DWORD fvf_;
    bool locked_ = false;
};

// Lock checks shared by textures and surfaces: INVALIDCALL for an unlockable resource, a second lock or a
// rectangle outside the level; DISCARD fills the level with 0xCD.
HRESULT lock_level(Level& level, bool lockable, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
HRESULT unlock_level(Level& level);

// Fills the defaults of present parameters (a back-buffer count of 1; windowed: the desktop's size and format)
// and checks them against the adapter: a full-screen size and format must be one of its modes.
bool complete_parameters(const testing::AdapterConfig& adapter, const testing::DeviceTypeConfig& type,
                         D3DPRESENT_PARAMETERS& parameters);

class NullDirect3D final : public Counted<IDirect3D9> {
public:
    explicit NullDirect3D(testing::Config config);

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

    // The device type's record, or null for an unknown adapter or type.
    const testing::DeviceTypeConfig* device_type(UINT adapter, D3DDEVTYPE type) const;
    const testing::AdapterConfig* adapter(UINT adapter) const;

private:
    testing::Config config_;
};

} // namespace platform::d3d::null
