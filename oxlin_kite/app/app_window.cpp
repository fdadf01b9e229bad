// The framework application's window: its procedure in front of the application base's (the close test, the
// debugging keys, the screen system's share of the messages), the set-up after each creation, and the window
// position kept in the registry.
#include <cstdio>

#include "oxlin/core/log.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/app/app_bridges.h"
#include "oxlin_kite/app/app_impl.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "resources/grm/group_resource_manager.h"

namespace oxlin::kite {

namespace {

// The parent key under the current user; window_position_key() adds a subkey for the screen shape.
const char* const position_key = "Software\\Oxlinworks\\CommonParam\\AppPos";

} // namespace

// Both conditions are needed, so CreateMainWindow centres the window whenever the property window
// is hidden, even with the setting on.
bool App::keeps_window_position() const
{
    return settings::save_window_pos.get() && app_bridges::property_window_shown();
}

void App::CreateMainWindow()
{
    // The base makes the window first, as all the steps below work on its handle or its size.
    KiteAppBase::CreateMainWindow();
    if (mShutdown)
        return;
    // The private part holds the base type, so the cast gives null both for no screen system and
    // for one of another kind. The layout is redone even when there is no window.
    if (auto* screens = dynamic_cast<ScreenSystem*>(impl_->screen_system.get()))
        screens->relayout_screens();
    if (mMainWindow == nullptr)
        return;
    const auto own = reinterpret_cast<LONG_PTR>(&App::window_proc);
    // The call returns the procedure it replaces, which window_message needs in order to pass
    // messages on.
    const auto replaced = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(mMainWindow, GWLP_WNDPROC, own));
    // A window made again by the same procedure must not call itself as its predecessor.
    if (replaced != &App::window_proc)
        impl_->previous_proc = replaced;
    // Mouse tracking belongs to one window handle, so it is requested again for each new window.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, mMainWindow, HOVER_DEFAULT};
    TrackMouseEvent(&track);
    if (mIsWindowed) {
        if (!(keeps_window_position() && restore_window_position()))
            centre_window();
    }
}

// The user data is read as a KiteAppBase pointer and only then cast to App; whatever stores it
// must store exactly that base type.
LRESULT CALLBACK App::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* base = reinterpret_cast<KiteAppBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    auto* app = dynamic_cast<App*>(base);
    // Without an application behind the window, or a recorded predecessor to call, the system's
    // default handling answers.
    if (app == nullptr || app->impl_ == nullptr || app->impl_->previous_proc == nullptr)
        return DefWindowProcW(window, message, wparam, lparam);
    return app->window_message(window, message, wparam, lparam);
}

LRESULT App::window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Answering 0 here drops the message before the base sees it, so the window stays open. A
    // WM_CLOSE with a non-zero wparam skips can_close() and goes through.
    if (message == WM_CLOSE && wparam == 0 && !can_close())
        return 0;
    // The base's answer is what the system gets; the keys and the screens below act afterwards and
    // cannot change it.
    const LRESULT result = CallWindowProcW(impl_->previous_proc, window, message, wparam, lparam);
    if (message == WM_KEYDOWN)
        handle_key(wparam);
    if (auto* screens = dynamic_cast<ScreenSystem*>(impl_->screen_system.get()))
        screens->window_message(message, wparam, lparam);
    return result;
}

// A handled Ctrl combination returns at once; other keys fall through to the F9 test, so Ctrl+F9
// acts like F9 alone.
void App::handle_key(WPARAM key)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    resources::GroupResourceManager* grm = app_resource_manager();
    if (ctrl) {
        // Virtual key codes of letters equal their capitals, so 'G' matches with or without Shift.
        switch (key) {
        case 'G':
            if (grm != nullptr)
                grm->log_statistics();
            return;
        case 'H':
            app_bridges::toggle_layout_editor();
            return;
        case 'M':
            if (grm != nullptr) {
                const resources::GroupResourceManager::MemoryUsage usage = grm->memory_usage();
                warning_log << "Total resources memory: " << usage.total << std::endl;
                warning_log << "Using resources memory: " << usage.in_use << std::endl;
            }
            return;
        case 'P':
            // Written before the reset, which would otherwise discard the figures to be logged.
            write_profile(0.0f);
            reset_profile();
            warning_log << "profile.log updated" << std::endl;
            return;
        case 'R':
            if (grm != nullptr)
                grm->check_and_reload();
            return;
        case VK_ADD:
            // Each press doubles the multiplier and the subtract key halves it: 1, 2, 4, then back
            // to 2. These are the numeric keypad's keys.
            mUpdateMultiplier *= 2.0;
            return;
        case VK_SUBTRACT:
            mUpdateMultiplier /= 2.0;
            return;
        default:
            break;
        }
    }
    if (key != VK_F9)
        return;
    // The setting is read directly, because keeps_window_position() also asks for a shown property
    // window and would turn false once it is hidden below.
    const bool save_position = settings::save_window_pos.get();
    if (app_bridges::property_window_shown()) {
        app_bridges::hide_property_window();
        if (save_position && mIsWindowed) {
            // Saved before centring, which moves the window and would lose the place to return to
            // at the next F9.
            save_window_position();
            centre_window();
        }
        if (KitePropertyManager* common = common_properties())
            common->save();
        if (KitePropertyManager* language = lang_properties())
            language->save();
    } else {
        // The switch precedes the restore. If it makes the window again, CreateMainWindow centres
        // it, since the property window is not shown yet, and the stored position is applied
        // afterwards.
        if (!mIsWindowed)
            SwitchScreenMode(true, true, false);
        if (save_position)
            restore_window_position();
        app_bridges::show_property_window();
    }
}

