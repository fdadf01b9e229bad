/*
 * Runs a farm day from a single per-frame routine, on_calculate, which passes through a chain of
 * early returns and reaches the farm's update only when nothing earlier has claimed the frame. The
 * dialogs it opens are remembered in shared pointers that double as "hold the farm still" flags,
 * and on_activated drops them so that play resumes. Key presses reach the pause indirectly: the
 * input handler raises the application's focus-lost flag and update_pause reads it at the next
 * calculation. The hint balloons and skill notices are children of the root control but are owned
 * here.
 */
#include "game/screens/farm/game_screen.h"

#include <map>
#include <set>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/image.h"
#include "game/bugs/bug_animation_selecter.h"
#include "game/bugs/bug_arriver.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/screens/common/game_application.h"
#include "game/screens/common/place_balloon.h"
#include "game/screens/common/session_screens.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/farm/farm_screen_hud.h"
#include "game/screens/farm/level_up_screen.h"
#include "game/screens/farm/well_control.h"
#include "game/screens/front/bug_loading_screen.h"
#include "game/session/game.h"
#include "game/vira/game_events.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/towns/skill_events.h"
#include "game/towns/skills.h"
#include "game/session/tutorial_manager.h"
#include "game/vira/ridge.h"
#include "game/vira/ridge_rectangle_holder.h"
#include "game/vira/vira.h"
#include "game/vira/well.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/editor/visual_holders_manager.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/sound/music_player.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"

namespace oxlin::brackenfold {

namespace {

// Falls back to the global application instance when the session is null or its app has no
// GameApplication, so callers still have to test the result for null.
GameApplication* app_of(GameSession* session)
{
    if (session != nullptr)
        if (GameApplication* app = GameApplication::of(session->app()))
            return app;
    return GameApplication::instance();
}

// The farm day covers the window: a layout that gives the screen no size of its own gets the window's, written
// before the root control reads it (the root's own default is the small square of every unsized control).
const char* window_sized_layout(GameSession* session, const char* path)
{
    if (GameApplication* game_app = app_of(session))
        if (kite::App& application = game_app->framework_app(); application.Width() > 0 && application.Height() > 0) {
            kite::KitePropertyHolder layout(path, kite::lang_property_manager_id);
            layout.get_dimensions("dimensions", math::Dimensions2<int>(application.Width(), application.Height()));
        }
    return path;
}

} // namespace

GameScreen::InputHandler::InputHandler(kite::Control& parent, GameApplication* app)
    : kite::Control(parent, std::string(), kite::lang_property_manager_id), app_(app)
{
}

kite::EventFilterResult GameScreen::InputHandler::wants_event(const kite::events::Event& event)
{
    return kite::EventFilterResult(dynamic_cast<const kite::KeyPressEvent*>(&event) != nullptr);
}

// Code 32 is the space key. Returning false leaves the event unhandled, and a press that another
// control has already handled is ignored.
kite::EventHandleResult GameScreen::InputHandler::on_event(const kite::events::Event& event)
{
    const auto* key = dynamic_cast<const kite::KeyPressEvent*>(&event);
    if (key != nullptr && !event.is_handled() && key->key_code() == 32 && app_ != nullptr)
        app_->set_focus_lost(true);
    return kite::EventHandleResult(false);
}

// window_sized_layout runs while the base's arguments are evaluated, so the size is in place
// before the base is constructed. farm_ is read from game_, and members are initialized in
// declaration order, so game_ must stay declared before farm_.
GameScreen::GameScreen(GameSession* session)
    : BFBasicScreen(screens_of(session), window_sized_layout(session, "root/game_screen")), session_(session),
      game_(session != nullptr ? session->game() : nullptr),
      farm_(game_ != nullptr ? game_->current_vira().get() : nullptr)
{
    step_ = frame_step();
    input_handler_ = std::make_shared<InputHandler>(control(), app());
    GameApplication* application = app();
    // A flag left over from before this screen existed would otherwise open the pause at the first
    // calculation.
    if (application != nullptr)
        application->set_focus_lost(false);
    if (farm_ != nullptr)
        lay_out_farm_hud(*farm_, control());
}

GameScreen::~GameScreen()
{
    // The farm lets go of its HUD first, while the base that supplies the root control still
    // exists; the base is destroyed only after this body and the members.
    if (farm_ != nullptr)
        farm_->release_hud();
    background_.reset();
    well_balloon_.reset();
    first_flower_balloon_.reset();
    game_menu_.reset();
    input_handler_.reset();
    skill_notices_.clear();
    level_up_screen_.reset();
    continue_day_screen_.reset();
    pause_screen_.reset();
}

GameApplication* GameScreen::app() const { return app_of(session_); }

float GameScreen::frame_step() const
{
    // Milliseconds become seconds: a frame time of 32 ms gives 0.032, the same step that is used
    // when there is no application.
    if (GameApplication* application = app())
        return static_cast<float>(application->framework_app().frame_time_ms()) / 1000.0f;
    return 0.032f;
}

void GameScreen::on_shown()
{
    BFBasicScreen::on_shown();
    if (farm_ != nullptr) {
        const std::set<std::string> kinds = farm_->bug_arriver().bug_kinds();
        // One missing kind is enough to open the loading screen, which is given the whole set, so
        // the loop stops there instead of opening a second one. While the loading is active,
        // on_calculate returns early and the day waits.
        for (const std::string& kind : kinds) {
            if (!is_bug_kind_loaded(farm_, kind)) {
                show_bug_loading_screen(session_, kinds);
                break;
            }
        }
    }
    if (GameApplication* application = app()) {
        application->music_player().load_playlist("data/music/game_list.txt");
        application->music_player().set_mode(1);
        application->music_player().play();
    }
}

void GameScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    if (GameApplication* application = app()) {
        application->music_player().load_playlist("data/music/menu_list.txt");
        application->music_player().play();
    }
    // on_background loads a picture only when the control has none, so clearing it here makes the
    // next showing set it again.
    control().set_background_image(nullptr);
}

