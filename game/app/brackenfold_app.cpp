#include "game/app/brackenfold_app.h"

#include "appframework/image/graphics.h"
#include "appframework/pak/pak_interface.h"
#include "appframework/widgets/widget_manager.h"
#include "game/session/background_patches_downloader.h"
#include "game/app/program.h"
#include "game/services/game_clock.h"
#include "game/services/user_options.h"
#include "game/session/game.h"
#include "game/screens/common/message_screen.h"
#include "oxlin/core/log.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/editor/visual_holders_manager.h"
#include "kite_base/files/application_paths.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "platform/win32.h"

namespace oxlin::brackenfold {

namespace {

App* the_app = nullptr;

} // namespace

// Watches the pointer for the cursor manager. It wants every position event and leaves each unhandled, so the
// controls below still get it; the widget never takes mouse input itself.
class CursorCtrl : public kite::Control {
public:
    explicit CursorCtrl(CursorManager* cursor_manager) : cursor_manager_(cursor_manager)
    {
        widget()->mWidgetFlagsMod.mRemoveFlags |= Kite::WIDGETFLAGS_ALLOW_MOUSE;
    }

    kite::EventFilterResult wants_event(const kite::events::Event& event) override
    {
        return dynamic_cast<const kite::PositionEvent*>(&event) != nullptr;
    }

    kite::EventHandleResult on_event(const kite::events::Event& event) override
    {
        if (const auto* moved = dynamic_cast<const kite::PositionEvent*>(&event))
            cursor_manager_->set_position(moved->position());
        return false;
    }

