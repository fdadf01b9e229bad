// The recording device: life cycle, loss and reset, resource creation and the copies between CPU surfaces.
// States and draws are in null_device_states.cpp.
#include <algorithm>
#include <cstring>

#include "platform/d3d/null/null_device.h"
#include "platform/d3d9/d3d9defaults.h"

namespace platform::d3d::null {

namespace {

NullSurface* surface_of(IDirect3DSurface9* surface) { return dynamic_cast<NullSurface*>(surface); }

RECT whole(const Level& level) { return {0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)}; }

// Copies a rectangle between levels of one pixel format; false for block formats or a locked level.
bool copy_rect(Level& source, const RECT& r, Level& dest, LONG x, LONG y)
{
    const UINT bytes = pixel_bytes(source.format);
    if (bytes == 0 || source.format != dest.format || source.locked || dest.locked || !inside(r, source.width, source.height))
        return false;
    const RECT target{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    if (!inside(target, dest.width, dest.height))
        return false;
    for (LONG row = 0; row < r.bottom - r.top; ++row)
        std::memcpy(dest.at(static_cast<UINT>(x), static_cast<UINT>(y + row)),
                    source.at(static_cast<UINT>(r.left), static_cast<UINT>(r.top + row)),
                    static_cast<std::size_t>(r.right - r.left) * bytes);
    return true;
}

} // namespace

NullDevice::NullDevice(NullDirect3D* direct3d, UINT adapter, D3DDEVTYPE type, DWORD behavior,
                       const D3DPRESENT_PARAMETERS& parameters, const testing::DeviceTypeConfig& config)
    : Counted(Kind::device, D3DPOOL_DEFAULT), direct3d_(direct3d), adapter_(adapter), type_(type),
      behavior_(behavior), config_(config)
{
    direct3d_->AddRef();
    software_vp_ = (behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    start(parameters);
}

NullDevice::~NullDevice()
{
    release_bindings();
    replace<NullSurface>(back_buffer_, nullptr);
    replace<NullSurface>(auto_depth_, nullptr);
    // Resources the caller still holds outlive the device; they must not reach it any more.
    for (ResourceLink* resource : std::set<ResourceLink*>(resources_))
        resource->device_ = nullptr;
    resources_.clear();
    direct3d_->Release();
}

bool NullDevice::supports(D3DFORMAT format) const
{
    return std::find(config_.formats.begin(), config_.formats.end(), format) != config_.formats.end();
}

void NullDevice::release_bindings()
{
    replace<NullSurface>(render_target_, nullptr);
    replace<NullSurface>(depth_stencil_, nullptr);
    for (auto& texture : textures_)
        replace<IDirect3DBaseTexture9>(texture, nullptr);
    for (Stream& stream : streams_) {
        replace<IDirect3DVertexBuffer9>(stream.buffer, nullptr);
        stream = Stream{};
    }
    replace<IDirect3DVertexShader9>(vertex_shader_, nullptr);
    replace<IDirect3DPixelShader9>(pixel_shader_, nullptr);
}

void NullDevice::start(const D3DPRESENT_PARAMETERS& parameters)
{
    parameters_ = parameters;
    release_bindings();
    replace<NullSurface>(back_buffer_, nullptr);
    replace<NullSurface>(auto_depth_, nullptr);
    back_buffer_ = new NullSurface(this, parameters.BackBufferWidth, parameters.BackBufferHeight,
                                   parameters.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                   (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, false);
    if (parameters.EnableAutoDepthStencil) {
        const D3DFORMAT f = parameters.AutoDepthStencilFormat;
        auto_depth_ = new NullSurface(this, parameters.BackBufferWidth, parameters.BackBufferHeight, f,
                                      D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                      f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D32F_LOCKABLE, false);
    }
    replace(render_target_, back_buffer_);
    replace(depth_stencil_, auto_depth_);

    states_.reset();
    in_scene_ = false;
    whole_target_view();
}

void NullDevice::whole_target_view()
{
    const Level& target = render_target_->level();
    viewport_ = {0, 0, target.width, target.height, 0.0f, 1.0f};
    states_.scissor = whole(target);
}

// ---- loss and reset ---------------------------------------------------------------------------------------------

HRESULT NullDevice::TestCooperativeLevel()
{
    Guard guard(lock());
    if (const HRESULT hr = enter("TestCooperativeLevel"); FAILED(hr))
        return hr;
    HRESULT answer;
    if (next_cooperative_answer(answer)) {
        if (answer == D3DERR_DEVICELOST || answer == D3DERR_DEVICENOTRESET)
            lost_ = true;
        return answer;
    }
    return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT NullDevice::Present(const RECT* source, const RECT* dest, HWND dest_window, const void* dirty_region)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("Present", source, dest, static_cast<const void*>(dest_window), dirty_region);
        FAILED(hr))
        return hr;
    HRESULT answer;
    if (!next_present_answer(answer))
        answer = lost_ ? D3DERR_DEVICELOST : D3D_OK;
    if (answer == D3DERR_DEVICELOST)
        lost_ = true;
    return answer;
}

HRESULT NullDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("Reset", static_cast<const void*>(parameters)); FAILED(hr))
        return hr;
    if (!parameters)
        return D3DERR_INVALIDCALL;
    const bool default_pool_lives = std::any_of(resources_.begin(), resources_.end(),
                                                [](const ResourceLink* r) { return r->user_default_pool_; });
    D3DPRESENT_PARAMETERS completed = *parameters;
    if (default_pool_lives || !complete_parameters(*direct3d_->adapter(adapter_), config_, completed)) {
        // A refused Reset leaves the device lost until a Reset succeeds.
        lost_ = true;
        return D3DERR_INVALIDCALL;
    }
    *parameters = completed;
    start(completed);
    lost_ = false;
    return D3D_OK;
}

