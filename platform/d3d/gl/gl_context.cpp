#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/d3d/gl/gl_context.h"
#include "platform/core/clock.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "platform/files/paths.h"

namespace platform::d3d::gl {

namespace {

// How long a swap waits at most for the driver to finish an older frame.
constexpr GLuint64 wait_bound_ns = 1000000000;

// The context attributes are SDL's globals; they are set for our context only and given back afterwards, so
// that a renderer beside us gets the context it asked for.
class Attributes {
public:
    Attributes()
    {
        for (std::size_t i = 0; i < count; ++i)
            SDL_GL_GetAttribute(names[i], &saved_[i]);
    }
    ~Attributes()
    {
        for (std::size_t i = 0; i < count; ++i)
            SDL_GL_SetAttribute(names[i], saved_[i]);
    }
    static void core(bool robust)
    {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, robust ? SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG : 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION,
                            robust ? SDL_GL_CONTEXT_RESET_LOSE_CONTEXT : SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    }

private:
    static constexpr SDL_GLattr names[] = {SDL_GL_CONTEXT_MAJOR_VERSION,      SDL_GL_CONTEXT_MINOR_VERSION,
                                           SDL_GL_CONTEXT_PROFILE_MASK,       SDL_GL_CONTEXT_FLAGS,
                                           SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_SHARE_WITH_CURRENT_CONTEXT};
    static constexpr std::size_t count = sizeof names / sizeof names[0];
    int saved_[count] = {};
};

// Gives the thread back the context it had.
class KeepCurrent {
public:
    KeepCurrent() : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {}
    ~KeepCurrent()
    {
        if (context_)
            SDL_GL_MakeCurrent(window_, context_);
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

std::string sdl_error(const char* what)
{
    const char* text = SDL_GetError();
    return std::string(what) + ": " + (text && *text ? text : "no reason given");
}

bool version_at_least(const Api& api, int major, int minor)
{
    GLint have_major = 0, have_minor = 0;
    api.GetIntegerv(GL_MAJOR_VERSION, &have_major);
    api.GetIntegerv(GL_MINOR_VERSION, &have_minor);
    return have_major > major || (have_major == major && have_minor >= minor);
}

// A hidden GL window of our own, with no depth buffer: the device draws without one, and SDL would ask for 16
// bits a pixel of the window's size. The attribute is global (SDL reads it back from the current context only):
// it goes back to SDL's default afterwards. The game's own window is made so too (platform/window/sdl).
SDL_Window* make_hidden_window(int width, int height)
{
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("Brackenfold Direct3D", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    return window;
}

} // namespace

bool acquire_video(std::string* error)
{
    Guard guard(lock());
    // The program handles SIGINT and SIGTERM itself; SDL's quit event for them would never be delivered.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && platform::headless()) {
        // No screen: SDL's offscreen driver still gives GL through EGL, where the dummy driver gives none.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        const int result = SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (result != 0) {
            *error = sdl_error("SDL video");
            return false;
        }
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = sdl_error("SDL video");
        return false;
    }
    return true;
}

void release_video()
{
    Guard guard(lock());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// The probe's context, kept for the first device made on the probe's thread: a context costs the driver about as
// much as a frame, and the probe's would otherwise be made only to be dropped.
std::unique_ptr<Context>& spare_context()
{
    static std::unique_ptr<Context>* spare = new std::unique_ptr<Context>;
    return *spare;
}

} // namespace

const Probe& probe()
{
    static Probe result;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        if (!acquire_video(&error)) {
            result.error = error;
            return;
        }
        // A hidden GL window that lives as long as the process: SDL unloads the GL driver with its last GL
        // window, and a driver loaded afresh for every device leaves its own allocations behind each time.
        SDL_Window* keeper = make_hidden_window(1, 1);
        if (!keeper) {
            result.error = sdl_error("SDL window");
            return;
        }
        {
            KeepCurrent keep;
            std::unique_ptr<Context> context = Context::create(keeper, 1, 1, &error);
            if (context) {
                GLint size = 0;
                context->use().GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
                result.max_texture_size = size;
                result.ok = true;
                Guard guard(lock());
                spare_context() = std::move(context);
            } else {
                result.error = error;
            }
        }
        // SDL's video stays up with it.
    });
    return result;
}

