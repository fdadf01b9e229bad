// The OpenGL backend's Direct3D object: one adapter (SDL's display 0, HAL only), its modes and capabilities,
// the formats it takes, and device creation on the focus window's SDL window.
#include <algorithm>
#include <cstring>

#include "platform/d3d/gl/gl_device.h"
#include "platform/window/display.h"

namespace platform::d3d::gl {

namespace {

// A refresh of 0 is a wildcard: 1920x1080 at 0 matches an entry at 60 or at 144, while 1920x1080
// at 75 matches neither. Format is not compared because each entry comes from mode_of, which sets
// X8R8G8B8.
bool listed(const std::vector<D3DDISPLAYMODE>& modes, UINT w, UINT h, UINT refresh)
{
    return std::any_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& m) {
        return m.Width == w && m.Height == h && (refresh == 0 || m.RefreshRate == refresh);
    });
}

// SDL's offscreen driver reports a display without a size; it is given one a window of the game fits in.
D3DDISPLAYMODE mode_of(const SDL_DisplayMode& m)
{
    // A negative refresh rate is clamped before the cast; otherwise -1 would become 4294967295.
    D3DDISPLAYMODE d{static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(std::max(m.refresh_rate, 0)),
                     D3DFMT_X8R8G8B8};
    // One missing dimension replaces both, so 1920x0 becomes 1024x768 rather than an odd mixture.
    // The refresh rate is kept.
    if (d.Width == 0 || d.Height == 0) {
        d.Width = 1024;
        d.Height = 768;
    }
    return d;
}

} // namespace

// A constructor cannot return an HRESULT, so failure shows as ready_ not being set: each early
// return skips the last line, and the public methods test that flag. The reason is handed to
// testing_set_error.
GlDirect3D::GlDirect3D()
{
    const Probe& p = probe();
    if (!p.ok) {
        testing_set_error(p.error);
        return;
    }
    std::string error;
    video_ = acquire_video(&error);
    if (!video_) {
        testing_set_error(error);
        return;
    }
    SDL_DisplayMode desktop{};
    // On failure the mode is zeroed again, so mode_of turns it into 1024x768 with refresh 0.
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        desktop = SDL_DisplayMode{};
    desktop_ = mode_of(desktop);
    // SDL reports an error as a negative count; the loop then does not run, and the desktop mode
    // added below becomes the only entry.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(0, i, &m) != 0)
            continue;
        const D3DDISPLAYMODE d = mode_of(m);
        // SDL lists a size once per pixel format; Direct3D's list is of X8R8G8B8 only.
        const bool seen = std::any_of(modes_.begin(), modes_.end(), [&](const D3DDISPLAYMODE& m) {
            // Refresh rate is part of the identity: 1920x1080 at 60 in two pixel formats gives one
            // entry, but the same size at 144 gives another.
            return m.Width == d.Width && m.Height == d.Height && m.RefreshRate == d.RefreshRate;
        });
        if (!seen)
            modes_.push_back(d);
    }
    // The desktop size counts as present at any refresh rate. This step also means modes_ is never
    // empty once construction succeeds.
    if (!listed(modes_, desktop_.Width, desktop_.Height, 0))
        modes_.push_back(desktop_);

    D3DCAPS9& c = caps_;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.AdapterOrdinal = 0;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    // The pure device bit is left out, in line with CreateDevice, which refuses
    // D3DCREATE_PUREDEVICE.
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                D3DDEVCAPS_TEXTUREVIDEOMEMORY;
    // Any size and shape: GL 3.3 takes textures of every size up to its maximum.
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    // The size limits come from the probed GL implementation, not from a constant, so they vary
    // with the machine.
    c.MaxTextureWidth = static_cast<DWORD>(p.max_texture_size);
    c.MaxTextureHeight = static_cast<DWORD>(p.max_texture_size);
    c.MaxTextureAspectRatio = 0;
    c.MaxTextureRepeat = 8192;
    c.MaxAnisotropy = 1;
    c.MaxVertexW = 1e10f;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.MaxPointSize = 1.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 255;
    // Shader version 0.0 tells a program that there are no programmable shaders, so it should keep
    // to the fixed-function pipeline.
    c.VertexShaderVersion = D3DVS_VERSION(0, 0);
    c.PixelShaderVersion = D3DPS_VERSION(0, 0);
    c.MasterAdapterOrdinal = 0;
    c.NumberOfAdaptersInGroup = 1;
    c.NumSimultaneousRTs = 1;
    ready_ = true;
}