// ---- queries ----------------------------------------------------------------------------------------------------

HRESULT NullDevice::GetDirect3D(IDirect3D9** direct3d)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetDirect3D"); FAILED(hr))
        return hr;
    if (!direct3d)
        return D3DERR_INVALIDCALL;
    direct3d_->AddRef();
    *direct3d = direct3d_;
    return D3D_OK;
}

HRESULT NullDevice::GetDeviceCaps(D3DCAPS9* caps)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("Device::GetDeviceCaps"); FAILED(hr))
        return hr;
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = config_.caps;
    return D3D_OK;
}

HRESULT NullDevice::GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetDisplayMode", swap_chain); FAILED(hr))
        return hr;
    if (!mode || swap_chain != 0)
        return D3DERR_INVALIDCALL;
    if (parameters_.Windowed) {
        *mode = direct3d_->adapter(adapter_)->desktop;
    } else {
        const UINT refresh = parameters_.FullScreen_RefreshRateInHz ? parameters_.FullScreen_RefreshRateInHz
                                                                     : direct3d_->adapter(adapter_)->desktop.RefreshRate;
        *mode = {parameters_.BackBufferWidth, parameters_.BackBufferHeight, refresh, parameters_.BackBufferFormat};
    }
    return D3D_OK;
}

HRESULT NullDevice::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetBackBuffer", swap_chain, index, type); FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (swap_chain != 0 || index >= parameters_.BackBufferCount)
        return D3DERR_INVALIDCALL;
    back_buffer_->AddRef();
    *surface = back_buffer_;
    return D3D_OK;
}

// ---- resources --------------------------------------------------------------------------------------------------

HRESULT NullDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, HANDLE* shared)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("CreateTexture", width, height, levels, usage, format, pool); FAILED(hr))
        return hr;
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
    if (shared || width == 0 || height == 0 || width > config_.caps.MaxTextureWidth ||
        height > config_.caps.MaxTextureHeight || (target && pool != D3DPOOL_DEFAULT) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) || (pool != D3DPOOL_SCRATCH && !supports(format)) ||
        ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) != is_depth_format(format))
        return D3DERR_INVALIDCALL;
    auto* made = new NullTexture(this, width, height, levels, usage, format, pool);
    if (!made->valid()) {
        made->Release();
        return D3DERR_INVALIDCALL;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT NullDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("CreateVertexBuffer", length, usage, fvf, pool); FAILED(hr))
        return hr;
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (shared || length == 0 || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    *buffer = new NullVertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT NullDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                       DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("CreateRenderTarget", width, height, format, multisample, quality, lockable);
        FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (shared || width == 0 || height == 0 || !supports(format) || is_depth_format(format) || pixel_bytes(format) == 0)
        return D3DERR_INVALIDCALL;
    *surface = new NullSurface(this, width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable != 0,
                               true);
    return D3D_OK;
}

