// The device front end: loss and reset, queries, resource creation, copies between surfaces, targets and
// Clear. States, scenes, streams and draws are in device_front_states.cpp.
#include "platform/d3d/device_front.h"

#include <algorithm>

namespace platform::d3d {

namespace {

// The right and bottom edges are the sizes themselves, one past the last pixel: 640 x 480 gives
// {0, 0, 640, 480}. This is the rectangle used where a caller passes none and for the scissor of a
// newly bound target.
RECT whole(UINT width, UINT height) { return {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}; }

// The levels a full chain of a width x height texture has, down to 1 x 1.
UINT chain_length(UINT width, UINT height)
{
    UINT chain = 1;
    // Both sides halve with rounding down and stop at 1, so the longer side decides the count. For
    // 8 x 2 the sizes run 8 x 2, 4 x 1, 2 x 1, 1 x 1 and the result is 4.
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++chain;
    return chain;
}

// A mask with one bit for each of the first count levels, so 3 gives binary 111. Shifting a 64-bit
// value by 64 is undefined in C++, which is why counts from 64 up take the all-ones branch.
std::uint64_t first_levels(UINT count) { return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1; }

// CreateDepthStencilSurface has no lockable argument, so the format alone decides whether the
// surface can be locked.
bool lockable_depth(D3DFORMAT format) { return format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE; }

} // namespace

// The lock is kept by reference and has to outlive the device. All bindings start null and the
// target size at zero, until bind_target gives the device its first target.
DeviceFront::DeviceFront(DeviceLock& lock, DWORD behavior)
    : behavior_(behavior), software_vp_((behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE), lock_(lock)
{
}

// Only the bound objects go: the viewport, the states and the kept target size stay as they were.
// The template arguments are spelled out because a type cannot be deduced from nullptr.
void DeviceFront::release_bindings()
{
    replace<IDirect3DSurface9>(render_target_, nullptr);
    replace<IDirect3DSurface9>(depth_stencil_, nullptr);
    for (auto& texture : textures_)
        replace<IDirect3DBaseTexture9>(texture, nullptr);
    for (Stream& stream : streams_) {
        replace<IDirect3DVertexBuffer9>(stream.buffer, nullptr);
        // Clears the offset and stride as well. It has to follow replace, since overwriting the
        // struct first would lose the buffer pointer before replace could deal with it.
        stream = Stream{};
    }
    replace<IDirect3DVertexShader9>(vertex_shader_, nullptr);
    replace<IDirect3DPixelShader9>(pixel_shader_, nullptr);
}

// The surface must be one the backend's view answers for, because the result of view is not looked
// at here; SetRenderTarget makes that check before it calls.
void DeviceFront::bind_target(IDirect3DSurface9* surface)
{
    SurfaceView target;
    view(surface, target);
    replace(render_target_, surface);
    // The size is copied out of the view so that it stays at hand without asking the backend
    // again. It must change together with render_target_.
    target_width_ = target.width;
    target_height_ = target.height;
    // A viewport or scissor rectangle set for the former target does not survive. For a 640 x 480
    // surface both become 0, 0 to 640, 480, with the depth range 0 to 1.
    viewport_ = {0, 0, target.width, target.height, 0.0f, 1.0f};
    states_.scissor = whole(target.width, target.height);
}

// ---- loss and reset ---------------------------------------------------------------------------------------------

HRESULT DeviceFront::TestCooperativeLevel()
{
    // Held until the method returns, so the arrived hook, the checks and the backend's work form
    // one step for other threads using the same lock. The interface calls below begin the same
    // way.
    Guard guard(lock_);
    if (const HRESULT hr = arrived("TestCooperativeLevel", {}); FAILED(hr))
        return hr;
    // The backend gives the answer; lost_ is not consulted here.
    return cooperative_level();
}

HRESULT DeviceFront::Present(const RECT* source, const RECT* dest, HWND dest_window, const void* dirty_region)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("Present", {source, dest, static_cast<const void*>(dest_window), dirty_region});
        FAILED(hr))
        return hr;
    // The front end makes no checks of its own for Present: null rectangles and a null window go
    // to the backend as they came.
    return present(source, dest, dest_window, dirty_region);
}