// The two screen shapes have separate subkeys, so a position saved in one does not move the window
// in the other.
std::string App::window_position_key() const
{
    return std::string(position_key) + (IsWidescreen() ? "\\widescreen" : "\\3x4");
}

void App::save_window_position()
{
    RECT rect{};
    if (mMainWindow == nullptr || !GetWindowRect(mMainWindow, &rect))
        return;
    // A minimised window, which Windows places near -32000, fails the right and bottom tests and
    // leaves the stored position alone. One partly off the left edge, say from -100 to 700, is
    // saved.
    if (!(rect.left <= 4999 && rect.top < 2500 && rect.right > 0 && rect.bottom > 0))
        return;
    char text[32];
    const int length =
        std::snprintf(text, sizeof text, "%d; %d", static_cast<int>(rect.left), static_cast<int>(rect.top));
    RegSetValueA(HKEY_CURRENT_USER, window_position_key().c_str(), REG_SZ, text, static_cast<DWORD>(length));
}

// False means that the window was not moved, which tells CreateMainWindow to centre it instead.
bool App::restore_window_position()
{
    char text[255] = {};
    LONG size = sizeof text;
    if (RegQueryValueA(HKEY_CURRENT_USER, window_position_key().c_str(), text, &size) != ERROR_SUCCESS)
        return false;
    // Registry text need not end in a zero; this one keeps sscanf inside the buffer.
    text[sizeof text - 1] = '\0';
    RECT rect{};
    if (mMainWindow == nullptr || !GetWindowRect(mMainWindow, &rect))
        return false;
    int x = 0;
    int y = 0;
    char separator = 0;
    // "120; 80" gives x = 120, the separator ';' and y = 80, as %d skips the blank.
    if (std::sscanf(text, "%d%c%d", &x, &separator, &y) != 3)
        return false;
    // The current size is kept and also decides visibility: at width 800, x = -700 leaves 100
    // pixels and passes, while x = -800 leaves none and is refused.
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Subtracted as 64-bit values, so a stored number near the int limits cannot overflow the test.
    if (!(x < 5000 && y < 2500 && static_cast<long long>(x) + width > 0 && static_cast<long long>(y) + height > 0))
        return false;
    MoveWindow(mMainWindow, x, y, width, height, TRUE);
    return true;
}

void App::centre_window()
{
    // The screen size stands in if the work area cannot be read.
    RECT work{0, 0, mScreenWidth, mScreenHeight};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT window{};
    RECT client{};
    if (mMainWindow == nullptr || !GetWindowRect(mMainWindow, &window) || !GetClientRect(mMainWindow, &client))
        return;
    const int client_width = client.right - client.left;
    const int client_height = client.bottom - client.top;
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    // The borders do not scale, so they are taken off before the aspect is applied and added back
    // after.
    const int border_width = width - client_width;
    const int border_height = height - client_height;
    const int work_width = work.right - work.left;
    const int work_height = work.bottom - work.top;
    // A window without a client area keeps its size: there is no aspect to keep.
    if (client_width > 0 && client_height > 0) {
        // A 1616x939 window with a 1600x900 client area has borders of 16 and 39. In a work area
        // 1280 wide its height becomes 1264 * 900 / 1600 + 39 = 750.
        if (width > work_width) {
            width = work_width;
            height = (width - border_width) * client_height / client_width + border_height;
        }
        // Tests the height as already reduced above. Shrinking it further only narrows the window,
        // so the width needs no second test.
        if (height > work_height) {
            height = work_height;
            width = (height - border_height) * client_width / client_height + border_width;
        }
    }
    // The work area may not start at 0, for instance with the taskbar at the left or top, so its
    // corner is added.
    SetWindowPos(mMainWindow, nullptr, work.left + (work_width - width) / 2, work.top + (work_height - height) / 2,
                 width, height, SWP_NOZORDER);
}

} // namespace oxlin::kite
