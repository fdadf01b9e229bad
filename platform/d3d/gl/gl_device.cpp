// The drawing device's hooks behind the front end: life cycle, loss and reset, resources, views, the copies
// between surfaces, targets and Clear. Draws and batching are in gl_draw.cpp, the GL side in gl_renderer.cpp.
#include <algorithm>
#include <cstring>

#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d9/d3d9defaults.h"
#include "platform/window/display.h"

namespace platform::d3d::gl {

namespace {

RECT whole(UINT width, UINT height) { return {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}; }

GlSurface& surface_of(IDirect3DSurface9* surface) { return *static_cast<GlSurface*>(surface); }
GlTexture& texture_of(IDirect3DBaseTexture9* texture) { return *static_cast<GlTexture*>(texture); }

// Copies a rectangle, inside both levels, between the CPU copies of two levels of one format.
void copy_rect(Store& from, UINT from_level, const RECT& r, Store& to, UINT to_level, LONG x, LONG y)
{
    Store::Level& s = from.levels[from_level];
    Store::Level& d = to.levels[to_level];
    const UINT bytes = stored_pixel_bytes(from.format);
    std::vector<std::uint8_t> scratch;
    const std::uint8_t* source = from.read(from_level, scratch);
    std::uint8_t* dest = to.pixels(to_level);
    for (LONG row = 0; row < r.bottom - r.top; ++row)
        std::memcpy(dest + static_cast<std::size_t>(y + row) * d.pitch + static_cast<std::size_t>(x) * bytes,
                    source + static_cast<std::size_t>(r.top + row) * s.pitch + static_cast<std::size_t>(r.left) * bytes,
                    static_cast<std::size_t>(r.right - r.left) * bytes);
    to.dirty = true;
}

unsigned next_serial()
{
    static unsigned serial = 0;
    return ++serial;
}

} // namespace

GlDevice::GlDevice(GlDirect3D* direct3d, HWND window, DWORD behavior, std::unique_ptr<Context> context)
    : Counted(lock(), behavior), direct3d_(direct3d), window_(window), context_(std::move(context)),
      serial_(next_serial())
{
    direct3d_->AddRef();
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
    drop_batches();
    context_.reset();
    direct3d_->Release();
}

bool GlDevice::start(const D3DPRESENT_PARAMETERS& parameters)
{
    parameters_ = parameters;
    if (gl_ready())
        flush();
    forget_draw_state();
    forget_forward();
    release_bindings();
    replace<GlSurface>(back_buffer_, nullptr);
    back_buffer_ = new GlSurface(this, parameters.BackBufferWidth, parameters.BackBufferHeight,
                                 parameters.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, false);
    states_.reset();
    // Without a depth buffer Direct3D starts with the depth test off.
    states_.render[D3DRS_ZENABLE] = D3DZB_FALSE;
    bind_target(back_buffer_);
    in_scene_ = false;
    if (!context_)
        return false;
    context_->resize(static_cast<int>(parameters.BackBufferWidth), static_cast<int>(parameters.BackBufferHeight));
    if (!program_ && !start_renderer())
        return false;
    // A new back buffer (a mode changed, a device restored) is drawn whole.
    forget_damage();
    damage_ = testing_redraw_of_changes_allowed();
    enter_window_target();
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

void GlDevice::discard(Store& store)
{
    // A frame of its own still kept is drawn while draws kept elsewhere may sample it; then its names may go to
    // another store, and what sampled them sampled something else.
    if (TrackedFrame* frame = tracked(store); frame && frame->recording && gl_ready()) {
        flush();
        resolve(*frame);
    }
    forget_tracked(store);
    if (store.texture && store.generation == generation_)
        bump(store.texture);
    // A picture that goes while the window stands for it leaves the window what it held before: its clear, still
    // held (made over whatever of the picture's draws reach the window now), or the pixels the picture had when
    // it was shown.
    if (forward_.picture == &store) {
        if (!forward_.shown && gl_ready())
            flush();
        forward_ = {};
    }
    if (pending_copy_.store == &store)
        pending_copy_ = {}; // what it would have copied goes with the target
    if (store.generation != generation_ ||
        (!store.texture &&
         std::none_of(store.framebuffers.begin(), store.framebuffers.end(), [](GLuint f) { return f != 0; })))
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
    pending_copy_ = {};
    forget_forward();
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
        drop_batches();
    }
    return reset;
}

HRESULT GlDevice::cooperative_level()
{
    if (!lost_ && context_ && context_->on_thread())
        check_reset();
    return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT GlDevice::present(const RECT* source, const RECT* dest, HWND, const void*)
{
    if (!context_ || lost_)
        return D3DERR_DEVICELOST;
    // GL is called from the context's thread alone.
    if (!context_->on_thread())
        return D3DERR_INVALIDCALL;
    window_needed();
    flush();
    process_releases();
    if (check_reset())
        return D3DERR_DEVICELOST;
    if (TrackedFrame* frame = tracked(back_buffer_->store()))
        resolve(*frame);
    const UINT w = back_buffer_->width(), h = back_buffer_->height();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(context_->window(), &dw, &dh);
    if (window_target_) {
        // Drawn where it is shown: only the swap is left.
        if (!source && !dest && dw == static_cast<int>(w) && dh == static_cast<int>(h)) {
            context_->swap();
            return D3D_OK;
        }
        leave_window_target();
    }
    const RECT s = source ? *source : whole(w, h);
    // The blit reads only the back buffer.
    if (!inside(s, w, h))
        return D3DERR_INVALIDCALL;
    // Without a destination the picture keeps its shape on a window of another one (full screen on a wide
    // screen): scaled to fit, centred, between black bars.
    // A frame whose drawing a test discarded is not shown either (gl_testing.h).
    if (testing_discarding_back_buffer())
        return D3D_OK;
    const RECT d = dest ? *dest : platform::windows::fit_keeping_shape(s.right - s.left, s.bottom - s.top, dw, dh);
    // Nothing changed since the window showed the frame, and the window kept it: nothing to show.
    if (damage_ && window_shows(s, d, dw, dh)) {
        context_->keep_shown();
        return D3D_OK;
    }
    const GLuint from = framebuffer(back_buffer_->store(), 0);
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!dest && (d.left > 0 || d.top > 0)) {
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    // The only flip: targets keep row 0 at the top, the window's framebuffer at the bottom.
    const bool same = s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
    gl.BlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, dh - d.top, d.right, dh - d.bottom,
                       GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    context_->swap();
    if (damage_)
        note_shown(s, d, dw, dh);
    return D3D_OK;
}

bool GlDevice::holds_default_pool() const
{
    return std::any_of(stores_.begin(), stores_.end(),
                       [](const Store* s) { return s->user_made && s->pool == D3DPOOL_DEFAULT; }) ||
           std::any_of(buffers_.begin(), buffers_.end(),
                       [](const GlVertexBuffer* b) { return b->user_default_pool(); });
}

bool GlDevice::complete(D3DPRESENT_PARAMETERS& parameters) const
{
    return SUCCEEDED(direct3d_->complete(window_, parameters));
}

HRESULT GlDevice::restart(const D3DPRESENT_PARAMETERS& parameters)
{
    if (lost_ || !context_) {
        // The context was reset: every GL object went with it. A new one is made on the same window, and the
        // resources make their GL objects again at their next use (managed ones from their CPU copies).
        SDL_Window* native = context_ && !context_->own_window() ? context_->window() : nullptr;
        if (context_)
            forget_names();
        drop_batches();
        forget_draw_state();
        pending_clear_ = {};
        context_.reset();
        ++generation_;
        pending_copy_ = {};
        program_ = vertex_array_ = 0;
        vertex_stream_ = {};
        index_stream_ = {};
        window_target_ = window_probed_ = lower_left_ = false;
        samplers_[0] = samplers_[1] = 0;
        std::string error;
        context_ = Context::create(native, static_cast<int>(parameters.BackBufferWidth),
                                   static_cast<int>(parameters.BackBufferHeight), &error);
        if (!context_) {
            testing_set_error(error);
            return D3DERR_DEVICELOST;
        }
        lost_ = false;
    }
    if (!start(parameters)) {
        lost_ = true;
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

// ---- what the device was made on --------------------------------------------------------------------------------

IDirect3D9* GlDevice::direct3d() { return direct3d_; }
const D3DCAPS9& GlDevice::device_caps() const { return direct3d_->caps(); }
const D3DDISPLAYMODE& GlDevice::desktop_mode() const { return direct3d_->desktop(); }

// ---- resources --------------------------------------------------------------------------------------------------

bool GlDevice::supports(D3DRESOURCETYPE, DWORD usage, D3DFORMAT format, D3DPOOL) const
{
    // As CheckDeviceFormat answers: there is no depth buffer, and GL draws into 32-bit targets only.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return false;
    if (usage & D3DUSAGE_RENDERTARGET)
        return target_format(format);
    return texture_format(format);
}

IDirect3DTexture9* GlDevice::make_texture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                          D3DPOOL pool)
{
    // A render-target texture is drawn into at its first level alone.
    const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (target && levels > 1)
        return nullptr;
    auto* made = new GlTexture(this, width, height, target ? 1 : levels, usage, format, pool);
    if (!made->valid()) {
        made->Release();
        return nullptr;
    }
    testing_note_texture_made();
    return made;
}

IDirect3DSurface9* GlDevice::make_surface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool, bool)
{
    return new GlSurface(this, width, height, format, usage, pool, true);
}

IDirect3DVertexBuffer9* GlDevice::make_vertex_buffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    return new GlVertexBuffer(this, length, usage, fvf, pool);
}

bool GlDevice::view(IDirect3DSurface9* surface, SurfaceView& out)
{
    auto* s = dynamic_cast<GlSurface*>(surface);
    if (!s)
        return false;
    const Store& store = s->store();
    out = {s->width(),     s->height(), store.format, store.usage, store.pool, store.levels[s->level()].locked,
           s->in_texture()};
    return true;
}

bool GlDevice::view(IDirect3DBaseTexture9* texture, TextureView& out)
{
    auto* t = dynamic_cast<GlTexture*>(texture);
    if (!t || !t->valid())
        return false;
    const Store& store = t->store();
    out = {static_cast<UINT>(store.levels.size()),
           store.levels[0].width,
           store.levels[0].height,
           store.format,
           store.pool,
           0};
    for (std::size_t i = 0; i < store.levels.size() && i < 64; ++i)
        if (store.levels[i].locked)
            out.locked_levels |= std::uint64_t{1} << i;
    return true;
}

bool GlDevice::view(IDirect3DVertexBuffer9* buffer, BufferView& out)
{
    auto* b = dynamic_cast<GlVertexBuffer*>(buffer);
    if (!b)
        return false;
    out = {b->bytes().data(), static_cast<UINT>(b->bytes().size())};
    return true;
}

// ---- copies between surfaces ------------------------------------------------------------------------------------

HRESULT GlDevice::update_surface(IDirect3DSurface9* source, const RECT& r, IDirect3DSurface9* dest, POINT p)
{
    GlSurface& s = surface_of(source);
    GlSurface& d = surface_of(dest);
    if (d.store().cpu()) {
        copy_rect(s.store(), s.level(), r, d.store(), d.level(), p.x, p.y);
        return D3D_OK;
    }
    // A render target has no CPU copy: the pixels go straight into its GL texture, from the context's thread.
    if (!gl_ready())
        return D3DERR_INVALIDCALL;
    settle_for(d.store());
    flush();
    const Store::Level& level = s.store().levels[s.level()];
    std::vector<std::uint8_t> scratch;
    const std::uint8_t* pixels = s.store().read(s.level(), scratch);
    std::vector<DWORD> argb;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            argb.push_back(
                load_argb(s.store().format, pixels + static_cast<std::size_t>(y) * level.pitch +
                                                static_cast<std::size_t>(x) * stored_pixel_bytes(s.store().format)));
    untrack(d.store());
    const GLuint dest_texture = texture_name(d.store());
    texture_changing(dest_texture);
    const Api& gl = context_->use();
    gl.BindTexture(GL_TEXTURE_2D, dest_texture);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(d.level()), p.x, p.y, r.right - r.left, r.bottom - r.top,
                     GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    return D3D_OK;
}

HRESULT GlDevice::update_texture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest)
{
    Store& s = texture_of(source).store();
    Store& d = texture_of(dest).store();
    // The levels are copied between CPU copies, which a render-target texture has not.
    if (!d.cpu())
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < d.levels.size(); ++i) {
        const Store::Level& l = s.levels[i];
        copy_rect(s, i, whole(l.width, l.height), d, i, 0, 0);
    }
    return D3D_OK;
}

