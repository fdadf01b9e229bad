// The drawing device: life cycle, loss and reset, resource creation, targets, Clear and the copies between
// surfaces. States are in gl_device_states.cpp, draws and batching in gl_draw.cpp, the GL side in
// gl_renderer.cpp.
#include <algorithm>
#include <cstring>

#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d9/d3d9defaults.h"

namespace platform::d3d::gl {

namespace {

GlSurface* surface_of(IDirect3DSurface9* surface) { return dynamic_cast<GlSurface*>(surface); }

RECT whole(UINT width, UINT height) { return {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}; }

// Copies a rectangle between the CPU copies of two levels of one format.
bool copy_rect(Store& from, UINT from_level, const RECT& r, Store& to, UINT to_level, LONG x, LONG y)
{
    Store::Level& s = from.levels[from_level];
    Store::Level& d = to.levels[to_level];
    const UINT bytes = pixel_bytes(from.format);
    if (from.format != to.format || !from.cpu() || !to.cpu() || s.locked || d.locked || !inside(r, s.width, s.height))
        return false;
    const RECT target{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    if (!inside(target, d.width, d.height))
        return false;
    for (LONG row = 0; row < r.bottom - r.top; ++row)
        std::memcpy(d.bytes.data() + static_cast<std::size_t>(y + row) * d.pitch + static_cast<std::size_t>(x) * bytes,
                    s.bytes.data() + static_cast<std::size_t>(r.top + row) * s.pitch +
                        static_cast<std::size_t>(r.left) * bytes,
                    static_cast<std::size_t>(r.right - r.left) * bytes);
    to.dirty = true;
    return true;
}

unsigned next_serial()
{
    static unsigned serial = 0;
    return ++serial;
}

} // namespace

GlDevice::GlDevice(GlDirect3D* direct3d, HWND window, DWORD behavior, std::unique_ptr<Context> context)
    : direct3d_(direct3d), window_(window), behavior_(behavior), context_(std::move(context)), serial_(next_serial())
{
    direct3d_->AddRef();
    software_vp_ = (behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
}

GlDevice::~GlDevice()
{
    const bool own_thread = context_ && context_->on_thread();
    if (!own_thread && context_)
        log_once("a device was released on another thread than its own: its GL objects go with its context");
    if (own_thread && !lost_)
        flush();
    release_bindings();
    replace<GlSurface>(back_buffer_, nullptr);
    if (own_thread)
        process_releases();
    // Resources the caller still holds outlive the device; their GL names go with the context.
    forget_names();
    for (Store* store : std::set<Store*>(stores_))
        store->device = nullptr;
    for (GlVertexBuffer* buffer : std::set<GlVertexBuffer*>(buffers_))
        buffer->device_ = nullptr;
    stores_.clear();
    buffers_.clear();
    pending_.clear();
    context_.reset();
    direct3d_->Release();
}

void GlDevice::release_bindings()
{
    replace<GlSurface>(render_target_, nullptr);
    for (auto& texture : textures_)
        replace<IDirect3DBaseTexture9>(texture, nullptr);
    for (Stream& stream : streams_) {
        replace<IDirect3DVertexBuffer9>(stream.buffer, nullptr);
        stream = Stream{};
    }
    replace<IDirect3DVertexShader9>(vertex_shader_, nullptr);
    replace<IDirect3DPixelShader9>(pixel_shader_, nullptr);
}

bool GlDevice::start(const D3DPRESENT_PARAMETERS& parameters)
{
    parameters_ = parameters;
    if (gl_ready())
        flush();
    release_bindings();
    replace<GlSurface>(back_buffer_, nullptr);
    back_buffer_ = new GlSurface(this, parameters.BackBufferWidth, parameters.BackBufferHeight,
                                 parameters.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, false);
    replace(render_target_, back_buffer_);

    states_.reset();
    // Without a depth buffer Direct3D starts with the depth test off.
    states_.render[D3DRS_ZENABLE] = D3DZB_FALSE;
    in_scene_ = false;
    whole_target_view();
    if (!context_)
        return false;
    context_->resize(static_cast<int>(parameters.BackBufferWidth), static_cast<int>(parameters.BackBufferHeight));
    if (!program_ && !start_renderer())
        return false;
    // A new back buffer starts black.
    const float black[4] = {0, 0, 0, 1};
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer(back_buffer_->store(), 0));
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(black[0], black[1], black[2], black[3]);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    return true;
}

void GlDevice::whole_target_view()
{
    const UINT w = render_target_->width(), h = render_target_->height();
    viewport_ = {0, 0, w, h, 0.0f, 1.0f};
    states_.scissor = whole(w, h);
}

void GlDevice::discard(Store& store)
{
    if (store.generation != generation_ || (!store.texture && std::none_of(store.framebuffers.begin(),
                                                                           store.framebuffers.end(),
                                                                           [](GLuint f) { return f != 0; })))
        return;
    releases_.push_back(PendingRelease{store.texture, store.framebuffers, generation_});
    store.texture = 0;
    std::fill(store.framebuffers.begin(), store.framebuffers.end(), 0);
    // On the device's own thread the names go at once; pending draws that sample them are drawn first.
    if (gl_ready())
        process_releases();
}

// ---- loss and reset ---------------------------------------------------------------------------------------------

void GlDevice::forget_names()
{
    // Names of this context that go with it, not through glDelete*.
    for (Store* store : stores_)
        if (store->texture && store->generation == generation_)
            testing_note_gl_textures(-1);
    for (const PendingRelease& r : releases_)
        if (r.texture && r.generation == generation_)
            testing_note_gl_textures(-1);
    releases_.clear();
    forget_spare_targets();
}

bool GlDevice::check_reset()
{
    if (lost_)
        return true;
    const bool reset = testing_take_fake_reset(serial_) || (context_ && context_->was_reset());
    if (reset) {
        lost_ = true;
        pending_.clear();
    }
    return reset;
}

HRESULT GlDevice::TestCooperativeLevel()
{
    Guard guard(lock());
    if (!lost_ && context_ && context_->on_thread())
        check_reset();
    return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT GlDevice::Present(const RECT* source, const RECT* dest, HWND, const void*)
{
    Guard guard(lock());
    if (!context_ || lost_)
        return D3DERR_DEVICELOST;
    if (!context_->on_thread())
        return D3DERR_INVALIDCALL;
    flush();
    process_releases();
    if (check_reset())
        return D3DERR_DEVICELOST;
    const UINT w = back_buffer_->width(), h = back_buffer_->height();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(context_->window(), &dw, &dh);
    const RECT s = source ? *source : whole(w, h);
    const RECT d = dest ? *dest : whole(static_cast<UINT>(dw), static_cast<UINT>(dh));
    if (!inside(s, w, h))
        return D3DERR_INVALIDCALL;
    const GLuint from = framebuffer(back_buffer_->store(), 0);
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The only flip: targets keep row 0 at the top, the window's framebuffer at the bottom.
    const bool same = s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
    gl.BlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, dh - d.top, d.right, dh - d.bottom,
                       GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    context_->swap();
    return D3D_OK;
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    Guard guard(lock());
    if (!parameters)
        return D3DERR_INVALIDCALL;
    if (context_ && !context_->on_thread())
        return D3DERR_INVALIDCALL;
    const bool default_pool_lives =
        std::any_of(stores_.begin(), stores_.end(),
                    [](const Store* s) { return s->user_made && s->pool == D3DPOOL_DEFAULT; }) ||
        std::any_of(buffers_.begin(), buffers_.end(), [](const GlVertexBuffer* b) { return b->user_default_pool(); });
    D3DPRESENT_PARAMETERS completed = *parameters;
    if (default_pool_lives || FAILED(direct3d_->complete(window_, completed))) {
        // A refused Reset leaves the device lost until a Reset succeeds.
        lost_ = true;
        return D3DERR_INVALIDCALL;
    }
    if (lost_ || !context_) {
        // The context was reset: every GL object went with it. A new one is made on the same window, and the
        // resources make their GL objects again at their next use (managed ones from their CPU copies).
        SDL_Window* native = context_ && !context_->own_window() ? context_->window() : nullptr;
        if (context_)
            forget_names();
        pending_.clear();
        context_.reset();
        ++generation_;
        program_ = vertex_array_ = vertex_buffer_ = 0;
        samplers_[0] = samplers_[1] = 0;
        std::string error;
        context_ = Context::create(native, static_cast<int>(completed.BackBufferWidth),
                                   static_cast<int>(completed.BackBufferHeight), &error);
        if (!context_) {
            testing_set_error(error);
            return D3DERR_DEVICELOST;
        }
        lost_ = false;
    }
    if (!start(completed)) {
        lost_ = true;
        return D3DERR_INVALIDCALL;
    }
    *parameters = completed;
    lost_ = false;
    return D3D_OK;
}

// ---- queries ----------------------------------------------------------------------------------------------------

HRESULT GlDevice::GetDirect3D(IDirect3D9** direct3d)
{
    Guard guard(lock());
    if (!direct3d)
        return D3DERR_INVALIDCALL;
    direct3d_->AddRef();
    *direct3d = direct3d_;
    return D3D_OK;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS9* caps)
{
    Guard guard(lock());
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = direct3d_->caps();
    return D3D_OK;
}

HRESULT GlDevice::GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode)
{
    Guard guard(lock());
    if (!mode || swap_chain != 0)
        return D3DERR_INVALIDCALL;
    if (parameters_.Windowed)
        *mode = direct3d_->desktop();
    else
        *mode = {parameters_.BackBufferWidth, parameters_.BackBufferHeight,
                 parameters_.FullScreen_RefreshRateInHz ? parameters_.FullScreen_RefreshRateInHz
                                                        : direct3d_->desktop().RefreshRate,
                 parameters_.BackBufferFormat};
    return D3D_OK;
}

HRESULT GlDevice::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface)
{
    Guard guard(lock());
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

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* shared)
{
    Guard guard(lock());
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const D3DCAPS9& caps = direct3d_->caps();
    const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (shared || width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
        (usage & D3DUSAGE_DEPTHSTENCIL) || !texture_format(format) ||
        (target && (pool != D3DPOOL_DEFAULT || !target_format(format))) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    auto* made = new GlTexture(this, width, height, target ? 1 : levels, usage, format, pool);
    if (!made->valid() || (target && levels > 1)) {
        made->Release();
        return D3DERR_INVALIDCALL;
    }
    *texture = made;
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE* shared)
{
    Guard guard(lock());
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (shared || length == 0 || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    *buffer = new GlVertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT GlDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                     DWORD, BOOL, IDirect3DSurface9** surface, HANDLE* shared)
{
    Guard guard(lock());
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (shared || width == 0 || height == 0 || !target_format(format) || multisample != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    *surface = new GlSurface(this, width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, true);
    return D3D_OK;
}

HRESULT GlDevice::CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                            IDirect3DSurface9** surface, HANDLE*)
{
    Guard guard(lock());
    if (surface)
        *surface = nullptr;
    // There is no depth buffer: no depth format passes CheckDeviceFormat.
    return D3DERR_INVALIDCALL;
}

HRESULT GlDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, HANDLE* shared)
{
    Guard guard(lock());
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (shared || width == 0 || height == 0 || pool == D3DPOOL_MANAGED || !texture_format(format))
        return D3DERR_INVALIDCALL;
    *surface = new GlSurface(this, width, height, format, 0, pool, true);
    return D3D_OK;
}

// ---- copies between surfaces ------------------------------------------------------------------------------------

HRESULT GlDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                                const POINT* dest_point)
{
    Guard guard(lock());
    GlSurface* s = surface_of(source);
    GlSurface* d = surface_of(dest);
    // Direct3D 9 copies from system memory into the default pool only.
    if (!s || !d || s->store().pool != D3DPOOL_SYSTEMMEM || d->store().pool != D3DPOOL_DEFAULT ||
        s->store().format != d->store().format)
        return D3DERR_INVALIDCALL;
    const RECT r = source_rect ? *source_rect : whole(s->width(), s->height());
    const POINT p = dest_point ? *dest_point : POINT{0, 0};
    if (d->store().cpu())
        return copy_rect(s->store(), s->level(), r, d->store(), d->level(), p.x, p.y) ? D3D_OK : D3DERR_INVALIDCALL;
    // A render target has no CPU copy: the pixels go straight into its GL texture.
    const RECT target{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
    if (!inside(r, s->width(), s->height()) || !inside(target, d->width(), d->height()) || !gl_ready())
        return D3DERR_INVALIDCALL;
    flush();
    const Store::Level& level = s->store().levels[s->level()];
    std::vector<DWORD> argb;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            argb.push_back(load_argb(s->store().format, level.bytes.data() + static_cast<std::size_t>(y) * level.pitch +
                                                            static_cast<std::size_t>(x) * pixel_bytes(s->store().format)));
    const Api& gl = context_->use();
    gl.BindTexture(GL_TEXTURE_2D, texture_name(d->store()));
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(d->level()), target.left, target.top, r.right - r.left,
                     r.bottom - r.top, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    return D3D_OK;
}

HRESULT GlDevice::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest)
{
    Guard guard(lock());
    auto* s = dynamic_cast<GlTexture*>(source);
    auto* d = dynamic_cast<GlTexture*>(dest);
    if (!s || !d || s->store().pool != D3DPOOL_SYSTEMMEM || d->store().pool != D3DPOOL_DEFAULT ||
        s->store().levels.size() < d->store().levels.size() || !d->store().cpu() ||
        s->store().levels[0].width != d->store().levels[0].width ||
        s->store().levels[0].height != d->store().levels[0].height || s->store().format != d->store().format)
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < d->store().levels.size(); ++i) {
        const Store::Level& l = s->store().levels[i];
        if (!copy_rect(s->store(), i, whole(l.width, l.height), d->store(), i, 0, 0))
            return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTargetData(IDirect3DSurface9* render_target, IDirect3DSurface9* dest)
{
    Guard guard(lock());
    GlSurface* s = surface_of(render_target);
    GlSurface* d = surface_of(dest);
    if (!s || !d || !s->store().render_target() || d->store().pool != D3DPOOL_SYSTEMMEM ||
        s->width() != d->width() || s->height() != d->height() || d->store().levels[d->level()].locked)
        return D3DERR_INVALIDCALL;
    if (lost_)
        return D3DERR_DEVICELOST;
    if (!gl_ready())
        return D3DERR_INVALIDCALL;
    flush();
    std::vector<DWORD> argb;
    read_pixels(s->store(), s->level(), argb);
    Store::Level& level = d->store().levels[d->level()];
    const UINT bytes = pixel_bytes(d->store().format);
    const bool opaque = opaque_format(s->store().format);
    for (UINT y = 0; y < level.height; ++y)
        for (UINT x = 0; x < level.width; ++x) {
            const DWORD c = argb[static_cast<std::size_t>(y) * level.width + x];
            store_argb(d->store().format, level.bytes.data() + static_cast<std::size_t>(y) * level.pitch + x * bytes,
                       opaque ? (c | 0xFF000000u) : c);
        }
    return D3D_OK;
}

HRESULT GlDevice::StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                              const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter)
{
    Guard guard(lock());
    GlSurface* s = surface_of(source);
    GlSurface* d = surface_of(dest);
    if (!s || !d || s == d || s->store().pool != D3DPOOL_DEFAULT || !d->store().render_target())
        return D3DERR_INVALIDCALL;
    const RECT sr = source_rect ? *source_rect : whole(s->width(), s->height());
    const RECT dr = dest_rect ? *dest_rect : whole(d->width(), d->height());
    if (!inside(sr, s->width(), s->height()) || !inside(dr, d->width(), d->height()) ||
        s->store().levels[s->level()].locked)
        return D3DERR_INVALIDCALL;
    if (lost_)
        return D3D_OK;
    if (!gl_ready())
        return D3DERR_INVALIDCALL;
    flush();
    texture_name(s->store()); // brings a CPU copy up first
    const GLuint from = framebuffer(s->store(), s->level());
    const GLuint to = framebuffer(d->store(), d->level());
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.BlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
                       GL_COLOR_BUFFER_BIT, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    if (opaque_format(d->store().format)) {
        // A blit copies alpha too; a target without alpha keeps 255.
        gl.BindFramebuffer(GL_FRAMEBUFFER, to);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(dr.left, dr.top, dr.right - dr.left, dr.bottom - dr.top);
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    return D3D_OK;
}

// ---- targets, scenes and Clear ----------------------------------------------------------------------------------

HRESULT GlDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    Guard guard(lock());
    GlSurface* s = surface_of(surface);
    if (index != 0 || !s || !s->store().render_target())
        return D3DERR_INVALIDCALL;
    if (gl_ready())
        flush();
    replace(render_target_, s);
    // Setting a render target resets the viewport and the scissor rectangle to the whole target.
    whole_target_view();
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    Guard guard(lock());
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index != 0)
        return D3DERR_NOTFOUND;
    render_target_->AddRef();
    *surface = render_target_;
    return D3D_OK;
}

