#pragma once
// The Direct3D 9 implementations behind Direct3DCreate9, what each one's device writes behind the common front
// end, and the one chooser that picks among them.
//
// Two backends: `null`, which records every call and keeps CPU copies of textures, surfaces and vertex buffers
// without drawing (tests and headless runs; configured through null/null_testing.h), and `gl`, which draws with
// OpenGL 3.3 core through SDL (gl/gl_testing.h). The environment variable BRACKENFOLD_D3D ("null" or "gl")
// overrides the choice; without it a desktop gets gl and a headless run (platform::headless()) gets null.
//
// Every device is a DeviceFront (device_front.h): it makes the checks of the device interface, keeps the states,
// bindings, scene and loss flag, and calls the DeviceBackend hooks below only with arguments it accepted. So the
// backends refuse a call only for what is their own: a copy they cannot make, a GL context on another thread.
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace platform::d3d {

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // A new Direct3D object with one reference; null when the backend has no adapter layer to offer.
    virtual IDirect3D9* create_direct3d() = 0;
};

enum class BackendKind { null, gl };

// The choice for an override value (null or unrecognised: no override) and whether the run is headless.
BackendKind choose_backend(const char* override_value, bool headless);
// The choice for this process now: BRACKENFOLD_D3D and platform::headless(), read on every call.
BackendKind chosen_backend();

// Tells once a run, on the log and on standard error, that the recording device was chosen on a desktop, where
// nothing will be drawn (Direct3DCreate9 calls it).
void tell_recording_device_on_desktop();

// The backend that serves the current choice.
Backend& backend();
Backend& null_backend();
Backend& gl_backend();

// ---- devices ----------------------------------------------------------------------------------------------------

// One argument of a device call as it arrived, for a backend that records calls: numbers keep their sign,
// pointers of the API's structures keep their type, objects are IUnknown, and a Clear's rectangles are one list.
struct CallArg {
    enum class Kind { signed_number, unsigned_number, real, pointer, object, rect, d3d_rect, point, viewport, rects };

    template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) CallArg(T value)
    {
        using Number =
            typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
        if constexpr (std::is_signed_v<Number>) {
            kind = Kind::signed_number;
            signed_number = static_cast<long long>(value);
        } else {
            kind = Kind::unsigned_number;
            unsigned_number = static_cast<unsigned long long>(value);
        }
    }
    CallArg(double value) : kind(Kind::real), real(value) {}
    CallArg(const void* value) : kind(Kind::pointer), pointer(value) {}
    template <class T>
    requires std::is_base_of_v<IUnknown, T> CallArg(T* value)
        : kind(Kind::object), object(static_cast<IUnknown*>(value))
    {
    }
    CallArg(const RECT* value) : kind(Kind::rect), pointer(value) {}
    CallArg(const D3DRECT* value) : kind(Kind::d3d_rect), pointer(value) {}
    CallArg(const POINT* value) : kind(Kind::point), pointer(value) {}
    CallArg(const D3DVIEWPORT9* value) : kind(Kind::viewport), pointer(value) {}
    static CallArg rect_list(DWORD count, const D3DRECT* rects)
    {
        CallArg arg(static_cast<const D3DRECT*>(rects));
        arg.kind = Kind::rects;
        arg.count = count;
        return arg;
    }

    Kind kind;
    union {
        long long signed_number;
        unsigned long long unsigned_number;
        double real;
        const void* pointer; // the structure, by kind
        IUnknown* object;
    };
    DWORD count = 0; // rects: how many
};
using CallArgs = std::initializer_list<CallArg>;

// What the front end asks a backend about one of its objects. A view answers false for an object of another
// backend (or none), which the front end refuses.
struct SurfaceView {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    bool locked = false;
    bool in_texture = false; // a level of a texture
};
struct TextureView {
    UINT levels = 0;
    UINT width = 0; // of the first level
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    std::uint64_t locked_levels = 0; // bit n: level n is locked
};
struct BufferView {
    const std::uint8_t* bytes = nullptr;
    UINT length = 0;
};