// The video subsystem is released only if the constructor acquired it; after a failed probe or a
// failed acquire there is nothing to give back.
GlDirect3D::~GlDirect3D()
{
    if (video_)
        release_video();
}

UINT GlDirect3D::GetAdapterCount()
{
    Guard guard(lock());
    // A failed construction looks to the caller like a machine without adapters.
    return ready_ ? 1 : 0;
}

HRESULT GlDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    Guard guard(lock());
    if (!ready_ || adapter != 0 || !identifier)
        return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER9{};
    std::strcpy(identifier->Driver, "opengl");
    std::strcpy(identifier->Description, "OpenGL 3.3 core");
    std::strcpy(identifier->DeviceName, "\\\\.\\DISPLAY1");
    return D3D_OK;
}

// Valid indices for EnumAdapterModes run from 0 to this count minus one. Any format other than
// X8R8G8B8 has no modes, and enumerating it fails.
UINT GlDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    Guard guard(lock());
    return ready_ && adapter == 0 && format == D3DFMT_X8R8G8B8 ? static_cast<UINT>(modes_.size()) : 0;
}

HRESULT GlDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* display_mode)
{
    Guard guard(lock());
    if (!ready_ || adapter != 0 || format != D3DFMT_X8R8G8B8 || mode >= modes_.size() || !display_mode)
        return D3DERR_INVALIDCALL;
    *display_mode = modes_[mode];
    return D3D_OK;
}

// This is the mode read during construction; SDL is not asked again, so a later desktop change
// does not show here.
HRESULT GlDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* display_mode)
{
    Guard guard(lock());
    if (!ready_ || adapter != 0 || !display_mode)
        return D3DERR_INVALIDCALL;
    *display_mode = desktop_;
    return D3D_OK;
}