HRESULT DeviceFront::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("Reset", {static_cast<const void*>(parameters)}); FAILED(hr))
        return hr;
    // This refusal comes before lost_ is touched, so a null pointer or a Reset that is not allowed
    // now leaves the loss flag as it was, unlike the refusal below.
    if (!parameters || !may_reset())
        return D3DERR_INVALIDCALL;
    // The work is done on a copy, so the caller's struct keeps its values unless the whole Reset
    // succeeds.
    D3DPRESENT_PARAMETERS completed = *parameters;
    // Default pool resources still held end the test at once, and complete is then not run.
    if (holds_default_pool() || !complete(completed)) {
        // A refused Reset leaves the device lost until a Reset succeeds.
        lost_ = true;
        return D3DERR_INVALIDCALL;
    }
    const HRESULT hr = restart(completed);
    // The caller gets back the completed parameters, which may differ from those passed in.
    if (SUCCEEDED(hr)) {
        *parameters = completed;
        lost_ = false;
    }
    return hr;
}

// ---- queries ----------------------------------------------------------------------------------------------------

HRESULT DeviceFront::GetDirect3D(IDirect3D9** out)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetDirect3D", {}); FAILED(hr))
        return hr;
    if (!out)
        return D3DERR_INVALIDCALL;
    IDirect3D9* made_on = direct3d();
    // The caller receives a reference of its own and has to Release it, by the usual COM rule.
    made_on->AddRef();
    *out = made_on;
    return D3D_OK;
}

HRESULT DeviceFront::GetDeviceCaps(D3DCAPS9* caps)
{
    Guard guard(lock_);
    // The prefix sets this call apart from the method of the same name on IDirect3D9.
    if (const HRESULT hr = arrived("Device::GetDeviceCaps", {}); FAILED(hr))
        return hr;
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = device_caps();
    return D3D_OK;
}

HRESULT DeviceFront::GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetDisplayMode", {swap_chain}); FAILED(hr))
        return hr;
    if (!mode || swap_chain != 0)
        return D3DERR_INVALIDCALL;
    const D3DDISPLAYMODE& desktop = desktop_mode();
    // A window shares the desktop's mode, while full screen reports the back buffer's. A refresh
    // rate of 0 stands for the default, so 800 x 600 with rate 0 on a 60 Hz desktop is reported as
    // 60 Hz.
    if (parameters_.Windowed)
        *mode = desktop;
    else
        *mode = {parameters_.BackBufferWidth, parameters_.BackBufferHeight,
                 parameters_.FullScreen_RefreshRateInHz ? parameters_.FullScreen_RefreshRateInHz : desktop.RefreshRate,
                 parameters_.BackBufferFormat};
    return D3D_OK;
}

HRESULT DeviceFront::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetBackBuffer", {swap_chain, index, type}); FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The out pointer is already null here, so a refused call never leaves a stale surface behind.
    // With a BackBufferCount of 2, indices 0 and 1 pass and 2 is refused.
    if (swap_chain != 0 || index >= parameters_.BackBufferCount)
        return D3DERR_INVALIDCALL;
    // The index has only been range checked and does not select anything: back_buffer takes no
    // argument. The type is passed to the arrived hook and not used otherwise.
    IDirect3DSurface9* back = back_buffer();
    back->AddRef();
    *surface = back;
    return D3D_OK;
}

// ---- resources --------------------------------------------------------------------------------------------------