void GameScreen::on_activated()
{
    BFBasicScreen::on_activated();
    // Paired with the false in on_deactivated; the flag is static, shared by all ridge holders
    // rather than kept per screen.
    RidgeRectangleHolder::set_game_screen_active(true);
    // These pointers block on_calculate while they are set, so dropping them is what sets the farm
    // moving again. It has to come before the block below, which may store a new continue-day
    // dialog that must survive this activation.
    pause_screen_.reset();
    level_up_screen_.reset();
    continue_day_screen_.reset();
    game_menu_.reset();
    day_ended_ = false;
    // The request is cleared before the dialog opens, so it opens once and not again when the
    // dialog closes. A pending request also takes precedence over an exit request, which is then
    // looked at on a later activation.
    if (continue_day_requested_) {
        continue_day_requested_ = false;
        continue_day_screen_ = std::make_shared<ContinueDayScreen>(session_);
        if (screen_system() != nullptr)
            screen_system()->push_overlay(continue_day_screen_);
    } else if (session_ != nullptr && session_->is_exit_requested()) {
        close();
    }
    delete_balloons();
    User* user = session_ != nullptr ? session_->user() : nullptr;
    if (game_ == nullptr || user == nullptr)
        return;
    if (game_->location_name() != "location_1") {
        user->add_flag("first_no_water");
        user->add_flag("first_no_room");
        user->add_flag("first_vegetation_dead");
    }
    // From day 2 on the flag is set and the flower hint stays away. On day 1 nothing here sets it,
    // so the hint is made anew at each activation until the flag appears.
    if (game_->day() > 1)
        user->add_flag("first_flower");
    if (!user->has_flag("first_flower"))
        show_first_flower_hint();
}

void GameScreen::on_deactivated()
{
    BFBasicScreen::on_deactivated();
    RidgeRectangleHolder::set_game_screen_active(false);
    delete_balloons();
}

