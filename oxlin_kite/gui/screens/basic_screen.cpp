/*
 * Joins a screen of the stack to its root control and to a second control that hosts the show
 * effect. Construction loads the skin resources, then the root, then makes the host; destruction
 * goes the other way. Showing and hiding the screen switch the root widget's flags through its
 * modifier, while a running effect hides the root control and puts the host's widget into the
 * widget manager. on_calculate moves the effect on, and it ends either there, followed by
 * on_show_effect_done, or in on_hidden, without that notice.
 */
#include "oxlin_kite/gui/screens/basic_screen.h"

#include "appframework/app/kite_app_base.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin/core/exception.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_dispatch.h"
#include "oxlin_kite/gui/screens/screen_effects.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

namespace {

// The six lowest bits (63 is 0b111111), added or removed together as one mask.
constexpr int all_widget_flags = 63;

// Overwrites both masks, so (0, 63) fully replaces an earlier (63, 0) and no bit is left in both.
void set_flags_modifier(Control& control, int add, int remove)
{
    control.widget()->mWidgetFlagsMod.mAddFlags = add;
    control.widget()->mWidgetFlagsMod.mRemoveFlags = remove;
}

} // namespace

struct BasicScreen::BasicScreen_Impl_ {
    BasicScreen_Impl_(BasicScreen* owner_, const std::string& skin_path_, ScreenControl* root)
        : owner(owner_), skin_path(skin_path_)
    {
        {
            ProfileScope scope("BasicScreen_Impl_() skin().load_resources(screen_skin_path)");
            if (!skin_path.empty())
                get_skin().load_resources(skin_path);
        }
        if (root) {
            root_control.reset(root);
            root_control->set_screen(owner);
            root_control->load(skin_path);
        }
        Kite::KiteAppBase* app = Kite::GetKiteApp();
        // The negated game-area offset: an offset of (80, 0) puts both controls at (-80, 0).
        // Without an application both are placed at the origin.
        const math::Point2<int> place =
            app ? math::Point2<int>(-app->GameAreaOffset().x, -app->GameAreaOffset().y) : math::Point2<int>();
        if (root_control)
            root_control->set_position(place);
        effect_control = std::make_unique<ScreenEffectControl>(nullptr);
        effect_control->set_position(place);
        if (app)
            effect_control->set_dimensions(math::Dimensions2<int>(app->Width(), app->Height()));
        if (root_control)
            set_flags_modifier(*root_control, 0, all_widget_flags);
    }

    ~BasicScreen_Impl_()
    {
        ProfileScope scope("BasicScreen_Impl_::~BasicScreen_Impl_()");
        // Both controls go before the skin resources are unloaded, since the root was loaded from
        // the same path. The unload runs under the same test as the load, so the two stay paired.
        effect_control.reset();
        root_control.reset();
        if (!skin_path.empty())
            get_skin().unload_resources(skin_path);
    }

    BasicScreen* owner;
    std::string skin_path;
    std::unique_ptr<ScreenControl> root_control;
    // Not owned. Non-null only while an effect runs, which is how the other methods tell.
    PushScreenEffect* show_effect = nullptr;
    std::unique_ptr<ScreenEffectControl> effect_control;
};

// The screen is still under construction when its address goes to the new control, so that
// constructor may keep the pointer but must not use the screen yet. With the empty path no
// resources are loaded or unloaded.
BasicScreen::BasicScreen() : BasicScreen(nullptr, std::string(), new ScreenControl(std::string(), this)) {}

BasicScreen::BasicScreen(ScreenSystem*, const std::string& skin_path, ScreenControl* root_control)
    : impl_(std::make_unique<BasicScreen_Impl_>(this, skin_path, root_control))
{
}

BasicScreen::~BasicScreen() = default;

// on_release, on_shown, on_hidden and the default on_resources_ready go through here, so a screen
// built with a null root throws in them unless it overrides them.
ScreenControl& BasicScreen::control() const
{
    if (!impl_->root_control)
        throw_logic_error(OX_SOURCE_LOCATION, "There is no control installed.");
    return *impl_->root_control;
}

