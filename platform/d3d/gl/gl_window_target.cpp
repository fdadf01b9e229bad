// The back buffer drawn straight into the window's framebuffer. An offscreen back buffer costs a full-frame blit
// at every Present and a frame's worth of memory; where nothing needs it, the draws go into the window's own
// framebuffer and Present only swaps.
//
// That framebuffer's row 0 is the bottom row, where every target's is the top one. Draws into it keep the
// vertices they would have for a target and take the lower-left clip origin instead, which mirrors them into the
// window the right way up; viewports, scissor rectangles, clears, reads and blits count their rows from the
// bottom there. Its edges may take the other fill rule, so the driver is probed for it once more.
//
// The window's framebuffer is used only where it can stand for the back buffer whole: with clip control (the
// origin can be switched), a swap that does not promise to keep the back buffer (not D3DSWAPEFFECT_COPY), and a
// drawable of the back buffer's size; and, where the back buffer's frames are kept and redrawn where they changed
// (gl_damage.cpp), a window that keeps its pixels from one frame to the next. When a Present scales or the window
// stops fitting, the frame is copied into the offscreen store and the device stays offscreen until its next Reset.
#include <algorithm>
#include <cstring>

#include "platform/d3d/gl/gl_device.h"

namespace platform::d3d::gl {

namespace {

// The window's pixels copied into a picture of its size (its rows run the other way), which is known to be
// opaque: the window may keep no alpha of its own.
void copy_window_into(const Api& gl, GLuint framebuffer, GLint w, GLint h)
{
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace

bool GlDevice::may_draw_to_window() const
{
    if (!context_ || !context_->clip_control() || !back_buffer_ || !testing_window_target_allowed())
        return false;
    // A back buffer redrawn where it changed keeps its pixels between frames: in the window where the window
    // keeps them (a pbuffer, whose store would only be a second copy of the frame), else in its own store.
    if (damage_ && !context_->keeps_pixels())
        return false;
    if (parameters_.SwapEffect == D3DSWAPEFFECT_COPY)
        return false;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(context_->window(), &dw, &dh);
    return dw == static_cast<int>(back_buffer_->width()) && dh == static_cast<int>(back_buffer_->height()) && dh >= 4 &&
           dw >= 4;
}

void GlDevice::enter_window_target()
{
    forget_draw_state();
    window_target_ = may_draw_to_window();
    if (window_target_ && !window_probed_) {
        probe_fill_rule(true);
        window_probed_ = true;
    }
}

void GlDevice::leave_window_target()
{
    if (!window_target_)
        return;
    window_needed();
    flush();
    // Its kept draws go into the window, whose pixels the store takes; its next frame is drawn whole.
    untrack(back_buffer_->store());
    window_target_ = false;
    forget_draw_state();
    // The offscreen store is made now (black) and takes the frame so far; the window's rows run the other way.
    const GLuint to = framebuffer(back_buffer_->store(), 0);
    const auto w = static_cast<GLint>(back_buffer_->width()), h = static_cast<GLint>(back_buffer_->height());
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    set_origin(false);
}

bool GlDevice::defer_copy(Store& source, const RECT& from, Store& dest, UINT level, const RECT& to)
{
    // A window whose frame is kept may take draws before the copy is made; it is made at once.
    if (damage_ || !is_window(source) || is_window(dest) || level >= dest.levels.size())
        return false;
    const Store::Level& l = dest.levels[level];
    const LONG w = to.right - to.left, h = to.bottom - to.top;
    // The whole level, from a rectangle of the same size: the read then holds nothing the copy did not make.
    if (to.left != 0 || to.top != 0 || w != static_cast<LONG>(l.width) || h != static_cast<LONG>(l.height) ||
        from.right - from.left != w || from.bottom - from.top != h || w * h > max_pending_copy_pixels)
        return false;
    pending_copy_ = {&dest, level, from};
    return true;
}

void GlDevice::settle_copy()
{
    if (!pending_copy_.store)
        return;
    const PendingCopy copy = pending_copy_;
    pending_copy_ = {};
    if (!gl_ready() || !window_target_)
        return;
    const Store::Level& l = copy.store->levels[copy.level];
    const LONG h = static_cast<LONG>(back_buffer_->height());
    const Api& gl = context_->use();
    texture_name(*copy.store);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer(*copy.store, copy.level));
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.BlitFramebuffer(copy.from.left, h - copy.from.top, copy.from.right, h - copy.from.bottom, 0, 0,
                       static_cast<GLint>(l.width), static_cast<GLint>(l.height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (opaque_format(copy.store->format)) {
        // A blit copies alpha too; a target without alpha keeps 255.
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer(*copy.store, copy.level));
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
}

bool GlDevice::read_pending_copy(Store& store, UINT level, std::vector<DWORD>& argb)
{
    if (pending_copy_.store != &store || pending_copy_.level != level || batch_count_ != 0 || !window_target_)
        return false;
    const RECT r = pending_copy_.from;
    pending_copy_ = {};
    const auto w = static_cast<GLsizei>(r.right - r.left), h = static_cast<GLsizei>(r.bottom - r.top);
    argb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(r.left, window_row(r.top, h), w, h, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    for (GLsizei y = 0; y < h / 2; ++y)
        std::swap_ranges(argb.begin() + static_cast<std::ptrdiff_t>(y) * w,
                         argb.begin() + static_cast<std::ptrdiff_t>(y + 1) * w,
                         argb.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * w);
    // The target gets the pixels too, as the copy would have left them; a target without alpha holds 255.
    std::vector<DWORD> stored = argb;
    if (opaque_format(store.format))
        for (DWORD& c : stored)
            c |= 0xFF000000u;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture_name(store));
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, stored.data());
    return true;
}

// ---- a picture of the window's size drawn in the window ---------------------------------------------------------

void GlDevice::hold_window_clear()
{
    // The window leaves the target with nothing but its whole clear, not yet made: the clear waits aside.
    // Not where the window's frame is kept: its whole clear begins that frame.
    if (damage_ || !window_target_ || !pending_clear_.on || pending_clear_.framebuffer != 0 || batch_count_ != 0 ||
        pending_copy_.store || forward_.picture || held_clear_.on || !is_window(target().store()) ||
        testing_discarding_back_buffer() || !testing_picture_in_window_allowed())
        return;
    held_clear_ = {true, pending_clear_.colour};
    pending_clear_ = {};
}

void GlDevice::start_forward(GlSurface& rt, D3DCOLOR colour)
{
    const bool opaque = opaque_format(rt.store().format) || (colour >> 24) == 0xFF;
    if (forwarded(rt.store())) {
        forward_.opaque = opaque; // all of it is the clear now
        return;
    }
    if (damage_ || !held_clear_.on || forward_.picture || !window_target_ || rt.level() != 0 || is_window(rt.store()) ||
        !rt.store().render_target() || rt.width() != back_buffer_->width() || rt.height() != back_buffer_->height() ||
        testing_discarding_back_buffer() || !testing_picture_in_window_allowed())
        return;
    forward_ = {&rt.store(), opaque, false};
    forget_draw_state();
}

bool GlDevice::forward_keeps(bool covers, bool opaque_fragments, const DrawState& s)
{
    // Alpha 1 wherever the draw reaches, whatever the picture held there: a fragment of alpha 1 written, kept
    // as the larger alpha, or laid over with source-alpha (or premultiplied) blending.
    const bool writes_one =
        s.keep_alpha ||
        (opaque_fragments && (!s.blend || s.op_alpha == GL_MAX ||
                              (s.op_alpha == GL_FUNC_ADD && (s.src_alpha == GL_ONE || s.src_alpha == GL_SRC_ALPHA) &&
                               s.dst_alpha == GL_ONE_MINUS_SRC_ALPHA)));
    // Alpha 1 kept where the picture had it: the larger alpha is 1 whatever the fragment's.
    const bool keeps_one = writes_one || (s.blend && s.op_alpha == GL_MAX);
    if ((covers && writes_one) || (forward_.opaque && keeps_one)) {
        forward_.opaque = true;
        return true;
    }
    realize_picture();
    return false;
}

bool GlDevice::shows_picture(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride) const
{
    auto* texture = dynamic_cast<GlTexture*>(textures_[0]);
    if (!texture || &texture->store() != forward_.picture || !opaque_format(back_buffer_->store().format))
        return false;
    // The texel itself: the first stage gives the texture's colour, alone or times a white diffuse, and no
    // stage follows; nothing but blending that gives an opaque fragment its own colour.
    const auto& st = states_.stages[0];
    const DWORD op = st[D3DTSS_COLOROP], a1 = st[D3DTSS_COLORARG1], a2 = st[D3DTSS_COLORARG2];
    const bool texel = (op == D3DTOP_SELECTARG1 && a1 == D3DTA_TEXTURE) ||
                       (op == D3DTOP_SELECTARG2 && a2 == D3DTA_TEXTURE) ||
                       (op == D3DTOP_MODULATE &&
                        ((a1 == D3DTA_TEXTURE && a2 == D3DTA_DIFFUSE) || (a1 == D3DTA_DIFFUSE && a2 == D3DTA_TEXTURE)));
    if (!texel || states_.stages[1][D3DTSS_COLOROP] != D3DTOP_DISABLE || st[D3DTSS_TEXCOORDINDEX] != 0 ||
        st[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE)
        return false;
    const auto& rs = states_.render;
    if (rs[D3DRS_ALPHABLENDENABLE] &&
        !(rs[D3DRS_BLENDOP] == D3DBLENDOP_ADD && rs[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA &&
          (rs[D3DRS_SRCBLEND] == D3DBLEND_ONE || rs[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA)))
        return false;
    const DWORD func = rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : static_cast<DWORD>(D3DCMP_ALWAYS);
    const DWORD ref = rs[D3DRS_ALPHAREF] & 0xFF;
    if (func != D3DCMP_ALWAYS && func != D3DCMP_GREATEREQUAL &&
        !((func == D3DCMP_GREATER || func == D3DCMP_NOTEQUAL) && ref < 0xFF))
        return false;
    if (rs[D3DRS_FOGENABLE] || rs[D3DRS_FILLMODE] != D3DFILL_SOLID)
        return false;
    const auto w = static_cast<LONG>(back_buffer_->width()), h = static_cast<LONG>(back_buffer_->height());
    if (viewport_.X != 0 || viewport_.Y != 0 || viewport_.Width != static_cast<DWORD>(w) ||
        viewport_.Height != static_cast<DWORD>(h))
        return false;
    if (rs[D3DRS_SCISSORTESTENABLE] && (states_.scissor.left > 0 || states_.scissor.top > 0 ||
                                        states_.scissor.right < w || states_.scissor.bottom < h))
        return false;
    // Pixel for pixel: the rectangle's edges half a pixel outside the outermost pixel centres, and the
    // picture's corners on its corners, so that every pixel centre samples a texel's centre.
    const VertexLayout layout = layout_of(states_.fvf);
    float r[4];
    if (!layout.transformed || layout.tex_count == 0 || layout.tex_floats[0] < 2 ||
        !two_triangle_rectangle(type, count, vertices, stride, r) || r[0] != -0.5f || r[1] != -0.5f ||
        r[2] != static_cast<float>(w) - 0.5f || r[3] != static_cast<float>(h) - 0.5f)
        return false;
    const UINT n = type == D3DPT_TRIANGLELIST ? 6 : 4;
    for (UINT i = 0; i < n; ++i) {
        const std::uint8_t* p = vertices + static_cast<std::size_t>(i) * stride;
        const float u = read_float(p + layout.tex_offset[0]), v = read_float(p + layout.tex_offset[0] + 4);
        if (u != (read_float(p) == r[0] ? 0.0f : 1.0f) || v != (read_float(p + 4) == r[1] ? 0.0f : 1.0f))
            return false;
        DWORD diffuse = 0xFFFFFFFFu;
        if (layout.diffuse >= 0)
            std::memcpy(&diffuse, p + layout.diffuse, 4);
        if (diffuse != 0xFFFFFFFFu)
            return false;
    }
    // Neither triangle culled, as they wind on the screen (rows down): CCW culling drops the ones whose
    // cross product is negative, CW the positive ones.
    const DWORD cull = rs[D3DRS_CULLMODE];
    if (cull != D3DCULL_NONE) {
        static constexpr UINT strip[6] = {0, 1, 2, 2, 1, 3}, fan[6] = {0, 1, 2, 0, 2, 3}, list[6] = {0, 1, 2, 3, 4, 5};
        const UINT* t = type == D3DPT_TRIANGLESTRIP ? strip : type == D3DPT_TRIANGLEFAN ? fan : list;
        for (int k = 0; k < 2; ++k) {
            float x[3], y[3];
            for (int j = 0; j < 3; ++j) {
                const std::uint8_t* p = vertices + static_cast<std::size_t>(t[3 * k + j]) * stride;
                x[j] = read_float(p);
                y[j] = read_float(p + 4);
            }
            const float cross = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
            if ((cull == D3DCULL_CCW && cross < 0) || (cull == D3DCULL_CW && cross > 0) ||
                (cull != D3DCULL_CCW && cull != D3DCULL_CW))
                return false;
        }
    }
    return true;
}

void GlDevice::realize_picture()
{
    if (!forward_.picture || forward_.shown)
        return;
    Store& picture = *forward_.picture;
    // Known opaque, its pixels are in the window (drawn there first); else nothing of it is but its whole
    // clear, still to be made.
    const bool in_window = forward_.opaque;
    if (in_window)
        flush();
    const bool clear_coming =
        !in_window && pending_clear_.on && pending_clear_.framebuffer == 0 && &target().store() == &picture;
    forward_ = {};
    forget_draw_state();
    // Made with the pixels it is to have, so a new texture's black is left out.
    whole_clear_coming_ = in_window || clear_coming ? &picture : nullptr;
    const GLuint name = framebuffer(picture, 0);
    whole_clear_coming_ = nullptr;
    if (in_window)
        copy_window_into(context_->use(), name, static_cast<GLint>(back_buffer_->width()),
                         static_cast<GLint>(back_buffer_->height()));
    else if (clear_coming)
        pending_clear_.framebuffer = name;
    restore_held_clear();
}

void GlDevice::keep_picture()
{
    if (!forward_.picture || !forward_.shown)
        return;
    Store& picture = *forward_.picture;
    forward_ = {};
    forget_draw_state();
    whole_clear_coming_ = &picture;
    const GLuint name = framebuffer(picture, 0);
    whole_clear_coming_ = nullptr;
    copy_window_into(context_->use(), name, static_cast<GLint>(back_buffer_->width()),
                     static_cast<GLint>(back_buffer_->height()));
}

void GlDevice::settle_picture()
{
    if (forward_.shown)
        keep_picture();
    else
        realize_picture();
}

void GlDevice::restore_held_clear()
{
    if (!held_clear_.on)
        return;
    const D3DCOLOR colour = held_clear_.colour;
    held_clear_ = {};
    // Draws of a picture that went from another thread may still wait for the window: they come before it.
    if (window_batches())
        flush();
    // On the window, it waits again for what comes next; else it is made now.
    if (is_window(target().store()) && !pending_clear_.on) {
        pending_clear_ = {true, 0, colour};
        return;
    }
    const bool opaque = opaque_format(back_buffer_->store().format);
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(colour & 0xFF) / 255.0f,
                  opaque ? 1.0f : static_cast<float>(colour >> 24) / 255.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    testing_note_target_clear();
}

bool GlDevice::window_batches() const
{
    for (std::size_t i = 0; i < batch_count_; ++i)
        if (batches_[i].state.framebuffer == 0)
            return true;
    return false;
}

void GlDevice::window_needed()
{
    if (!gl_ready())
        return;
    settle_picture();
    restore_held_clear();
}

void GlDevice::settle_for(Store& store)
{
    // A frame kept aside is drawn before its pixels are read or copied.
    if (TrackedFrame* frame = tracked(store); frame && frame->recording) {
        flush();
        resolve(*frame);
    }
    if (forward_.picture == &store)
        settle_picture();
    if (is_window(store))
        window_needed();
}

int GlDevice::window_row(int top, int height) const { return static_cast<int>(back_buffer_->height()) - top - height; }

void GlDevice::set_origin(bool lower_left)
{
    if (lower_left == lower_left_ || !context_->clip_control())
        return;
    context_->use().ClipControl(lower_left ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    lower_left_ = lower_left;
}

} // namespace platform::d3d::gl
