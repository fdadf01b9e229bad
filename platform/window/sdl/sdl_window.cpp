// The SDL2 window backend: one SDL window for each shown top-level window, SDL's events turned into window
// messages, SDL's cursors and clipboard.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "platform/core/encoding.h"
#include "platform/window/backend.h"
#include "platform/window/sdl/event_translator.h"
#include "platform/window/sdl/x11_frame.h"

namespace platform::windows {

namespace {

SDL_SystemCursor system_shape(int idc)
{
    switch (idc) {
    case 32513:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514:
        return SDL_SYSTEM_CURSOR_WAIT;
    case 32515:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648:
        return SDL_SYSTEM_CURSOR_NO;
    case 32649:
        return SDL_SYSTEM_CURSOR_HAND;
    case 32650:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

class SdlBackend final : public Backend {
public:
    SdlBackend() { wake_event_ = SDL_RegisterEvents(1); }

    ~SdlBackend() override
    {
        for (auto& [h, n] : natives_)
            if (n.window)
                SDL_DestroyWindow(n.window);
        if (made_cursor_)
            SDL_FreeCursor(made_cursor_);
        for (auto& [id, c] : system_cursors_)
            SDL_FreeCursor(c);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last user of SDL ends it whole, which also closes its desktop bus connections.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }

    bool headless() const override { return false; }

    void poll(std::vector<Input>& out) override
    {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == wake_event_ || e.type == SDL_QUIT)
                continue; // the windows' own close requests say what SDL_QUIT would
            for (Input& in : translator_.translate(e)) {
                // A move or resize event may be older than a change the program made since; the window's
                // place now is what counts.
                if (in.kind == Input::Kind::moved || in.kind == Input::Kind::resized) {
                    auto it = natives_.find(in.hwnd);
                    if (it == natives_.end() || !it->second.window)
                        continue;
                    if (in.kind == Input::Kind::moved)
                        SDL_GetWindowPosition(it->second.window, &in.x, &in.y);
                    else
                        SDL_GetWindowSize(it->second.window, &in.x, &in.y);
                }
                out.push_back(in);
            }
        }
    }

    void wait(std::uint32_t ms) override { SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)); }

    void wake() override
    {
        if (wake_event_ == static_cast<Uint32>(-1))
            return;
        SDL_Event e{};
        e.type = wake_event_;
        SDL_PushEvent(&e);
    }

    void created(const WindowView& view) override
    {
        natives_[view.hwnd] = Native{};
        update(view);
    }

    void update(const WindowView& view) override
    {
        auto it = natives_.find(view.hwnd);
        if (it == natives_.end())
            return;
        Native& n = it->second;
        if (!n.window && !view.visible) {
            n.view = view;
            return;
        }
        if (!n.window) {
            n.view = view;
            if (!make_window(n))
                return;
        }
        WindowView& was = n.view;
        if (view.title != was.title) {
            std::string title = platform::wide_to_utf8(view.title);
            SDL_SetWindowTitle(n.window, title.c_str());
        }
        if (view.framed != was.framed) {
            SDL_SetWindowBordered(n.window, view.framed ? SDL_TRUE : SDL_FALSE);
            // SDL's own frame hints replace ours.
            if (view.framed)
                offer_frame_functions(n.window, view.maximizable);
        }
        bool mode_changed = view.fullscreen != was.fullscreen || view.mode_width != was.mode_width ||
                            view.mode_height != was.mode_height;
        if (view.fullscreen && mode_changed) {
            // The display keeps its own mode whatever mode the program asked for: the renderer fits the picture
            // into the screen at its own shape (display.h).
            SDL_SetWindowFullscreen(n.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else if (!view.fullscreen && was.fullscreen) {
            SDL_SetWindowFullscreen(n.window, 0);
        }
        if (!view.fullscreen) {
            int w = std::max<int>(1, view.client.right - view.client.left);
            int h = std::max<int>(1, view.client.bottom - view.client.top);
            if (mode_changed || w != was.client.right - was.client.left || h != was.client.bottom - was.client.top)
                SDL_SetWindowSize(n.window, w, h);
            if (mode_changed || view.client.left != was.client.left || view.client.top != was.client.top)
                SDL_SetWindowPosition(n.window, view.client.left, view.client.top);
        }
        if (view.visible && !was.visible)
            SDL_ShowWindow(n.window);
        else if (!view.visible && was.visible)
            SDL_HideWindow(n.window);
        if (view.minimized && !was.minimized)
            SDL_MinimizeWindow(n.window);
        else if (view.maximized && !was.maximized)
            SDL_MaximizeWindow(n.window);
        else if (!view.minimized && !view.maximized && (was.minimized || was.maximized))
            SDL_RestoreWindow(n.window);
        n.view = view;
    }

    void destroyed(HWND hwnd) override
    {
        auto it = natives_.find(hwnd);
        if (it == natives_.end())
            return;
        if (it->second.window) {
            translator_.unbind(SDL_GetWindowID(it->second.window));
            SDL_DestroyWindow(it->second.window);
        }
        natives_.erase(it);
    }

    void set_icon(HWND hwnd, const CursorShape* icon) override
    {
        auto it = natives_.find(hwnd);
        if (it == natives_.end())
            return;
        Native& n = it->second;
        n.icon = icon != nullptr ? *icon : CursorShape{};
        if (n.window)
            apply_icon(n);
    }

    void raise(HWND hwnd) override
    {
        auto it = natives_.find(hwnd);
        if (it != natives_.end() && it->second.window)
            SDL_RaiseWindow(it->second.window);
    }

    // The renderer may ask before the window is shown: it gets a hidden one.
    void* native(HWND hwnd) override
    {
        auto it = natives_.find(hwnd);
        if (it == natives_.end())
            return nullptr;
        if (!it->second.window)
            make_window(it->second);
        return it->second.window;
    }

    SIZE screen_size() override
    {
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(0, &mode) == 0)
            return SIZE{mode.w, mode.h};
        return SIZE{1024, 768};
    }

    RECT work_area() override
    {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(0, &r) == 0)
            return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
        SIZE s = screen_size();
        return RECT{0, 0, s.cx, s.cy};
    }