HRESULT DeviceFront::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DTexture9** texture, HANDLE* shared)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("CreateTexture", {width, height, levels, usage, format, pool}); FAILED(hr))
        return hr;
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const D3DCAPS9& caps = device_caps();
    // Targets live in video memory only; a dynamic texture is never managed.
    const bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
    // Zero sizes are refused before chain_length is asked. A 256 x 64 texture has a chain of 9, so
    // 10 levels are refused, while 0 levels, Direct3D's request for the full chain, passes and
    // reaches make_texture as 0. Sharing handles are not supported.
    if (shared || width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
        levels > chain_length(width, height) || (target && pool != D3DPOOL_DEFAULT) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) || !supports(D3DRTYPE_TEXTURE, usage, format, pool))
        return D3DERR_INVALIDCALL;
    *texture = make_texture(width, height, levels, usage, format, pool);
    // A backend that cannot make the texture answers null, which the caller sees as an invalid
    // call with a null out pointer.
    return *texture ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT DeviceFront::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer9** buffer, HANDLE* shared)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("CreateVertexBuffer", {length, usage, fvf, pool}); FAILED(hr))
        return hr;
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // The same rule for dynamic and managed as in CreateTexture, but supports is not asked, since
    // a vertex buffer has no pixel format. The fvf goes to the backend unchecked.
    if (shared || length == 0 || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    *buffer = make_vertex_buffer(length, usage, fvf, pool);
    return *buffer ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT DeviceFront::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                        DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("CreateRenderTarget", {width, height, format, multisample, quality, lockable});
        FAILED(hr))
        return hr;
    // The quality goes no further than the arrived hook. Any nonzero BOOL counts as lockable.
    return create_target(width, height, format, D3DUSAGE_RENDERTARGET, multisample, lockable != 0, surface, shared);
}

HRESULT DeviceFront::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL discard,
                                               IDirect3DSurface9** surface, HANDLE* shared)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("CreateDepthStencilSurface", {width, height, format, multisample, quality, discard});
        FAILED(hr))
        return hr;
    // As with render targets, quality is only reported to the arrived hook, and so is discard.
    return create_target(width, height, format, D3DUSAGE_DEPTHSTENCIL, multisample, lockable_depth(format), surface,
                         shared);
}

// Takes no lock itself and relies on the Guard its two callers hold. The usage serves both for the
// supports question and for the surface made, and the pool is fixed to the default one.
HRESULT DeviceFront::create_target(UINT width, UINT height, D3DFORMAT format, DWORD usage,
                                   D3DMULTISAMPLE_TYPE multisample, bool lockable, IDirect3DSurface9** surface,
                                   HANDLE* shared)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Multisampling only of a type the adapter offers for the format, as CheckDeviceMultiSampleType answers.
    if (shared || width == 0 || height == 0 || !supports(D3DRTYPE_SURFACE, usage, format, D3DPOOL_DEFAULT) ||
        (multisample != D3DMULTISAMPLE_NONE && !supports_multisample(format, multisample)))
        return D3DERR_INVALIDCALL;
    *surface = make_surface(width, height, format, usage, D3DPOOL_DEFAULT, lockable);
    return *surface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT DeviceFront::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                 IDirect3DSurface9** surface, HANDLE* shared)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("CreateOffscreenPlainSurface", {width, height, format, pool}); FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Usage 0 asks for neither a target nor a depth buffer, and the surface is made lockable
    // whatever the pool. One in system memory can serve as the source of UpdateSurface or the
    // destination of GetRenderTargetData.
    if (shared || width == 0 || height == 0 || pool == D3DPOOL_MANAGED || !supports(D3DRTYPE_SURFACE, 0, format, pool))
        return D3DERR_INVALIDCALL;
    *surface = make_surface(width, height, format, 0, pool, true);
    return *surface ? D3D_OK : D3DERR_INVALIDCALL;
}

// ---- copies between surfaces ------------------------------------------------------------------------------------