HRESULT GlDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                    D3DFORMAT back_buffer_format, BOOL windowed)
{
    Guard guard(lock());
    if (!ready_ || adapter != 0)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // In a window, an unknown back buffer format means the adapter's own. Full screen has no such
    // default, so the unknown format is tested as it stands.
    if (windowed && back_buffer_format == D3DFMT_UNKNOWN)
        back_buffer_format = adapter_format;
    return adapter_format == D3DFMT_X8R8G8B8 && target_format(back_buffer_format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GlDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                      D3DRESOURCETYPE resource_type, D3DFORMAT check_format)
{
    Guard guard(lock());
    if (!ready_ || adapter != 0)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || (usage & D3DUSAGE_DEPTHSTENCIL) ||
        (resource_type != D3DRTYPE_TEXTURE && resource_type != D3DRTYPE_SURFACE))
        return D3DERR_NOTAVAILABLE;
    // Render targets are tested against target_format and everything else against texture_format,
    // so a format may be fit for one use and not the other.
    if (usage & D3DUSAGE_RENDERTARGET)
        return target_format(check_format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return texture_format(check_format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GlDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface_format, BOOL,
                                               D3DMULTISAMPLE_TYPE multisample, DWORD* quality_levels)
{
    Guard guard(lock());
    if (!ready_ || adapter != 0)
        return D3DERR_INVALIDCALL;
    // The count is cleared before the support test, so an unsupported request reports 0 levels and
    // a supported one 1. The pointer may be null.
    if (quality_levels)
        *quality_levels = 0;
    if (type != D3DDEVTYPE_HAL || multisample != D3DMULTISAMPLE_NONE || !texture_format(surface_format))
        return D3DERR_NOTAVAILABLE;
    if (quality_levels)
        *quality_levels = 1;
    return D3D_OK;
}

HRESULT GlDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT)
{
    Guard guard(lock());
    // There is no depth buffer.
    return ready_ && adapter == 0 ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

HRESULT GlDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    Guard guard(lock());
    if (!ready_ || adapter != 0 || !caps)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    *caps = caps_;
    return D3D_OK;
}

// Resolves defaults in place and then validates. The parameters may be partly filled in when it
// fails, which is why CreateDevice passes a copy.
HRESULT GlDirect3D::complete(HWND hwnd, D3DPRESENT_PARAMETERS& p) const
{
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    // Zero has already become 1, so counts from 0 to 3 are accepted and 4 is refused.
    if (p.BackBufferCount > 3 || p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY ||
        p.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil)
        return D3DERR_NOTAVAILABLE;
    if (p.Windowed) {
        RECT client{};
        // An empty client area, such as 800x0, is ignored as a whole, and missing sizes then come
        // from the desktop.
        if (hwnd && GetClientRect(hwnd, &client) && client.right > 0 && client.bottom > 0) {
            // Each dimension is filled separately: a request of 640x0 over an 800x600 client area
            // becomes 640x600.
            if (p.BackBufferWidth == 0)
                p.BackBufferWidth = static_cast<UINT>(client.right);
            if (p.BackBufferHeight == 0)
                p.BackBufferHeight = static_cast<UINT>(client.bottom);
        }
        if (p.BackBufferWidth == 0)
            p.BackBufferWidth = desktop_.Width;
        if (p.BackBufferHeight == 0)
            p.BackBufferHeight = desktop_.Height;
        if (p.BackBufferFormat == D3DFMT_UNKNOWN)
            p.BackBufferFormat = D3DFMT_X8R8G8B8;
        // A refresh rate may be requested only in full screen, where it is matched against the
        // mode list.
        if (p.FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
    } else if (!listed(modes_, p.BackBufferWidth, p.BackBufferHeight, p.FullScreen_RefreshRateInHz)) {
        return D3DERR_INVALIDCALL;
    }
    // A windowed unknown format has become X8R8G8B8 by now; a full-screen one arrives here as the
    // caller gave it.
    if (!target_format(p.BackBufferFormat))
        return D3DERR_INVALIDCALL;

    return D3D_OK;
}

HRESULT GlDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behavior_flags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    Guard guard(lock());
    // The output is nulled straight after this check, so every later failure leaves the caller
    // with a null device.
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!ready_ || adapter != 0 || !parameters)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    const DWORD processing = behavior_flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                               D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one processing bit must be set: none gives 0 and software with hardware gives a
    // combined value, and neither equals a single flag.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if (behavior_flags & D3DCREATE_PUREDEVICE)
        return D3DERR_INVALIDCALL;

    // Work is done on a copy, and the caller's structure receives the resolved sizes, format and
    // count only on success.
    D3DPRESENT_PARAMETERS p = *parameters;
    const HWND hwnd = p.hDeviceWindow ? p.hDeviceWindow : focus_window;
    if (const HRESULT hr = complete(hwnd, p); FAILED(hr))
        return hr;
    auto* native = hwnd ? static_cast<SDL_Window*>(platform::windows::native_window(hwnd)) : nullptr;
    // This must follow complete(), which has checked the size against the mode list. Without a
    // native window the step is skipped, and the context is created with a null window.
    if (native && !p.Windowed)
        platform::windows::set_fullscreen(hwnd, true, static_cast<int>(p.BackBufferWidth),
                                          static_cast<int>(p.BackBufferHeight));
    std::string error;
    std::unique_ptr<Context> context =
        Context::create(native, static_cast<int>(p.BackBufferWidth), static_cast<int>(p.BackBufferHeight), &error);
    if (!context) {
        testing_set_error(error);
        return D3DERR_NOTAVAILABLE;
    }
    // The context's ownership moves into the device, so from here on cleaning up goes through the
    // device.
    auto* made = new GlDevice(this, hwnd, behavior_flags, std::move(context));
    if (!made->start(p)) {
        // The device is reference counted, so a failed start is undone with Release and not with
        // delete.
        made->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *parameters = p;
    *device = made;
    return D3D_OK;
}

} // namespace platform::d3d::gl