    bool system_cursor_shown = true;
    bool attached = false;

private:
    CursorManager* cursor_manager_;
};

ViraScreenSystem::ViraScreenSystem(Kite::WidgetManager* widget_manager, kite::ResourceManager* resources,
                                   CursorManager* cursor_manager)
    : kite::ScreenSystem(widget_manager, resources), cursor_manager_(cursor_manager),
      cursor_control_(std::make_unique<CursorCtrl>(cursor_manager))
{
}

ViraScreenSystem::~ViraScreenSystem()
{
    if (Kite::WidgetManager* manager = widget_manager())
        if (manager->HasWidget(cursor_control_->widget()))
            manager->RemoveWidget(cursor_control_->widget());
    cursor_control_.reset();
}

void ViraScreenSystem::reattach_cursor_control()
{
    Kite::WidgetManager* manager = widget_manager();
    if (manager == nullptr)
        return;
    CursorCtrl& control = *cursor_control_;
    control.set_position(math::Point2<int>(0, 0));
    if (manager->mApp != nullptr)
        control.set_dimensions(math::Dimensions2<int>(manager->mApp->Width(), manager->mApp->Height()));
    if (manager->HasWidget(control.widget()))
        manager->RemoveWidget(control.widget());
    if (!cursor_manager_->is_enabled()) {
        control.attached = false;
        return;
    }
    manager->AddWidget(control.widget());
    manager->BringToFront(control.widget());
    if (!control.is_started())
        control.start();
    control.attached = true;
}

bool ViraScreenSystem::is_cursor_control_attached() const { return cursor_control_->attached; }
bool ViraScreenSystem::is_system_cursor_shown() const { return cursor_control_->system_cursor_shown; }

namespace {

// Which screen the player now sees, by its skin path: the road from start-up to a chosen player can be followed
// in the log of a run that has no other witness (a headless start, a test of the real executable).
void log_shown(const screens::ScreenSystem::ScreenPtr& screen, const char* how)
{
    const auto* basic = dynamic_cast<const kite::BasicScreen*>(screen.get());
    const std::string path = basic != nullptr ? basic->screen_skin_path() : std::string();
    main_log << how << " " << (path.empty() ? std::string("(no skin path)") : path) << std::endl;
}

} // namespace

void ViraScreenSystem::on_pushed(const ScreenPtr& screen)
{
    kite::ScreenSystem::on_pushed(screen);
    reattach_cursor_control();
    log_shown(screen, "screen shown:");
}

void ViraScreenSystem::on_overlay_pushed(const ScreenPtr& screen)
{
    kite::ScreenSystem::on_overlay_pushed(screen);
    reattach_cursor_control();
    log_shown(screen, "overlay shown:");
}

void ViraScreenSystem::after_calculate()
{
    kite::ScreenSystem::after_calculate();
    CursorCtrl& control = *cursor_control_;
    Kite::WidgetManager* manager = widget_manager();
    HWND window = manager != nullptr && manager->mApp != nullptr ? manager->mApp->mMainWindow : nullptr;
    if (cursor_manager_->is_enabled()) {
        POINT point{};
        if (!GetCursorPos(&point) || !ScreenToClient(window, &point))
            return;
        RECT client{};
        GetClientRect(window, &client);
        // Edges count as inside.
        if (point.x >= client.left && point.x <= client.right && point.y >= client.top && point.y <= client.bottom) {
            const bool editing = kite::KiteVisualHoldersManager::is_editing();
            if (control.system_cursor_shown) {
                if (editing)
                    return;
                ShowCursor(FALSE);
                control.system_cursor_shown = false;
                if (!control.attached)
                    reattach_cursor_control();
            } else if (editing) {
                ShowCursor(TRUE);
                control.system_cursor_shown = true;
            }
            return;
        }
    }
    // ShowCursor only on a change of the flag, so the system's display counter stays balanced.
    if (!control.system_cursor_shown) {
        ShowCursor(TRUE);
        control.system_cursor_shown = true;
    }
}

App::App()
{
    the_app = this;
    set_instance(this);
    set_game_time_app(this);
    set_weapon_cursor_shower([this](const std::string& cursor) { cursor_manager().set_weapon_cursor(cursor); });
    if (PakInterface* paks = kite::pak_interface())
        paks->AddPakFile("xml.pak");
    mCompanyName = "Oxlinworks";
    mProductName = "Brackenfold";
    mProductVersion = product_version;
    mTitle = std::wstring(mProductName.begin(), mProductName.end());
    mRegKey = mCompanyName + "\\" + mProductName;
    const std::string publisher = kite::publisher_folder();
    kite::set_publisher_name(publisher);
    set_path_postfix(mCompanyName + "/" + mProductName + "/" + publisher);
}

App::~App()
{
    if (the_app == this) {
        the_app = nullptr;
        set_instance(nullptr);
        set_game_time_app(nullptr);
        set_weapon_cursor_shower(nullptr);
    }
}

App* App::instance() { return the_app; }

void App::BeforeShutdown()
{
    // A copy: a callback may post or cancel others while the walk runs.
    const auto callbacks = shutdown_callbacks_;
    for (const auto& [id, callback] : callbacks) {
        if (!callback) {
            // The shutdown goes on: an empty callback must not leave the rest of it undone.
            warning_log << "Empty shutdown callback " << id << " skipped" << std::endl;
            continue;
        }
        callback();
    }
}

void App::OnDeactivated()
{
    kite::App::OnDeactivated();
    focus_lost_ = true;
}

void App::Redraw(const Kite::Rect* clip)
{
    // The application base presents exactly when it is neither drawing nor shut down and has its device.
    const bool presents = !mShutdown && !mDrawing && mD3DInterface != nullptr;
    if (!mShutdown && !mDrawing) {
        if (Kite::Image* screen = GetScreenImage()) {
            Kite::Graphics g(screen);
            cursor_manager_.draw(&g);
        }
    }
    kite::App::Redraw(clip);
    if (presents && frame_presented_)
        frame_presented_();
}

bool App::UpdateApp()
{
    music_player_.update();
    // The background patch download ends on its own thread; its message is made here, on the main thread.
    if (BackgroundPatchesDownloader::take_finished_pass()) {
        if (screens::ScreenSystem* screens = screen_system())
            screens->push_overlay(std::make_shared<MessageScreen>(
                this, 0, kite::get_skin().get_text("root/@patches_download_successful"), MessageScreen::Callback()));
    }
    return kite::App::UpdateApp();
}

bool App::wants_to_quit()
{
    const screens::ScreenSystem* screens = screen_system();
    return screens != nullptr && screens->is_empty() && screens->has_no_commands();
}

screens::ScreenSystem* App::create_screen_system()
{
    return new ViraScreenSystem(mWidgetManager, resource_manager(), &cursor_manager_);
}

void App::apply_custom_cursor_option() { cursor_manager_.set_enabled(custom_cursor_option()); }

std::int32_t App::post_shutdown_callback(std::function<void()> callback)
{
    const std::int32_t id = callback_counter_++;
    shutdown_callbacks_[id] = std::move(callback);
    return id;
}

void App::cancel_shutdown_callback(std::int32_t id) { shutdown_callbacks_.erase(id); }

void App::apply_user_options()
{
    SetMusicVolume(static_cast<double>(music_volume_option()) / 100.0);
    SetSfxVolume(static_cast<double>(sound_volume_option()) / 100.0);
    // The framework always offers acceleration, so asking for it is the option itself.
    const bool accelerated = acceleration_option();
    const bool windowed = !full_screen_option();
    if (auto* screens = dynamic_cast<kite::ScreenSystem*>(screen_system()))
        screens->switch_screen_mode(windowed, accelerated);
    apply_custom_cursor_option();
}

} // namespace oxlin::brackenfold