HRESULT DeviceFront::UpdateSurface(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                                   const POINT* dest_point)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("UpdateSurface", {source, source_rect, dest, dest_point}); FAILED(hr))
        return hr;
    SurfaceView s, d;
    // Direct3D 9 copies from system memory into the default pool only, within one format.
    if (!view(source, s) || !view(dest, d) || s.pool != D3DPOOL_SYSTEMMEM || d.pool != D3DPOOL_DEFAULT ||
        s.format != d.format || s.locked || d.locked)
        return D3DERR_INVALIDCALL;
    const RECT r = source_rect ? *source_rect : whole(s.width, s.height);
    const POINT at = dest_point ? *dest_point : POINT{0, 0};
    // Checked before the destination is worked out, because the size of this rectangle is used for
    // it.
    if (!inside(r, s.width, s.height))
        return D3DERR_INVALIDCALL;
    // The copy does not scale, so the destination takes the source's size. A source of {8, 8, 24,
    // 40} placed at 100, 50 covers {100, 50, 116, 82}.
    const RECT target{at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)};
    if (!inside(target, d.width, d.height))
        return D3DERR_INVALIDCALL;
    // The corner is enough for the backend, as the size is that of the source rectangle.
    return update_surface(source, r, dest, at);
}

HRESULT DeviceFront::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("UpdateTexture", {source, dest}); FAILED(hr))
        return hr;
    // With equal top sizes, level n is the same size in both textures, so the source may have more
    // levels than the destination but not fewer. Only locks on the levels copied count: for 4
    // destination levels the mask is 15, and a lock on source level 5 does not stop the copy.
    TextureView s, d;
    // Every level of the destination comes from the source's level of the same size.
    if (!view(source, s) || !view(dest, d) || s.pool != D3DPOOL_SYSTEMMEM || d.pool != D3DPOOL_DEFAULT ||
        s.levels < d.levels || s.width != d.width || s.height != d.height || s.format != d.format ||
        ((s.locked_levels | d.locked_levels) & first_levels(d.levels)) != 0)
        return D3DERR_INVALIDCALL;
    return update_texture(source, dest);
}

HRESULT DeviceFront::GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* dest)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetRenderTargetData", {render_target, dest}); FAILED(hr))
        return hr;
    // The call takes no rectangles and copies the whole target, so both sizes must match exactly.
    // The destination is in system memory, where the program can lock it and read the pixels.
    SurfaceView s, d;
    if (!view(render_target, s) || !view(dest, d) || !(s.usage & D3DUSAGE_RENDERTARGET) ||
        d.pool != D3DPOOL_SYSTEMMEM || s.width != d.width || s.height != d.height || s.locked || d.locked)
        return D3DERR_INVALIDCALL;
    return read_target(render_target, dest);
}

HRESULT DeviceFront::StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                                 const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("StretchRect", {source, source_rect, dest, dest_rect, filter}); FAILED(hr))
        return hr;
    SurfaceView s, d;
    // Both in video memory; a level of a texture is drawn into only when the texture is a render target.
    if (!view(source, s) || !view(dest, d) || source == dest || s.pool != D3DPOOL_DEFAULT ||
        d.pool != D3DPOOL_DEFAULT || (d.in_texture && !(d.usage & D3DUSAGE_RENDERTARGET)) || s.locked || d.locked)
        return D3DERR_INVALIDCALL;
    const RECT from = source_rect ? *source_rect : whole(s.width, s.height);
    const RECT to = dest_rect ? *dest_rect : whole(d.width, d.height);
    // Each rectangle is held only to its own surface. Their sizes may differ, unlike in
    // UpdateSurface, and the backend scales with the filter, which is passed on unchecked.
    if (!inside(from, s.width, s.height) || !inside(to, d.width, d.height))
        return D3DERR_INVALIDCALL;
    return stretch(source, from, dest, to, filter);
}

// ---- targets and Clear ------------------------------------------------------------------------------------------