HRESULT NullDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL discard,
                                              IDirect3DSurface9** surface, HANDLE* shared)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("CreateDepthStencilSurface", width, height, format, multisample, quality, discard);
        FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (shared || width == 0 || height == 0 || !supports(format) || !is_depth_format(format))
        return D3DERR_INVALIDCALL;
    *surface = new NullSurface(this, width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                               format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE, true);
    return D3D_OK;
}

HRESULT NullDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE* shared)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("CreateOffscreenPlainSurface", width, height, format, pool); FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (shared || width == 0 || height == 0 || pool == D3DPOOL_MANAGED || pixel_bytes(format) == 0 ||
        (pool != D3DPOOL_SCRATCH && !supports(format)))
        return D3DERR_INVALIDCALL;
    *surface = new NullSurface(this, width, height, format, 0, pool, true, true);
    return D3D_OK;
}

// ---- copies between surfaces ------------------------------------------------------------------------------------

HRESULT NullDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                                  const POINT* dest_point)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("UpdateSurface", source, source_rect, dest, dest_point); FAILED(hr))
        return hr;
    NullSurface* s = surface_of(source);
    NullSurface* d = surface_of(dest);
    // Direct3D 9 copies from system memory into the default pool only.
    if (!s || !d || s->pool() != D3DPOOL_SYSTEMMEM || d->pool() != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    const RECT r = source_rect ? *source_rect : whole(s->level());
    const POINT p = dest_point ? *dest_point : POINT{0, 0};
    return copy_rect(s->level(), r, d->level(), p.x, p.y) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT NullDevice::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("UpdateTexture", source, dest); FAILED(hr))
        return hr;
    auto* s = dynamic_cast<NullTexture*>(source);
    auto* d = dynamic_cast<NullTexture*>(dest);
    if (!s || !d || s->pool() != D3DPOOL_SYSTEMMEM || d->pool() != D3DPOOL_DEFAULT ||
        s->level_count() < d->level_count() || s->level(0).width != d->level(0).width ||
        s->level(0).height != d->level(0).height || s->level(0).format != d->level(0).format)
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < d->level_count(); ++i)
        if (!copy_rect(s->level(i), whole(s->level(i)), d->level(i), 0, 0))
            return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT NullDevice::GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* dest)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetRenderTargetData", render_target, dest); FAILED(hr))
        return hr;
    NullSurface* s = surface_of(render_target);
    NullSurface* d = surface_of(dest);
    if (!s || !d || !(s->usage() & D3DUSAGE_RENDERTARGET) || d->pool() != D3DPOOL_SYSTEMMEM ||
        s->level().width != d->level().width || s->level().height != d->level().height)
        return D3DERR_INVALIDCALL;
    return copy_rect(s->level(), whole(s->level()), d->level(), 0, 0) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT NullDevice::StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                                const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("StretchRect", source, source_rect, dest, dest_rect, filter); FAILED(hr))
        return hr;
    NullSurface* s = surface_of(source);
    NullSurface* d = surface_of(dest);
    if (!s || !d || s == d || s->pool() != D3DPOOL_DEFAULT || d->pool() != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    Level& from = s->level();
    Level& to = d->level();
    const UINT bytes = pixel_bytes(from.format);
    const RECT sr = source_rect ? *source_rect : whole(from);
    const RECT dr = dest_rect ? *dest_rect : whole(to);
    if (bytes == 0 || bytes != pixel_bytes(to.format) || from.locked || to.locked ||
        !inside(sr, from.width, from.height) || !inside(dr, to.width, to.height))
        return D3DERR_INVALIDCALL;
    // Nothing is filtered here: every filter samples the nearest source pixel, by pixel centres.
    const long long sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const long long dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    for (long long y = 0; y < dh; ++y) {
        const UINT sy = static_cast<UINT>(sr.top + (2 * y + 1) * sh / (2 * dh));
        for (long long x = 0; x < dw; ++x) {
            const UINT sx = static_cast<UINT>(sr.left + (2 * x + 1) * sw / (2 * dw));
            std::memcpy(to.at(static_cast<UINT>(dr.left + x), static_cast<UINT>(dr.top + y)), from.at(sx, sy), bytes);
        }
    }
    return D3D_OK;
}

// ---- targets ----------------------------------------------------------------------------------------------------

