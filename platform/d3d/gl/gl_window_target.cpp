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