HRESULT GlDevice::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    Guard guard(lock());
    return surface ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    Guard guard(lock());
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    return D3DERR_NOTFOUND;
}

HRESULT GlDevice::BeginScene()
{
    Guard guard(lock());
    if (in_scene_)
        return D3DERR_INVALIDCALL;
    in_scene_ = true;
    if (gl_ready())
        process_releases();
    return D3D_OK;
}

HRESULT GlDevice::EndScene()
{
    Guard guard(lock());
    if (!in_scene_)
        return D3DERR_INVALIDCALL;
    in_scene_ = false;
    return D3D_OK;
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD)
{
    Guard guard(lock());
    // There is no depth or stencil buffer to clear.
    if ((count > 0 && !rects) || (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) || (flags & D3DCLEAR_TARGET) == 0)
        return D3DERR_INVALIDCALL;
    if (lost_)
        return D3D_OK;
    if (!gl_ready())
        return D3DERR_INVALIDCALL;
    flush();
    // Clear reaches only the viewport and, with the scissor test on, the scissor rectangle.
    RECT area{static_cast<LONG>(viewport_.X), static_cast<LONG>(viewport_.Y),
              static_cast<LONG>(viewport_.X + viewport_.Width), static_cast<LONG>(viewport_.Y + viewport_.Height)};
    if (states_.render[D3DRS_SCISSORTESTENABLE]) {
        area.left = std::max(area.left, states_.scissor.left);
        area.top = std::max(area.top, states_.scissor.top);
        area.right = std::min(area.right, states_.scissor.right);
        area.bottom = std::min(area.bottom, states_.scissor.bottom);
    }
    std::vector<RECT> parts;
    if (count == 0)
        parts.push_back(area);
    for (DWORD i = 0; i < count; ++i)
        parts.push_back({std::max<LONG>(rects[i].x1, area.left), std::max<LONG>(rects[i].y1, area.top),
                         std::min<LONG>(rects[i].x2, area.right), std::min<LONG>(rects[i].y2, area.bottom)});
    const bool opaque = opaque_format(render_target_->store().format);
    const GLuint target = framebuffer(render_target_->store(), render_target_->level());
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_FRAMEBUFFER, target);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(color & 0xFF) / 255.0f, opaque ? 1.0f : static_cast<float>(color >> 24) / 255.0f);
    gl.Enable(GL_SCISSOR_TEST);
    for (const RECT& r : parts) {
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        gl.Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    return D3D_OK;
}

} // namespace platform::d3d::gl