const std::string& BasicScreen::screen_skin_path() const { return impl_->skin_path; }

math::Dimensions2<int> BasicScreen::control_dimensions() const { return control().dimensions(); }

// Null when the screen has no system or has one of another class, so callers must test the result.
ScreenSystem* BasicScreen::screen_system() const
{
    return dynamic_cast<ScreenSystem*>(screens::Screen::screen_system());
}

ScreenEffectControl& BasicScreen::effect_control() const { return *impl_->effect_control; }

PushScreenEffect* BasicScreen::running_show_effect() const { return impl_->show_effect; }

// on_resources_ready follows at once, so by default the root control has started when this
// returns.
void BasicScreen::on_init()
{
    std::set<std::string> groups;
    collect_resource_groups(groups);
    on_resources_ready();
}

void BasicScreen::on_release() { control().stop(); }

void BasicScreen::on_shown() { set_flags_modifier(control(), all_widget_flags, 0); }

void BasicScreen::on_hidden()
{
    // Covered before it finished: the effect ends without its done notice, and is not played again.
    if (impl_->show_effect)
        end_show_effect(false);
    // Comes after the effect has ended, because that makes the control visible again; the removed
    // flags now keep its widget switched off.
    set_flags_modifier(control(), 0, all_widget_flags);
}

void BasicScreen::on_activated()
{
    if (ScreenSystem* system = screen_system())
        system->set_cursor(0);
    control().set_overlay(is_overlay());
}

void BasicScreen::on_deactivated() {}

void BasicScreen::on_calculate()
{
    if (impl_->show_effect && !impl_->show_effect->advance())
        end_show_effect(true);
}

void BasicScreen::on_before_attach() {}

void BasicScreen::start_show_effect()
{
    PushScreenEffect* effect = show_effect();
    if (!effect)
        return;
    ScreenEffectControl& host = *impl_->effect_control;
    if (Kite::WidgetManager* manager = control().widget()->mWidgetManager)
        manager->AddWidget(host.widget());
    host.set_effect(effect);
    effect->set_control(&host);
    effect->on_started();
    effect->set_running(true);
    // Set after on_started, so running_show_effect still gives null during that call.
    impl_->show_effect = effect;
    control().set_visible(false);
}

// Needs a running effect, which both callers test for. Undoes start_show_effect: the host leaves
// the widget manager and the root control becomes visible.
void BasicScreen::end_show_effect(bool done)
{
    PushScreenEffect* effect = impl_->show_effect;
    ScreenEffectControl& host = *impl_->effect_control;
    if (Kite::WidgetManager* manager = host.widget()->mWidgetManager)
        manager->RemoveWidget(host.widget());
    effect->set_running(false);
    effect->on_stopped();
    impl_->show_effect = nullptr;
    control().set_visible(true);
    // Called last, so an override finds no running effect and a visible root control.
    if (done)
        on_show_effect_done();
}

void BasicScreen::on_detached() {}

void BasicScreen::place_control() { control().set_position(screen_control_place(control(), is_overlay())); }

void BasicScreen::on_resources_ready() { control().start(); }

std::shared_ptr<screens::Screen> BasicScreen::make_loading_screen() { return nullptr; }
void BasicScreen::collect_resource_groups(std::set<std::string>&) {}
void BasicScreen::on_resources_released() {}
void BasicScreen::on_escape() {}
void BasicScreen::on_enter() {}
void BasicScreen::on_click() {}
void BasicScreen::on_draw(Kite::Graphics*) {}
void BasicScreen::on_mouse_move(int, int) {}
PushScreenEffect* BasicScreen::show_effect() { return nullptr; }
void BasicScreen::on_show_effect_done() {}
void BasicScreen::on_event_while_showing(const events::Event& event)
{
    // The screen's controls are hidden while the effect draws them, yet a person sees them and presses them: the
    // press goes to them as it would once shown, and the release that may come after the effect finds the button
    // pressed.
    if (impl_->root_control)
        dispatch_within(*impl_->root_control, event);
}
PushScreenEffect* BasicScreen::hide_effect() { return nullptr; }
void BasicScreen::on_hide_effect_done() {}

} // namespace oxlin::kite
