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
// drawable of the back buffer's size. When a Present scales or the window stops fitting, the frame is copied into
// the offscreen store and the device stays offscreen until its next Reset.
#include <algorithm>

#include "platform/d3d/gl/gl_device.h"

namespace platform::d3d::gl {

bool GlDevice::may_draw_to_window() const
{
    if (!context_ || !context_->clip_control() || !back_buffer_ || !testing_window_target_allowed())
        return false;
    if (parameters_.SwapEffect == D3DSWAPEFFECT_COPY)
        return false;
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(context_->window(), &dw, &dh);
    return dw == static_cast<int>(back_buffer_->width()) && dh == static_cast<int>(back_buffer_->height()) &&
           dh >= 4 && dw >= 4;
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
    flush();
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
    if (!is_window(source) || is_window(dest) || level >= dest.levels.size())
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

int GlDevice::window_row(int top, int height) const
{
    return static_cast<int>(back_buffer_->height()) - top - height;
}

void GlDevice::set_origin(bool lower_left)
{
    if (lower_left == lower_left_ || !context_->clip_control())
        return;
    context_->use().ClipControl(lower_left ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    lower_left_ = lower_left;
}

} // namespace platform::d3d::gl
