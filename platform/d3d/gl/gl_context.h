#pragma once
// One OpenGL 3.3 core context on an SDL window: the focus window's own SDL window on a desktop, or a hidden
// window of the backend's own on SDL's offscreen driver (EGL, llvmpipe) when the window system has no screen.
// Only the thread that made the context calls GL through it; every use makes it current again when another
// context (SDL's renderer, say) took the thread meanwhile.
#include <SDL.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "platform/d3d/gl/gl_api.h"

namespace platform::d3d::gl {

// Holds one reference to SDL's video subsystem, started on the offscreen driver when the run is headless and
// SDL_VIDEODRIVER names none. False, with SDL's error text, when video cannot start.
bool acquire_video(std::string* error);
void release_video();

// What a context of this machine offers, found once per process; the context it was found with is the first
// device's made on the same thread.
struct Probe {
    bool ok = false;
    std::string error; // SDL's or GL's text when !ok
    int max_texture_size = 0;
};
const Probe& probe();

class Context {
public:
    // A context on window, or on a hidden window of width x height of its own when window is null. Null, with
    // the reason in *error, when no 3.3 core context can be had.
    static std::unique_ptr<Context> create(SDL_Window* window, int width, int height, std::string* error);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The entry points, with this context current on the calling thread.
    const Api& use();
    bool on_thread() const { return std::this_thread::get_id() == thread_; }

    SDL_Window* window() const { return window_; }
    bool own_window() const { return own_window_; }
    // The backend's own window follows the back buffer's size.
    void resize(int width, int height);
    // True when the top-left rule of Direct3D is had through glClipControl.
    bool clip_control() const { return clip_control_; }
    // True when the window's framebuffer holds its pixels from one frame to the next, swaps included: SDL's
    // offscreen driver gives each window an EGL pbuffer, which a swap leaves as it was.
    bool keeps_pixels() const { return keeps_pixels_; }
    // True once the driver reports that the context was reset (it must then be made anew).
    bool was_reset();
    // Shows the frame, then holds the program back while the driver is more than max_frames_ahead frames behind.
    void swap();
    // True once since the window was exposed, shown or resized: what it shows must be drawn again.
    bool take_exposed() { return exposed_.exchange(false); }
    // A Present that leaves the window as it is shows no frame, and holds to the clock's choice as a swap does.
    void keep_shown();
    // Presented frames the driver may still be drawing.
    int frames_in_flight();
    // The swap interval in force: 1 while the program runs on the machine's clock and the driver took it (each
    // swap then waits for the display's refresh), else 0.
    int swap_interval() const { return swap_interval_; }

    // A driver that draws on threads of its own (llvmpipe) takes a frame's commands at the swap and returns; a
    // program that presents faster than it draws (a loop on a manual clock, a fast-forward) would otherwise
    // queue frames and the memory they hold without bound. Direct3D 9 holds Present back the same way. One frame
    // ahead still lets the program build a frame while the driver draws the last; each frame more held about
    // 13 MB more at the farm day's peak.
    static constexpr std::size_t max_frames_ahead = 1;

private:
    Context() = default;
    // The probe's context, when it was made on this thread and no device took it yet; null otherwise.
    static std::unique_ptr<Context> take_spare();

    SDL_Window* window_ = nullptr;
    bool own_window_ = false;
    SDL_GLContext context_ = nullptr;
    std::thread::id thread_;
    Api api_;
    bool clip_control_ = false;
    bool keeps_pixels_ = false;
    bool video_ = false;
    // One fence after each swap still waited for, oldest first.
    std::deque<GLsync> frames_;
    int swap_interval_ = 0;
    // Whether the last swap found the machine's clock installed (-1: no swap yet).
    int on_machine_clock_ = -1;
    void choose_swap_interval();
    // Window events reach the watch on the thread that pumps them.
    static int watch_window(void* self, SDL_Event* event);
    std::atomic<bool> exposed_{false};
    bool watching_ = false;
    Uint32 window_id_ = 0;
};

} // namespace platform::d3d::gl