    void set_cursor(const CursorShape* shape, bool visible) override
    {
        if (shape) {
            SDL_Cursor* c = nullptr;
            SDL_Cursor* made = nullptr;
            if (shape->system) {
                auto it = system_cursors_.find(shape->system);
                if (it == system_cursors_.end())
                    it = system_cursors_.emplace(shape->system, SDL_CreateSystemCursor(system_shape(shape->system)))
                             .first;
                c = it->second;
            } else if (!shape->argb.empty()) {
                SDL_Surface* surface =
                    SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(shape->argb.data()), shape->width,
                                                       shape->height, 32, shape->width * 4, SDL_PIXELFORMAT_ARGB8888);
                if (surface) {
                    made = SDL_CreateColorCursor(surface, shape->hot_x, shape->hot_y);
                    SDL_FreeSurface(surface);
                }
                c = made;
            }
            if (c)
                SDL_SetCursor(c);
            if (made || !shape->system) {
                if (made_cursor_)
                    SDL_FreeCursor(made_cursor_);
                made_cursor_ = made;
            }
        }
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void warp_cursor(int x, int y) override { SDL_WarpMouseGlobal(x, y); }

    std::optional<POINT> cursor_position() override
    {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return POINT{x, y};
    }

    void capture_mouse(bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

    std::optional<std::string> clipboard_text() override
    {
        if (!SDL_HasClipboardText())
            return std::nullopt;
        char* text = SDL_GetClipboardText();
        if (!text)
            return std::nullopt;
        std::string out = text;
        SDL_free(text);
        return out;
    }

    void set_clipboard_text(const std::string& utf8) override { SDL_SetClipboardText(utf8.c_str()); }

private:
    struct Native {
        SDL_Window* window = nullptr;
        WindowView view;  // what the SDL window shows now
        CursorShape icon; // no pixels: the desktop's default
    };

    static void apply_icon(Native& n)
    {
        if (n.icon.argb.empty())
            return;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(n.icon.argb.data(), n.icon.width, n.icon.height, 32,
                                                                  n.icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface == nullptr)
            return;
        SDL_SetWindowIcon(n.window, surface);
        SDL_FreeSurface(surface);
    }

    // A hidden SDL window at the place of the view; the view then describes it as hidden and windowed, so that
    // the next update applies the rest.
    bool make_window(Native& n)
    {
        const WindowView& view = n.view;
        std::string title = platform::wide_to_utf8(view.title);
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (!view.framed)
            flags |= SDL_WINDOW_BORDERLESS;
        int w = std::max<int>(1, view.client.right - view.client.left);
        int h = std::max<int>(1, view.client.bottom - view.client.top);
        {
            // The window's GL surface gets no depth buffer: the Direct3D layer over it draws without one, and
            // SDL would ask for 16 bits a pixel of the window's size. The attribute is global (SDL reads it
            // back from the current context only): it goes back to SDL's default afterwards, as the Direct3D
            // layer's own windows do (platform/d3d/gl/gl_context.cpp).
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
            n.window = SDL_CreateWindow(title.c_str(), view.client.left, view.client.top, w, h, flags);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        }
        if (!n.window) // a display without OpenGL still shows the window
            n.window = SDL_CreateWindow(title.c_str(), view.client.left, view.client.top, w, h,
                                        flags & ~static_cast<Uint32>(SDL_WINDOW_OPENGL));
        if (!n.window) {
            std::fprintf(stderr, "window: SDL cannot make a window: %s\n", SDL_GetError());
            return false;
        }
        translator_.bind(SDL_GetWindowID(n.window), view.hwnd, view.double_clicks);
        if (view.framed)
            offer_frame_functions(n.window, view.maximizable);
        apply_icon(n);
        n.view.visible = false;
        n.view.fullscreen = false;
        n.view.mode_width = n.view.mode_height = 0;
        n.view.minimized = n.view.maximized = false;
        return true;
    }
    std::map<HWND, Native> natives_;
    EventTranslator translator_;
    Uint32 wake_event_ = static_cast<Uint32>(-1);
    std::map<int, SDL_Cursor*> system_cursors_;
    SDL_Cursor* made_cursor_ = nullptr;
};

} // namespace

Backend* make_sdl_backend(bool any_driver)
{
    // Windows leaves a full-screen program on the screen when it loses the focus.
    // SDL would turn SIGINT and SIGTERM into a quit event, which the message pump does not deliver: the program
    // installs its own handlers, and until then a signal ends the process as it would any other.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window: no desktop (%s); running without windows on the screen\n", SDL_GetError());
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!any_driver && driver && (std::string(driver) == "dummy" || std::string(driver) == "offscreen")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_StartTextInput();
    return new SdlBackend;
}

} // namespace platform::windows