std::unique_ptr<Context> Context::create(SDL_Window* window, int width, int height, std::string* error)
{
    // The probe's context, where it may be had, is moved onto this window: every window of ours is made with one
    // pixel format. Everything else is done for it as for a new one.
    SDL_Window* const asked = window;
    std::unique_ptr<Context> c = take_spare();
    const bool fresh = !c;
    if (fresh) {
        c.reset(new Context);
        if (!acquire_video(error))
            return nullptr;
        c->video_ = true;
        c->thread_ = std::this_thread::get_id();
    }
    if (!window) {
        window = make_hidden_window(width > 0 ? width : 1, height > 0 ? height : 1);
        if (!window) {
            *error = sdl_error("SDL window");
            return nullptr;
        }
        c->own_window_ = true;
    }
    c->window_ = window;
    const char* driver = SDL_GetCurrentVideoDriver();
    c->keeps_pixels_ = driver != nullptr && std::strcmp(driver, "offscreen") == 0;
    if (fresh) {
        Attributes attributes;
        // A context that reports resets is asked for first; a driver without robustness gets a plain one.
        Attributes::core(true);
        c->context_ = SDL_GL_CreateContext(window);
        if (!c->context_) {
            Attributes::core(false);
            c->context_ = SDL_GL_CreateContext(window);
        }
    }
    if (!c->context_) {
        *error = sdl_error("OpenGL 3.3 core context");
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window, c->context_) != 0) {
        if (!fresh) {
            c.reset(); // a window the probe's context does not take gets a context of its own
            return create(asked, width, height, error);
        }
        *error = sdl_error("OpenGL make current");
        return nullptr;
    }
    if (fresh) {
        const char* missing = nullptr;
        if (!c->api_.load(&missing)) {
            *error = std::string("OpenGL 3.3 core context: no entry point ") + missing;
            return nullptr;
        }
        if (!version_at_least(c->api_, 3, 3)) {
            *error = std::string("OpenGL 3.3 core context: the driver gives ") +
                     reinterpret_cast<const char*>(c->api_.GetString(GL_VERSION));
            return nullptr;
        }
        if (!c->api_.ClipControl && version_at_least(c->api_, 4, 5))
            c->api_.ClipControl = reinterpret_cast<PFNGLCLIPCONTROLPROC>(SDL_GL_GetProcAddress("glClipControl"));
        if (c->api_.ClipControl) {
            c->api_.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
            c->clip_control_ = true;
        }
    }
    SDL_GL_SetSwapInterval(0);
    c->window_id_ = SDL_GetWindowID(window);
    SDL_AddEventWatch(&Context::watch_window, c.get());
    c->watching_ = true;
    return c;
}

std::unique_ptr<Context> Context::take_spare()
{
    std::unique_ptr<Context> c;
    {
        Guard guard(lock());
        std::unique_ptr<Context>& spare = spare_context();
        if (!spare || !spare->on_thread())
            return nullptr;
        c = std::move(spare);
    }
    // It watched the probe's window.
    SDL_DelEventWatch(&Context::watch_window, c.get());
    c->watching_ = false;
    c->window_id_ = 0;
    return c;
}

int Context::watch_window(void* self, SDL_Event* event)
{
    auto* c = static_cast<Context*>(self);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != c->window_id_)
        return 0;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        c->exposed_.store(true);
        break;
    default:
        break;
    }
    return 0;
}

Context::~Context()
{
    if (watching_)
        SDL_DelEventWatch(&Context::watch_window, this);
    // The frames' fences go with the context.
    if (context_)
        SDL_GL_DeleteContext(context_);
    if (own_window_ && window_)
        SDL_DestroyWindow(window_);
    if (video_)
        release_video();
}

const Api& Context::use()
{
    if (!on_thread())
        testing_note_off_thread_call();
    if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != window_)
        SDL_GL_MakeCurrent(window_, context_);
    return api_;
}

void Context::resize(int width, int height)
{
    if (own_window_ && width > 0 && height > 0)
        SDL_SetWindowSize(window_, width, height);
}

bool Context::was_reset()
{
    const Api& api = use();
    return api.GetGraphicsResetStatus && api.GetGraphicsResetStatus() != GL_NO_ERROR;
}

void Context::choose_swap_interval()
{
    // A swap that waits for the display's refresh spares the loop's own pacing a frame's drawing it would never
    // show. Only on the machine's clock: a loop on a replaced clock (a replay, a fast-forward) runs as fast as it
    // can and must not be held to the display. A driver that refuses the interval (or has no refresh to honour,
    // as Xvfb and SDL's offscreen driver) leaves the pacing to the loop, at most 60 presents a second.
    const int machine = dynamic_cast<platform::RealClock*>(&platform::clock()) != nullptr ? 1 : 0;
    if (machine == on_machine_clock_)
        return;
    on_machine_clock_ = machine;
    swap_interval_ = machine != 0 && SDL_GL_SetSwapInterval(1) == 0 ? 1 : 0;
    if (swap_interval_ == 0)
        SDL_GL_SetSwapInterval(0);
}

void Context::keep_shown()
{
    use();
    choose_swap_interval();
}

void Context::swap()
{
    const Api& gl = use();
    choose_swap_interval();
    SDL_GL_SwapWindow(window_);
    if (GLsync frame = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
        frames_.push_back(frame);
    while (frames_.size() > max_frames_ahead) {
        // Bounded: a driver that never signals (a lost context) costs a second a frame, never a hang.
        gl.ClientWaitSync(frames_.front(), GL_SYNC_FLUSH_COMMANDS_BIT, wait_bound_ns);
        gl.DeleteSync(frames_.front());
        frames_.pop_front();
    }
}

int Context::frames_in_flight()
{
    const Api& gl = use();
    int pending = 0;
    for (GLsync frame : frames_) {
        GLint status = GL_SIGNALED;
        gl.GetSynciv(frame, GL_SYNC_STATUS, 1, nullptr, &status);
        pending += status == GL_SIGNALED ? 0 : 1;
    }
    return pending;
}

} // namespace platform::d3d::gl