HRESULT GlDevice::read_target(IDirect3DSurface9* target, IDirect3DSurface9* dest)
{
    if (lost_)
        return D3DERR_DEVICELOST;
    if (!gl_ready())
        return D3DERR_INVALIDCALL;
    GlSurface& s = surface_of(target);
    GlSurface& d = surface_of(dest);
    settle_for(s.store());
    std::vector<DWORD> argb;
    if (!read_pending_copy(s.store(), s.level(), argb)) {
        flush();
        read_pixels(s.store(), s.level(), argb);
    }
    // The pixels are converted into the destination's format.
    Store::Level& level = d.store().levels[d.level()];
    const UINT bytes = stored_pixel_bytes(d.store().format);
    const bool opaque = opaque_format(s.store().format);
    std::uint8_t* pixels = d.store().pixels(d.level());
    for (UINT y = 0; y < level.height; ++y)
        for (UINT x = 0; x < level.width; ++x) {
            const DWORD c = argb[static_cast<std::size_t>(y) * level.width + x];
            store_argb(d.store().format, pixels + static_cast<std::size_t>(y) * level.pitch + x * bytes,
                       opaque ? (c | 0xFF000000u) : c);
        }
    return D3D_OK;
}

HRESULT GlDevice::stretch(IDirect3DSurface9* source, const RECT& sr, IDirect3DSurface9* dest, const RECT& dr,
                          D3DTEXTUREFILTERTYPE filter)
{
    GlSurface& s = surface_of(source);
    GlSurface& d = surface_of(dest);
    // A blit draws into a framebuffer, which only targets have.
    if (!d.store().render_target())
        return D3DERR_INVALIDCALL;
    if (lost_)
        return D3D_OK;
    if (!gl_ready())
        return D3DERR_INVALIDCALL;
    settle_for(s.store());
    // Into a target whose frame is kept: the copy is one of its entries, after the draws before it.
    if (damage_ && s.level() == 0 && d.level() == 0 && tracked(d.store())) {
        flush();
        if (keep_blit(s.store(), sr, d.store(), dr, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST))
            return D3D_OK;
    }
    settle_for(d.store());
    // A whole clear of the window still waiting, with nothing drawn over it yet, is left out when the copy covers
    // every pixel of it from elsewhere: a full-screen frame stretched over the back buffer that the frame began by
    // clearing would otherwise clear the display's every pixel first, for none of them to show.
    const auto covers = [](const RECT& r, UINT w, UINT h) {
        return r.left == 0 && r.top == 0 && r.right == static_cast<LONG>(w) && r.bottom == static_cast<LONG>(h);
    };
    if (pending_clear_.on && pending_clear_.framebuffer == 0 && batch_count_ == 0 && is_window(d.store()) &&
        !is_window(s.store()) && covers(dr, d.width(), d.height()) && inside(sr, s.width(), s.height()))
        pending_clear_ = {};
    flush();
    // A point-filtered blit from the window that scales takes the other row where a sample falls on a border:
    // the back buffer goes offscreen first. A copy of the same size maps pixel to pixel whichever way the rows
    // run, so it reads the window's rows mirrored and the back buffer stays where it is shown (a frame's probe
    // of one pixel would otherwise cost a full-frame blit at every Present from then on). Onto the window the
    // mirrored rows sample the source as the offscreen ones do.
    const bool same_size = sr.right - sr.left == dr.right - dr.left && sr.bottom - sr.top == dr.bottom - dr.top;
    if (is_window(s.store()) && !same_size)
        leave_window_target();
    if (defer_copy(s.store(), sr, d.store(), d.level(), dr))
        return D3D_OK;
    untrack(d.store());
    texture_name(s.store()); // brings a CPU copy up first
    const GLuint from = framebuffer(s.store(), s.level());
    const GLuint to = framebuffer(d.store(), d.level());
    framebuffer_changing(to);
    // The window's rows run from the bottom: its rectangles are mirrored, which the blit turns back.
    const LONG h = static_cast<LONG>(back_buffer_->height());
    const bool from_window = is_window(s.store());
    const LONG s_top = from_window ? h - sr.top : sr.top, s_bottom = from_window ? h - sr.bottom : sr.bottom;
    const bool to_window = is_window(d.store());
    const LONG d_top = to_window ? h - dr.top : dr.top, d_bottom = to_window ? h - dr.bottom : dr.bottom;
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.BlitFramebuffer(sr.left, s_top, sr.right, s_bottom, dr.left, d_top, dr.right, d_bottom, GL_COLOR_BUFFER_BIT,
                       filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    if (opaque_format(d.store().format)) {
        // A blit copies alpha too; a target without alpha keeps 255.
        gl.BindFramebuffer(GL_FRAMEBUFFER, to);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(dr.left, std::min(d_top, d_bottom), dr.right - dr.left, dr.bottom - dr.top);
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    return D3D_OK;
}

// ---- targets, scenes and Clear ----------------------------------------------------------------------------------

void GlDevice::target_changing()
{
    // The batch was drawn for the old target.
    if (gl_ready()) {
        hold_window_clear();
        flush();
    }
    // The new target's first draw may cover it whole, which begins a frame of it as a whole clear does.
    frame_probe_ = damage_;
}

void GlDevice::scene_begun()
{
    if (!gl_ready())
        return;
    process_releases();
    // A window resized under the device (made full screen without a Reset) no longer holds the back buffer.
    if (window_target_ && !may_draw_to_window())
        leave_window_target();
}

HRESULT GlDevice::clear(const std::vector<RECT>& areas, DWORD, D3DCOLOR color, float, DWORD)
{
    // A lost device draws nothing, and says nothing until Present.
    if (lost_)
        return D3D_OK;
    if (!gl_ready())
        return D3DERR_INVALIDCALL;
    GlSurface& rt = target();
    const bool whole = areas.size() == 1 && areas[0].left <= 0 && areas[0].top <= 0 &&
                       areas[0].right >= static_cast<LONG>(rt.width()) &&
                       areas[0].bottom >= static_cast<LONG>(rt.height());
    if (is_window(rt.store())) {
        settle_picture();
        if (whole)
            held_clear_ = {}; // cleared again before it was made
        restore_held_clear();
    } else if (forwarded(rt.store()) && !whole) {
        realize_picture();
    }
    flush();
    // A whole clear begins a frame of the target that is kept (gl_damage.cpp); anything else draws the rest of
    // its frame plainly.
    if (damage_ && !(whole && begin_frame(rt, color)))
        untrack(rt.store());
    if (whole)
        start_forward(rt, color);
    // A target made for this frame (a fade's picture) is cleared by the program at once: one fill, not two. Not
    // where the back buffer's draws are discarded, which would discard the clear as well.
    whole_clear_coming_ = whole && rt.level() == 0 && !testing_discarding_back_buffer() ? &rt.store() : nullptr;
    const GLuint framebuffer_name = framebuffer(rt.store(), rt.level());
    whole_clear_coming_ = nullptr;
    const bool discard = unseen(framebuffer_name);
    // The whole target waits for what comes next (see PendingClear).
    if (whole && !discard) {
        pending_clear_ = {true, framebuffer_name, color};
        return D3D_OK;
    }
    clear_now(framebuffer_name, areas, color, discard);
    return D3D_OK;
}

void GlDevice::clear_now(GLuint framebuffer_name, const std::vector<RECT>& areas, D3DCOLOR color, bool discard)
{
    if (damage_ && !discard && keep_clear(framebuffer_name, areas, color))
        return;
    GlSurface& rt = target();
    const bool opaque = opaque_format(rt.store().format);
    framebuffer_changing(framebuffer_name);
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_name);
    if (discard)
        gl.Enable(GL_RASTERIZER_DISCARD);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(color & 0xFF) / 255.0f, opaque ? 1.0f : static_cast<float>(color >> 24) / 255.0f);
    gl.Enable(GL_SCISSOR_TEST);
    for (const RECT& r : areas) {
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        const bool window = is_window(rt.store());
        gl.Scissor(r.left, window ? window_row(r.top, r.bottom - r.top) : r.top, r.right - r.left, r.bottom - r.top);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        testing_note_target_clear();
    }
    if (discard)
        gl.Disable(GL_RASTERIZER_DISCARD);
}