void GameScreen::delete_balloons()
{
    well_balloon_.reset();
    first_flower_balloon_.reset();
}

void GameScreen::on_escape() { open_game_menu(); }

kite::PushScreenEffect* GameScreen::show_effect() { return nullptr; }

void GameScreen::on_background(Kite::Graphics* g)
{
    BFBasicScreen::on_background(g);
    if (control().background_image() || farm_ == nullptr)
        return;
    background_ = kite::get_skin().image_by_path("data/game/farms/" + farm_->name());
    control().set_background_image(background_);
}

void GameScreen::on_calculate()
{
    step_ = frame_step();
    BFBasicScreen::on_calculate();
    // Any of these ends the calculation before update_pause, so losing the focus under an open
    // game menu does not stack a pause on it. A held pause screen is likewise let go by
    // on_activated, since update_pause is not reached from here while it is set.
    if (pause_screen_ || continue_day_screen_ || game_menu_ || kite::KiteVisualHoldersManager::is_editing() ||
        is_bug_loading_active())
        return;
    update_pause();
    if (level_up_screen_ || !is_top() || game_ == nullptr || farm_ == nullptr)
        return;
    // The request is cleared before the menu opens; left set, it would open the menu again as soon
    // as the player closed it.
    if (farm_->menu_requested()) {
        farm_->clear_menu_request();
        open_game_menu();
        return;
    }
    if (game_->tutorial_manager().show_next(session_, "vira_" + farm_->name()))
        return;
    // Notices advance only while no level-up is pending. If no skill can be raised, one level-up
    // is used up per calculation without a dialog and the farm still moves on: three pending ones
    // are gone after three calculations, and the notices wait until then.
    if (game_->pending_level_ups() <= 0) {
        update_skill_notices(step_);
    } else if (game_->skills().can_level_up()) {
        level_up_screen_ = std::make_shared<LevelUpScreen>(session_, false);
        if (screen_system() != nullptr)
            screen_system()->push_overlay(level_up_screen_);
        return;
    } else {
        game_->use_level_ups(1);
    }
    if (day_ended_)
        return;
    // The test comes before the update, so a day that runs out during an update is closed by the
    // next calculation.
    if (!farm_->is_day_over()) {
        farm_->update(step_);
        update_well_hint();
        return;
    }
    // Notices still queued must not carry over into the next day. Removed items are purged only
    // after day_end() has returned, and day_ended_ is set before the farm's end_day(), so
    // is_day_ended() is already true during that call.
    skill_notices_.clear();
    game_->events().day_end();
    game_->purge_removed_items();
    day_ended_ = true;
    farm_->end_day();
    continue_day_screen_ = std::make_shared<ContinueDayScreen>(session_, true);
    if (screen_system() != nullptr)
        screen_system()->push_overlay(continue_day_screen_);
}

void GameScreen::update_pause()
{
    GameApplication* application = app();
    if (application == nullptr || !application->is_focus_lost()) {
        pause_screen_.reset();
        return;
    }
    // When another screen is on top nothing is pushed, but the flag stays raised, so the pause
    // opens once this screen is on top again.
    if (!pause_screen_ && is_top()) {
        pause_screen_ = std::make_shared<PauseScreen>(&application->framework_app());
        if (screen_system() != nullptr)
            screen_system()->push_overlay(pause_screen_);
    }
}

void GameScreen::open_game_menu()
{
    game_menu_ = std::make_shared<GameMenuScreen>(session_);
    if (screen_system() != nullptr)
        screen_system()->push_overlay(game_menu_);
}