HRESULT DeviceFront::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetRenderTarget", {index, surface}); FAILED(hr))
        return hr;
    // One target is kept: index 0, which cannot be unset.
    SurfaceView s;
    if (index >= device_caps().NumSimultaneousRTs || index != 0 || !view(surface, s) ||
        !(s.usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    // Called while render_target_ still names the former target, so the backend can finish with it
    // before the binding changes. It runs only after the checks, so a refused call disturbs
    // nothing.
    target_changing();
    // The viewport and scissor are reset even when the same surface is set again, so a caller sets
    // its own after the target and not before.
    bind_target(surface);
    return D3D_OK;
}

HRESULT DeviceFront::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetRenderTarget", {index}); FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // An index other than 0 is answered as not found rather than invalid, with the out pointer
    // already null.
    if (index != 0)
        return D3DERR_NOTFOUND;
    // Relies on a target having been bound already, as there is no null check.
    render_target_->AddRef();
    *surface = render_target_;
    return D3D_OK;
}

HRESULT DeviceFront::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("SetDepthStencilSurface", {surface}); FAILED(hr))
        return hr;
    SurfaceView s;
    // A null surface is allowed and skips the view; it takes the depth buffer away.
    if (surface && (!view(surface, s) || !(s.usage & D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    // After a null surface, GetDepthStencilSurface answers not found, and a Clear that asks for
    // depth or stencil is refused.
    replace(depth_stencil_, surface);
    return D3D_OK;
}

HRESULT DeviceFront::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("GetDepthStencilSurface", {}); FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = depth_stencil_;
    // The out pointer has been set to null by now, so a caller that looks only at the pointer also
    // sees that there is no depth buffer.
    if (!depth_stencil_)
        return D3DERR_NOTFOUND;
    depth_stencil_->AddRef();
    return D3D_OK;
}

HRESULT DeviceFront::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    Guard guard(lock_);
    if (const HRESULT hr = arrived("Clear", {count, CallArg::rect_list(count, rects), flags, color, z, stencil});
        FAILED(hr))
        return hr;
    // Depth and stencil are cleared only where there is a depth buffer; a Clear of nothing is refused.
    const bool depth = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
    // The call is refused as a whole: asking for target and depth together without a depth buffer
    // does not clear the target either.
    if ((count > 0 && !rects) || (depth && !depth_stencil_) ||
        (flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0)
        return D3DERR_INVALIDCALL;
    // Clear reaches only the viewport and, with the scissor test on, the scissor rectangle.
    RECT area{static_cast<LONG>(viewport_.X), static_cast<LONG>(viewport_.Y),
              static_cast<LONG>(viewport_.X + viewport_.Width), static_cast<LONG>(viewport_.Y + viewport_.Height)};
    // For a viewport of 0, 0 to 640, 480 and a scissor of 100, 50 to 300, 700, the area becomes
    // 100, 50 to 300, 480.
    if (states_.render[D3DRS_SCISSORTESTENABLE]) {
        area.left = std::max(area.left, states_.scissor.left);
        area.top = std::max(area.top, states_.scissor.top);
        area.right = std::min(area.right, states_.scissor.right);
        area.bottom = std::min(area.bottom, states_.scissor.bottom);
    }
    std::vector<RECT> areas;
    // No rectangles means the whole area, as one entry.
    if (count == 0)
        areas.push_back(area);
    // Each rectangle is cut to the area and keeps its place in the list, even when nothing of it
    // is left. With an area from 100 to 300 across, one from 0 to 50 becomes left 100 and right
    // 50, so clear can be handed entries whose edges are crossed, which cover nothing.
    for (DWORD i = 0; i < count; ++i)
        areas.push_back({std::max<LONG>(rects[i].x1, area.left), std::max<LONG>(rects[i].y1, area.top),
                         std::min<LONG>(rects[i].x2, area.right), std::min<LONG>(rects[i].y2, area.bottom)});
    return clear(areas, flags, color, z, stencil);
}

} // namespace platform::d3d