void GlDevice::settle_clear()
{
    if (!pending_clear_.on || !gl_ready())
        return;
    PendingClear c = pending_clear_;
    pending_clear_ = {};
    GlSurface& rt = target();
    // Made for this target: anything that changes the target arrives first and settles it.
    if (framebuffer(rt.store(), rt.level()) != c.framebuffer)
        return;
    // A picture in the window takes only opaque pixels there: one cleared to transparent is made real, and
    // cleared there (nothing else of it is in the window yet).
    if (forwarded(rt.store()) && !opaque_format(rt.store().format) && (c.colour >> 24) != 0xFF) {
        forward_.opaque = false;
        realize_picture();
        c.framebuffer = framebuffer(rt.store(), rt.level());
    }
    // As it would have been made when it arrived: never one the back buffer's draws were not discarded for.
    clear_now(c.framebuffer, {RECT{0, 0, static_cast<LONG>(rt.width()), static_cast<LONG>(rt.height())}}, c.colour,
              false);
}

bool GlDevice::covers_target(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride,
                             const DrawState& state) const
{
    // One rectangle of two triangles, pre-transformed, that writes every channel of every pixel of the whole
    // target: nothing of what was under it shows. A strip, a fan or a list: a picture drawn as a list of two
    // triangles covers as well as a strip does.
    if (!draw_cache_.layout.transformed || state.blend || state.alpha_func != 0 || state.scissor || state.cull != 0 ||
        state.fill != GL_FILL || (state.keep_alpha && !opaque_write(state)))
        return false;
    GlSurface& rt = const_cast<GlDevice*>(this)->target();
    const auto w = static_cast<float>(rt.width()), h = static_cast<float>(rt.height());
    if (viewport_.X != 0 || viewport_.Y != 0 || viewport_.Width != rt.width() || viewport_.Height != rt.height())
        return false;
    float r[4];
    if (!two_triangle_rectangle(type, count, vertices, stride, r))
        return false;
    // Each a quarter of a pixel or more past the outermost pixel centres (which lie on integers).
    return r[0] <= -0.25f && r[2] >= w - 0.75f && r[1] <= -0.25f && r[3] >= h - 0.75f;
}