HRESULT NullDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetRenderTarget", index, surface); FAILED(hr))
        return hr;
    NullSurface* s = surface_of(surface);
    if (index >= config_.caps.NumSimultaneousRTs || index != 0 || !s || !(s->usage() & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    replace(render_target_, s);
    // Setting a render target resets the viewport and the scissor rectangle to the whole target.
    whole_target_view();
    return D3D_OK;
}

HRESULT NullDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetRenderTarget", index); FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index != 0)
        return D3DERR_NOTFOUND;
    render_target_->AddRef();
    *surface = render_target_;
    return D3D_OK;
}

HRESULT NullDevice::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("SetDepthStencilSurface", surface); FAILED(hr))
        return hr;
    NullSurface* s = surface_of(surface);
    if (surface && (!s || !(s->usage() & D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    replace(depth_stencil_, s);
    return D3D_OK;
}

HRESULT NullDevice::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetDepthStencilSurface"); FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = depth_stencil_;
    if (!depth_stencil_)
        return D3DERR_NOTFOUND;
    depth_stencil_->AddRef();
    return D3D_OK;
}

RECT NullDevice::clear_area() const
{
    RECT area{static_cast<LONG>(viewport_.X), static_cast<LONG>(viewport_.Y),
              static_cast<LONG>(viewport_.X + viewport_.Width), static_cast<LONG>(viewport_.Y + viewport_.Height)};
    if (states_.render[D3DRS_SCISSORTESTENABLE]) {
        area.left = std::max(area.left, states_.scissor.left);
        area.top = std::max(area.top, states_.scissor.top);
        area.right = std::min(area.right, states_.scissor.right);
        area.bottom = std::min(area.bottom, states_.scissor.bottom);
    }
    return area;
}

HRESULT NullDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    Guard guard(lock());
    std::string listed;
    for (DWORD i = 0; rects && i < count; ++i)
        listed += (i ? " " : "") + arg_text(&rects[i]);
    if (const HRESULT hr = enter("Clear", count, listed.empty() ? std::string("null") : listed, flags, color, z,
                                 stencil);
        FAILED(hr))
        return hr;
    const bool depth = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
    if ((count > 0 && !rects) || (depth && !depth_stencil_) || (flags & 7) == 0)
        return D3DERR_INVALIDCALL;
    // Clear reaches only the viewport and, with the scissor test on, the scissor rectangle.
    const RECT area = clear_area();
    std::vector<RECT> parts;
    if (count == 0 || !rects)
        parts.push_back(area);
    for (DWORD i = 0; rects && i < count; ++i)
        parts.push_back({std::max<LONG>(rects[i].x1, area.left), std::max<LONG>(rects[i].y1, area.top),
                         std::min<LONG>(rects[i].x2, area.right), std::min<LONG>(rects[i].y2, area.bottom)});
    for (const RECT& r : parts) {
        for (Level* level : {(flags & D3DCLEAR_TARGET) ? &render_target_->level() : nullptr,
                             depth ? &depth_stencil_->level() : nullptr}) {
            if (!level)
                continue;
            const LONG left = std::max<LONG>(r.left, 0);
            const LONG top = std::max<LONG>(r.top, 0);
            const LONG right = std::min<LONG>(r.right, static_cast<LONG>(level->width));
            const LONG bottom = std::min<LONG>(r.bottom, static_cast<LONG>(level->height));
            const std::size_t pixel = pixel_bytes(level->format);
            if (left >= right || top >= bottom || pixel == 0)
                continue;
            // One pixel is encoded, one row filled with it, and every row copied from that one: a frame's
            // clears stay cheap at any size.
            if (level == &render_target_->level())
                store_colour(*level, static_cast<UINT>(left), static_cast<UINT>(top), color);
            else
                store_depth(*level, static_cast<UINT>(left), static_cast<UINT>(top), z, stencil);
            const std::size_t span = static_cast<std::size_t>(right - left) * pixel;
            std::uint8_t* first = level->at(static_cast<UINT>(left), static_cast<UINT>(top));
            for (std::size_t at = pixel; at < span; at += pixel)
                std::memcpy(first + at, first, pixel);
            for (LONG y = top + 1; y < bottom; ++y)
                std::memcpy(level->at(static_cast<UINT>(left), static_cast<UINT>(y)), first, span);
        }
    }
    return D3D_OK;
}

} // namespace platform::d3d::null