void GameScreen::update_skill_notices(float dt)
{
    // Only the front notice is attached to the root control and counts down; the others wait with
    // their full 10 seconds. Three gains arriving together therefore show one after another, the
    // third after about 20 seconds.
    if (!skill_notices_.empty()) {
        SkillNotice& first = skill_notices_.front();
        first.notice->update(dt);
        first.time_left -= dt;
        if (first.time_left <= 0.0f) {
            // The notice is detached while the list still holds it. The reference first points
            // into the list and must not be used after pop_front.
            first.notice->detach();
            skill_notices_.pop_front();
            if (!skill_notices_.empty())
                control().add_child(*skill_notices_.front().notice);
        }
    }
    if (game_ == nullptr)
        return;
    std::map<std::string, float> gains;
    if (!game_->skill_events().take_gains(gains))
        return;
    for (const auto& [key, amount] : gains) {
        auto notice = std::make_shared<SkillUpControl>(&game_->skills(), key, amount);
        // Tested before the push, so only a notice that becomes the front is attached now; later
        // ones are attached when the one before them expires.
        if (skill_notices_.empty())
            control().add_child(*notice);
        skill_notices_.push_back(SkillNotice{notice, 10.0f});
    }
}

void GameScreen::update_well_hint()
{
    Well* well = farm_ != nullptr ? farm_->well() : nullptr;
    if (well == nullptr || game_ == nullptr)
        return;
    const int pails = well->pails_available();
    // Serves only as the key by which the inventory is found and its water counted.
    const Water water;
    InventoryManager* inventory = game_->inventory_manager(&water);
    const int held = inventory != nullptr ? inventory->count(&water) : 0;
    // The well must be full and the farm must have room for all of its pails. With 5 of 5 pails
    // and a farm capacity of 20, holding 15 shows the balloon (room for 5) and holding 16 removes
    // it (room for 4).
    if (pails == well->water_capacity() && farm_->water_capacity() - held >= pails) {
        // A well placed while the screen is up has no control, and no place on the field, before the next layout:
        // the balloon waits for it, or it would point at the window's corner, cut by its edge over the HUD.
        const FarmScreenHud* hud = farm_screen_hud(*farm_);
        const WellControl* control = hud != nullptr ? hud->well_control() : nullptr;
        if (!well_balloon_ && control != nullptr) {
            const math::Point2<int> at = control->absolute_position();
            const math::Dimensions2<int> size = control->dimensions();
            well_balloon_ = make_balloon("root/tutorial/@well_tt", "root/tutorial/well_tt", math::Point2<int>(0, -20),
                                         math::Point2<int>(at.x + size.width / 2, at.y + size.height / 2));
        }
    } else {
        well_balloon_.reset();
    }
}

void GameScreen::show_first_flower_hint()
{
    first_flower_balloon_.reset();
    if (farm_ == nullptr)
        return;
    for (const auto& ridge : farm_->installed_ridges()) {
        // The first ridge in list order whose plant has no products yet gets the hint; empty
        // ridges are passed over. If there is none, no balloon is made.
        if (!ridge || !ridge->vegetation() || ridge->vegetation()->has_products())
            continue;
        // Sets the timer of the plant pointed at, and does so again each time the hint is remade
        // by an activation.
        ridge->vegetation()->set_product_timer(5.0f);
        first_flower_balloon_ = make_balloon("root/tutorial/@first_flower", "root/tutorial/first_flower",
                                             math::Point2<int>(0, -80), ridge->position());
        return;
    }
}

// The returned pointer is the balloon's only owner, so resetting it removes the balloon. The
// offset comes from the language properties, with the caller's default as fallback: a ridge at
// (300, 250) with the default (0, -80) puts the tip at (300, 170).
std::unique_ptr<kite::Tooltip> GameScreen::make_balloon(const std::string& text_path, const std::string& offset_node,
                                                        const math::Point2<int>& default_offset,
                                                        const math::Point2<int>& target)
{
    auto balloon = std::make_unique<kite::Tooltip>("root/tutorial/baloon", kite::common_property_manager_id);
    auto text = make_tutorial_text(text_path);
    balloon->set_content(text);
    kite::KitePropertyHolder offset_holder(offset_node, kite::lang_property_manager_id);
    const math::Point2<int> offset = offset_holder.get_position("offset", default_offset);
    place_balloon(*balloon, target.x + offset.x, target.y + offset.y, 20);
    control().add_child(*balloon);
    return balloon;
}

} // namespace oxlin::brackenfold
