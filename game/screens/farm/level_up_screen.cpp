/*
 * Runs the level-up dialog as an overlay: the constructor centres it in the screen's root, and
 * on_calculate then drives everything that changes over time. That step shows the tutorial
 * balloon, counts down the click delay and polls the dialog to see whether the screen should be
 * popped. on_draw only sets drawn_, which on_calculate consumes, so the delay advances by frames
 * that were really drawn. The dialog and the balloon are owned here but hang on the root as
 * children, so they have to be detached before they are destroyed.
 */
#include "game/screens/farm/level_up_screen.h"

#include <algorithm>

#include "appframework/app/kite_app_base.h"
#include "game/screens/common/place_balloon.h"
#include "game/screens/common/session_screens.h"
#include "game/screens/farm/level_up_control.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

namespace {

// Users are marked under this exact string; with another spelling, users already marked would see
// the balloon again.
const char* const tutorial_flag = "level_up_tt_showed";

} // namespace

LevelUpScreen::LevelUpScreen(GameSession* host, bool view_only)
    : BFBasicScreen(screens_of(host), ""), host_(host), dialog_(std::make_unique<LevelUpControl>(host, view_only)),
      effect_(std::make_unique<FaderPushScreenEffect>(this, window_app(host), 0.25f))
{
    control().add_child(*dialog_);
    if (Kite::KiteAppBase* app = window_app(host))
        control().set_dimensions(math::Dimensions2<int>(app->Width(), app->Height()));
    // A 1024x768 root and a 600x400 dialog give the position (212, 184). A dialog larger than the
    // root gets negative offsets and sticks out evenly on both sides.
    const math::Dimensions2<int> root = control().dimensions();
    const math::Dimensions2<int> size = dialog_->dimensions();
    dialog_->set_position(math::Point2<int>((root.width - size.width) / 2, (root.height - size.height) / 2));
    // Until the click delay is out the dialog is left out of input (its look stays): the screen's root takes
    // every event, so neither the dialog nor the field below acts. A dialog the player opened to look needs none.
    if (view_only)
        click_delay_left_ = 0;
    else
        dialog_->set_enabled(false);
}

LevelUpScreen::~LevelUpScreen()
{
    // The effect was built with a pointer to this screen, so it goes first. placement_ goes before
    // balloon_ because its updater moves the balloon.
    effect_.reset();
    if (dialog_)
        dialog_->detach();
    dialog_.reset();
    placement_.reset();
    if (balloon_)
        balloon_->detach();
    balloon_.reset();
}

void LevelUpScreen::on_shown() { BFBasicScreen::on_shown(); }

void LevelUpScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    dialog_->release_background();
}

void LevelUpScreen::on_calculate()
{
    User* user = host_ != nullptr ? host_->user() : nullptr;
    // While another screen lies on top the flag stays unset, so the balloon waits until the player
    // can see it.
    if (is_top() && user != nullptr && !user->has_flag(tutorial_flag)) {
        // Marked at once, so the balloon is shown once per user whatever happens next.
        user->add_flag(tutorial_flag);
        // A balloon is already here if this block ran before, for instance for another user; it
        // has to leave the root before its pointer is replaced.
        if (balloon_)
            balloon_->detach();
        balloon_ = std::make_shared<kite::Tooltip>("root/tutorial/baloon", kite::common_property_manager_id);
        auto text = make_tutorial_text("root/tutorial/@level_up");
        balloon_->flip_horizontally();
        balloon_->set_content(text);
        // The holder is a member because its updater repositions the balloon later. The balloon is
        // made first, so the updater has something to move.
        placement_ =
            std::make_unique<kite::KitePropertyHolder>("root/tutorial/level_up", kite::lang_property_manager_id);
        const math::Point2<int> at =
            placement_->get_position("level_up_tt_pos", math::Point2<int>(0, 0),
                                     properties::make_property_value_updater<const math::Point2<int>&>(
                                         [this](const math::Point2<int>& p) { place_tutorial_balloon(p); }));
        // The updater serves later changes; the first position is the returned value and is
        // applied by hand.
        place_tutorial_balloon(at);
        control().add_child(*balloon_);
    }
    BFBasicScreen::on_calculate();
    // Clearing drawn_ makes several calculate steps between two draws count once. The delay also
    // stands still while another screen is on top.
    if (is_top() && click_delay_left_ > 0 && drawn_) {
        drawn_ = false;
        const auto* timed = dynamic_cast<kite::App*>(window_app(host_));
        // Without a kite::App to ask, a frame counts as 0.032 s, so the half second takes 16
        // frames. With the 0.1 s cap, a frame of 2 s takes off only 0.1, and at least five drawn
        // frames are needed.
        const float step = timed ? static_cast<float>(timed->frame_time_ms()) / 1000.0f : 0.032f;
        click_delay_left_ -= std::min(step, 0.1f);
        // This is reached once, since the outer test needs a delay still above zero.
        if (click_delay_left_ <= 0)
            dialog_->set_enabled(true);
    }
    if ((dialog_->is_applied() || dialog_->is_ok_pressed()) && screen_system() != nullptr)
        screen_system()->pop_top();
}

void LevelUpScreen::on_draw(Kite::Graphics* g)
{
    BFBasicScreen::on_draw(g);
    drawn_ = true;
}

// In level-up mode the key does nothing here, so the dialog cannot be dismissed with the level
// unspent; on_enter shares this rule.
void LevelUpScreen::on_escape()
{
    if (dialog_->is_view_only() && screen_system() != nullptr)
        screen_system()->pop_top();
}

void LevelUpScreen::on_enter() { on_escape(); }

// The screen keeps ownership; the pointer is good only while the screen lives.
kite::PushScreenEffect* LevelUpScreen::show_effect() { return effect_.get(); }

void LevelUpScreen::place_tutorial_balloon(const math::Point2<int>& point)
{
    if (balloon_)
        place_balloon(*balloon_, point.x, point.y, 20);
}

} // namespace oxlin::brackenfold
