// The headless window backend: a virtual screen, cursor and clipboard, and input that only tests give.
#include <SDL.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/window/window_core.h"

namespace platform::windows {

namespace {

struct Screen {
    int width = 1920;
    int height = 1080;
    RECT work{0, 0, 1920, 1040};
};

Screen& configured_screen()
{
    static Screen screen;
    return screen;
}

class HeadlessBackend final : public Backend {
public:
    bool headless() const override { return true; }

    void poll(std::vector<Input>&) override {} // input is queued directly by push_event and push_input

    void wait(std::uint32_t ms) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return woken_; });
        woken_ = false;
    }

    void wake() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            woken_ = true;
        }
        cv_.notify_all();
    }

    void created(const WindowView& view) override
    {
        std::uint32_t id = next_id_++;
        ids_[view.hwnd] = id;
        translator_.bind(id, view.hwnd, view.double_clicks);
        update(view);
    }

    void update(const WindowView& view) override
    {
        views_[view.hwnd] = view;
        recompute_mode();
    }

    void destroyed(HWND hwnd) override
    {
        auto it = ids_.find(hwnd);
        if (it != ids_.end()) {
            translator_.unbind(it->second);
            ids_.erase(it);
        }
        views_.erase(hwnd);
        recompute_mode();
    }

    void raise(HWND) override {}
    void* native(HWND) override { return nullptr; }

    SIZE screen_size() override
    {
        if (mode_.cx > 0)
            return mode_;
        return SIZE{configured_screen().width, configured_screen().height};
    }

    RECT work_area() override
    {
        if (mode_.cx > 0)
            return RECT{0, 0, mode_.cx, mode_.cy};
        return configured_screen().work;
    }

    void set_cursor(const CursorShape* shape, bool visible) override
    {
        has_shape_ = shape != nullptr;
        if (shape)
            shape_ = *shape;
        visible_ = visible;
    }

    void warp_cursor(int, int) override {}
    void capture_mouse(bool on) override { captured_ = on; }
    std::optional<std::string> clipboard_text() override { return clipboard_; }
    void set_clipboard_text(const std::string& utf8) override { clipboard_ = utf8; }

    std::uint32_t id_of(HWND hwnd) const
    {
        auto it = ids_.find(hwnd);
        return it == ids_.end() ? 0 : it->second;
    }

    EventTranslator translator_;
    bool has_shape_ = false;
    CursorShape shape_;
    bool visible_ = true;
    bool captured_ = false;
    std::optional<std::string> clipboard_;

private:
    // A full-screen window with a display mode of its own changes the screen, as a mode change does.
    void recompute_mode()
    {
        mode_ = SIZE{};
        for (auto& [h, v] : views_)
            if (v.fullscreen && v.visible && v.mode_width > 0 && v.mode_height > 0)
                mode_ = SIZE{v.mode_width, v.mode_height};
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
    std::uint32_t next_id_ = 1;
    std::map<HWND, std::uint32_t> ids_;
    std::map<HWND, WindowView> views_;
    SIZE mode_{};
};

HeadlessBackend* headless_backend()
{
    return dynamic_cast<HeadlessBackend*>(&backend());
}

} // namespace

Backend* make_headless_backend() { return new HeadlessBackend; }

namespace headless {

std::uint32_t window_id(HWND hwnd)
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    if (HeadlessBackend* b = headless_backend())
        return b->id_of(hwnd);
    if (SDL_Window* w = static_cast<SDL_Window*>(backend().native(hwnd)))
        return SDL_GetWindowID(w);
    return 0;
}

void push_event(const SDL_Event& event)
{
    std::vector<Input> items;
    {
        auto& s = core::state();
        core::Lock lock(s.mutex);
        HeadlessBackend* b = headless_backend();
        if (!b) {
            // A desktop is there: the event goes through SDL's own queue like any other.
            SDL_Event copy = event;
            SDL_PushEvent(&copy);
            return;
        }
        items = b->translator_.translate(event);
    }
    for (const auto& in : items)
        push_input(in);
}

void set_screen(int width, int height, RECT work_area)
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    configured_screen() = Screen{width, height, work_area};
}

std::string clipboard_text()
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    HeadlessBackend* b = headless_backend();
    return b && b->clipboard_ ? *b->clipboard_ : std::string();
}

void set_clipboard_text(const std::string& utf8)
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    if (HeadlessBackend* b = headless_backend())
        b->clipboard_ = utf8;
}

const CursorShape* shown_cursor()
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    core::refresh_cursor();
    HeadlessBackend* b = headless_backend();
    return b && b->has_shape_ ? &b->shape_ : nullptr;
}

bool cursor_visible()
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    core::refresh_cursor();
    HeadlessBackend* b = headless_backend();
    return b && b->visible_;
}

bool mouse_captured()
{
    auto& s = core::state();
    core::Lock lock(s.mutex);
    HeadlessBackend* b = headless_backend();
    return b && b->captured_;
}

} // namespace headless

} // namespace platform::windows