bool GlDevice::two_triangle_rectangle(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride,
                                      float (&rect)[4]) const
{
    if (count != 2)
        return false;
    static constexpr UINT strip[6] = {0, 1, 2, 1, 2, 3}, fan[6] = {0, 1, 2, 0, 2, 3}, list[6] = {0, 1, 2, 3, 4, 5};
    const UINT* corners = type == D3DPT_TRIANGLESTRIP  ? strip
                          : type == D3DPT_TRIANGLEFAN  ? fan
                          : type == D3DPT_TRIANGLELIST ? list
                                                       : nullptr;
    if (corners == nullptr)
        return false;
    float v[6][4];
    const UINT n = type == D3DPT_TRIANGLELIST ? 6 : 4;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (UINT i = 0; i < n; ++i) {
        std::memcpy(v[i], vertices + static_cast<std::size_t>(i) * stride, sizeof v[i]);
        // At w 1 and inside the depth range.
        if (v[i][3] != 1.0f || !(v[i][2] >= 0.0f && v[i][2] <= 1.0f))
            return false;
        left = i == 0 ? v[i][0] : std::min(left, v[i][0]);
        right = i == 0 ? v[i][0] : std::max(right, v[i][0]);
        top = i == 0 ? v[i][1] : std::min(top, v[i][1]);
        bottom = i == 0 ? v[i][1] : std::max(bottom, v[i][1]);
    }
    // Every vertex on a corner, and each triangle on three of them: the two leave out opposite corners, else
    // they lie along different diagonals and leave a wedge between them uncovered.
    unsigned left_out[2] = {};
    for (int t = 0; t < 2; ++t) {
        unsigned held = 0;
        for (int k = 0; k < 3; ++k) {
            const float* c = v[corners[3 * t + k]];
            if ((c[0] != left && c[0] != right) || (c[1] != top && c[1] != bottom))
                return false;
            held |= 1u << ((c[0] == right ? 1u : 0u) | (c[1] == bottom ? 2u : 0u));
        }
        if (held != 0xEu && held != 0xDu && held != 0xBu && held != 0x7u)
            return false;
        left_out[t] = ~held & 0xFu;
    }
    rect[0] = left;
    rect[1] = top;
    rect[2] = right;
    rect[3] = bottom;
    // Corners 0 and 3, and 1 and 2, are opposite.
    return (left_out[0] | left_out[1]) == 0x9u || (left_out[0] | left_out[1]) == 0x6u;
}

} // namespace platform::d3d::gl