// What a device backend writes. Every hook runs under the backend's lock, after the front end's checks.
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;

    // A call as it arrives, before any check; a failure answers the call in its place. The method names are
    // those of the interface, but for the device's "Device::GetDeviceCaps" (the Direct3D object has one too).
    virtual HRESULT arrived(const char* /*method*/, CallArgs /*args*/) { return D3D_OK; }
    // False for a backend whose arrived hook neither records nor refuses a draw (DrawPrimitive, DrawPrimitiveUP):
    // the front end then leaves the hook out of those two calls, a thousand times a frame.
    virtual bool draws_arrive() const { return true; }

    // What the device was made on and its swap chain's one back buffer.
    virtual IDirect3D9* direct3d() = 0;
    virtual const D3DCAPS9& device_caps() const = 0;
    virtual const D3DDISPLAYMODE& desktop_mode() const = 0;
    virtual IDirect3DSurface9* back_buffer() = 0;

    // Loss and reset. The front end refuses a Reset without parameters, from a thread that may not reset, or
    // while a default-pool resource made on the device lives or the parameters do not complete (the device is
    // lost then until a Reset succeeds); restart is given the completed parameters, which the caller gets back
    // when it succeeds.
    virtual HRESULT cooperative_level() = 0;
    virtual HRESULT present(const RECT* source, const RECT* dest, HWND window, const void* dirty_region) = 0;
    virtual bool may_reset() const { return true; }
    virtual bool holds_default_pool() const = 0;
    virtual bool complete(D3DPRESENT_PARAMETERS& parameters) const = 0;
    virtual HRESULT restart(const D3DPRESENT_PARAMETERS& parameters) = 0;

    // Resources, as CheckDeviceFormat would answer: a texture (D3DRTYPE_TEXTURE) or a surface (D3DRTYPE_SURFACE:
    // a render target, a depth buffer or, with usage 0, a plain surface) of the usage, format and pool.
    virtual bool supports(D3DRESOURCETYPE type, DWORD usage, D3DFORMAT format, D3DPOOL pool) const = 0;
    virtual bool supports_multisample(D3DFORMAT format, D3DMULTISAMPLE_TYPE type) const = 0;
    // New objects with one reference, or null when the backend cannot make them.
    virtual IDirect3DTexture9* make_texture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool) = 0;
    virtual IDirect3DSurface9* make_surface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                            bool lockable) = 0;
    virtual IDirect3DVertexBuffer9* make_vertex_buffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) = 0;
    virtual bool view(IDirect3DSurface9* surface, SurfaceView& out) = 0;
    virtual bool view(IDirect3DBaseTexture9* texture, TextureView& out) = 0;
    virtual bool view(IDirect3DVertexBuffer9* buffer, BufferView& out) = 0;

    // Copies between the backend's own objects, which the front end checked: pools, sizes, formats (but for
    // read_target, whose formats a backend may convert), rectangles inside both sides and no lock on either.
    virtual HRESULT update_surface(IDirect3DSurface9* source, const RECT& rect, IDirect3DSurface9* dest, POINT at) = 0;
    virtual HRESULT update_texture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) = 0;
    virtual HRESULT read_target(IDirect3DSurface9* target, IDirect3DSurface9* dest) = 0;
    virtual HRESULT stretch(IDirect3DSurface9* source, const RECT& from, IDirect3DSurface9* dest, const RECT& to,
                            D3DTEXTUREFILTERTYPE filter) = 0;

    // Drawing. target_changing comes before the render target changes, scene_begun after a BeginScene,
    // texture_bound after a SetTexture was accepted and before the texture is bound.
    virtual void target_changing() {}
    virtual void scene_begun() {}
    virtual void texture_bound(IDirect3DBaseTexture9*) {}
    // The areas are the rectangles (or the whole target) cut to the viewport and, with the scissor test on, the
    // scissor rectangle; some may be empty.
    virtual HRESULT clear(const std::vector<RECT>& areas, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) = 0;
    // count primitives of a known type whose vertices (stride bytes each) are all there.
    virtual HRESULT draw(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride) = 0;
    // A DrawRectangleUP in a scene, for a backend whose arrived hook leaves draws out: true when the backend
    // drew it as draw would have drawn its strip; false sends the strip to draw.
    virtual bool draw_rectangle(const D3DTLRECT& /*rect*/) { return false; }
};

} // namespace platform::d3d
