// The null window backend: a virtual screen, cursor and clipboard, and no input but what tests queue. It needs
// no desktop library, so it runs anywhere.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/window/null/null_window_testing.h"
#include "platform/window/window_core.h"

namespace platform::windows {

namespace {

// Plays the desktop in memory: the Backend methods store what they are told in NullBackend, and
// the testing functions read it back under the state's lock. The screen comes from
// configured_screen unless a visible full-screen window brings a mode of its own. wait and wake
// use a separate mutex and flag, so they don't depend on the state's lock.
struct Screen {
    int width = 1920;
    int height = 1080;
    RECT work{0, 0, 1920, 1040};
};

Screen& configured_screen()
{
    // Kept outside the backend, so the sizes set by set_screen hold for a NullBackend made later
    // too.
    static Screen screen;
    return screen;
}

class NullBackend final : public Backend {
public:
    bool headless() const override { return true; }

    void poll(std::vector<Input>&) override {} // tests queue input directly (testing::push_input)

    void wait(std::uint32_t ms) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The flag keeps a wake that comes before the wait from being lost: the wait then returns
        // at once. It also sends spurious wakeups back to sleep.
        cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return woken_; });
        // Several wakes before this point count as one.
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
        // The record must be in the list before update runs, since update finds it by its handle.
        // Ids start at 1 and are not used again after a window is destroyed.
        windows_.push_back(testing::NullWindow{next_id_++, view, {}});
        update(view);
    }

    void update(const WindowView& view) override
    {
        if (testing::NullWindow* w = find(view.hwnd))
            w->view = view;
        recompute_mode();
    }

    void destroyed(HWND hwnd) override
    {
        windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                      [&](const testing::NullWindow& w) { return w.view.hwnd == hwnd; }),
                       windows_.end());
        recompute_mode();
    }

    void set_icon(HWND hwnd, const CursorShape* icon) override
    {
        if (testing::NullWindow* w = find(hwnd))
            w->icon = icon != nullptr ? *icon : CursorShape{};
    }

    void raise(HWND) override {}
    void* native(HWND) override { return nullptr; }

    SIZE screen_size() override
    {
        // A positive width is the sign of a mode in force, because recompute_mode stores none with
        // an empty side.
        if (mode_.cx > 0)
            return mode_;
        return SIZE{configured_screen().width, configured_screen().height};
    }

    RECT work_area() override
    {
        // Under a mode the work area is the whole screen: 1280x720 gives {0, 0, 1280, 720}, with
        // no strip left out.
        if (mode_.cx > 0)
            return RECT{0, 0, mode_.cx, mode_.cy};
        return configured_screen().work;
    }

    void set_cursor(const CursorShape* shape, bool visible) override
    {
        // A null shape clears the flag and leaves the old shape_ in place, so shape_ counts only
        // while has_shape_ is true.
        has_shape_ = shape != nullptr;
        if (shape)
            shape_ = *shape;
        visible_ = visible;
    }

    void warp_cursor(int, int) override {}
    void capture_mouse(bool on) override { captured_ = on; }
    std::optional<std::string> clipboard_text() override { return clipboard_; }
    void set_clipboard_text(const std::string& utf8) override { clipboard_ = utf8; }

    std::vector<testing::NullWindow> windows_;
    bool has_shape_ = false;
    CursorShape shape_;
    bool visible_ = true;
    bool captured_ = false;
    std::optional<std::string> clipboard_;

private:
    testing::NullWindow* find(HWND hwnd)
    {
        for (auto& w : windows_)
            if (w.view.hwnd == hwnd)
                return &w;
        return nullptr;
    }

    // A full-screen window with a display mode of its own changes the screen, as a mode change does.
    void recompute_mode()
    {
        // Starts from no mode and looks at the windows in order of creation, so the last match
        // wins. With 800x600 and then 1024x768 the screen is 1024x768, and destroying the second
        // window brings back 800x600.
        mode_ = SIZE{};
        for (const auto& w : windows_)
            if (w.view.fullscreen && w.view.visible && w.view.mode_width > 0 && w.view.mode_height > 0)
                mode_ = SIZE{w.view.mode_width, w.view.mode_height};
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
    std::uint32_t next_id_ = 1;
    SIZE mode_{};
};

// The null backend in use, or null while another one runs; the caller holds the state's lock.
NullBackend* null_backend() { return dynamic_cast<NullBackend*>(&backend()); }

} // namespace

// The caller owns the new backend.
Backend* make_null_backend() { return new NullBackend; }

namespace testing {

std::vector<NullWindow> null_windows()
{
    core::Lock lock(core::state().mutex);
    NullBackend* b = null_backend();
    // Hands out a copy, which stays usable after the lock is released but does not follow later
    // changes.
    return b ? b->windows_ : std::vector<NullWindow>{};
}

void set_screen(int width, int height, RECT work_area)
{
    core::Lock lock(core::state().mutex);
    // This changes nothing visible while a window's mode is in force; the new sizes show once that
    // mode ends.
    configured_screen() = Screen{width, height, work_area};
}

std::string clipboard_text()
{
    core::Lock lock(core::state().mutex);
    NullBackend* b = null_backend();
    // An empty string stands for an empty text, for no text set yet and for another backend
    // running.
    return b && b->clipboard_ ? *b->clipboard_ : std::string();
}

void set_clipboard_text(const std::string& utf8)
{
    core::Lock lock(core::state().mutex);
    if (NullBackend* b = null_backend())
        b->clipboard_ = utf8;
}

const CursorShape* shown_cursor()
{
    core::Lock lock(core::state().mutex);
    // Runs before the record is read, so that a change it makes to the cursor is seen here.
    core::refresh_cursor();
    NullBackend* b = null_backend();
    // The pointer leads into the backend itself: it must not outlive the backend, and a later
    // set_cursor can change the shape behind it.
    return b && b->has_shape_ ? &b->shape_ : nullptr;
}

bool cursor_visible()
{
    core::Lock lock(core::state().mutex);
    core::refresh_cursor();
    NullBackend* b = null_backend();
    return b && b->visible_;
}

bool mouse_captured()
{
    core::Lock lock(core::state().mutex);
    NullBackend* b = null_backend();
    return b && b->captured_;
}

} // namespace testing

} // namespace platform::windows
