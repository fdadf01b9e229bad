/*
 * Runs the shop screen of a farm: the shop panel, the ways out to the town and to the new day, the
 * balloon that hints at starting the day, and the warning before it. on_calculate does the regular
 * work, while on_activated picks up what a closed message left behind. The start button collects
 * the supplies, looks for a shortage and either starts the day or shows a message; the answer is
 * only stored, and the day starts when the screen is activated again. Game and farm are looked up
 * at each use and may be null.
 */
#include "game/screens/shop/shop_screen_vira.h"

#include "appframework/app/kite_app_base.h"
#include "game/services/user_options.h"
#include "game/services/needed_font.h"
#include "appframework/image/image.h"
#include "game/screens/common/cursor_manager.h"
#include "game/screens/common/game_application.h"
#include "game/items/water.h"
#include "game/screens/common/session_screens.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/shop/shop_control.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/tutorial_manager.h"
#include "game/vira/ridge_rectangle_holder.h"
#include "game/vira/vira.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_manager_selecter.h"

namespace oxlin::brackenfold {

namespace {

const char* const shop_skin_path = "root/shop_screen_vira";
const char* const first_vegetation_flag = "first_vegetation";

// Length of a frame in seconds, 32 ms giving 0.032. The session's application is asked first, then
// the global one; 0.032 stands in when there is neither.
float frame_step_of(GameSession* session)
{
    GameApplication* app = session != nullptr ? GameApplication::of(session->app()) : nullptr;
    if (app == nullptr)
        app = GameApplication::instance();
    if (app != nullptr)
        return static_cast<float>(app->framework_app().frame_time_ms()) / 1000.0f;
    return 0.032f;
}

Game* game_of(GameSession* session) { return session != nullptr ? session->game() : nullptr; }

} // namespace

ShopScreenVira::InputHandler::InputHandler(kite::Control& parent, ShopScreenVira* screen)
    : kite::Control(parent, std::string(), kite::lang_property_manager_id), screen_(screen)
{
}

ShopScreenVira::InputHandler::~InputHandler() = default;

kite::EventFilterResult ShopScreenVira::InputHandler::wants_event(const kite::events::Event& event)
{
    return kite::EventFilterResult(dynamic_cast<const kite::events::CursorEvent*>(&event) != nullptr ||
                                   dynamic_cast<const kite::KeyPressEvent*>(&event) != nullptr);
}

// Hands each event to one handler by its type. The tests run in order, so a press or a release
// never reaches on_drag. The result is false throughout, which leaves the event unhandled for
// other controls.
kite::EventHandleResult ShopScreenVira::InputHandler::on_event(const kite::events::Event& event)
{
    if (const auto* press = dynamic_cast<const kite::SelectPressEvent*>(&event)) {
        screen_->restart_balloon_wait();
        pressed_ = true;
        on_press(press->position());
    } else if (dynamic_cast<const kite::SelectReleaseEvent*>(&event) != nullptr) {
        pressed_ = false;
        resizing_ = false;
    } else if (const auto* move = dynamic_cast<const kite::PositionEvent*>(&event)) {
        on_drag(move->delta());
    } else if (const auto* key = dynamic_cast<const kite::KeyPressEvent*>(&event)) {
        on_key(*key);
    }
    return kite::EventHandleResult(false);
}

ShopScreenVira::ShopScreenVira(GameSession* session, boost::function<void()> start_day_callback)
    : BFBasicScreen(screens_of(session), shop_skin_path), game_session_(session)
{
    const std::string path = shop_skin_path;
    kite::Skin& skin = kite::get_skin();
    to_town_ = std::make_unique<kite::StringButton>(control(), path + "/to_town", "root/button_styles/normal", nullptr);
    start_day_button_ =
        std::make_unique<kite::StringButton>(control(), path + "/start_day", "root/button_styles/normal", nullptr);
    // Taken off here and added again below, once ShopControl has been built, so that the add_child
    // calls set the order of the children.
    to_town_->detach();
    start_day_button_->detach();
    frame_step_ = frame_step_of(session);
    start_day_callback_ = std::move(start_day_callback);
    input_handler_ = std::make_shared<InputHandler>(control(), this);
    input_handler_->detach();
    Game* game = game_of(session);
    if (game != nullptr)
        location_name_ = game->location_name();
    {
        ProfileScope scope("ShopControl", false, false);
        shop_control_ =
            std::make_shared<ShopControl>(&control(), game != nullptr ? game->current_vira().get() : nullptr);
    }
    control().add_child(*input_handler_);
    to_town_->set_on_pressed([this] { on_to_town_pressed(); });
    to_town_->set_text(skin.get_text("root/button/to_town_from_shop/@label"));
    control().add_child(*to_town_);
    start_day_button_->set_on_pressed([this] { on_start_day_pressed(); });
    start_day_button_->set_text(skin.get_text("root/button/start_new_day/@label"));
    control().add_child(*start_day_button_);
    // The panel belongs to the screen, above the shop panel and the buttons.
    if (shop_control_)
        shop_control_->attach_stat_panel(&control());
}

ShopScreenVira::~ShopScreenVira()
{
    background_.reset();
    warning_.reset();
    game_menu_.reset();
    input_handler_.reset();
    delete_start_day_balloon();
    start_day_callback_.clear();
    shop_control_.reset();
    start_day_button_.reset();
    to_town_.reset();
}

Vira* ShopScreenVira::farm() const
{
    Game* game = game_of(game_session_);
    return game != nullptr ? game->current_vira().get() : nullptr;
}

kite::PushScreenEffect* ShopScreenVira::show_effect() { return nullptr; }

void ShopScreenVira::on_activated()
{
    ProfileScope scope("ShopScreenVira::on_activated", false, false);
    BFBasicScreen::on_activated();
    game_menu_.reset();
    // An exit request goes before all else: no day starts and no reload is asked for.
    if (game_session_ != nullptr && game_session_->is_exit_requested()) {
        close();
        return;
    }
    // A warning still held means the message was put up before this activation. If it was
    // confirmed the day starts here; otherwise the shop goes on and reloads from on_calculate.
    if (warning_) {
        warning_.reset();
        if (warning_confirmed_) {
            start_day();
            return;
        }
    }
    reload_pending_ = true;
    RidgeRectangleHolder::set_shop_screen_active(true);
}

void ShopScreenVira::on_deactivated()
{
    BFBasicScreen::on_deactivated();
    RidgeRectangleHolder::set_shop_screen_active(false);
    delete_start_day_balloon();
}

// Lets go of the picture in both the control and the member; on_background finds none set and
// loads it again.
void ShopScreenVira::on_hidden()
{
    BFBasicScreen::on_hidden();
    control().set_background_image(nullptr);
    background_.reset();
}

void ShopScreenVira::on_background(Kite::Graphics* g)
{
    BFBasicScreen::on_background(g);
    if (control().background_image())
        return;
    background_ = kite::get_skin().image_by_path("data/game/farms/" + location_name_);
    control().set_background_image(background_);
}

// The panel and the editing cursor are updated even when another screen is on top; the rest waits
// until this one is. A menu request then ends the call, so the tutorial, a pending reload and the
// balloon wait for a later one.
void ShopScreenVira::on_calculate()
{
    BFBasicScreen::on_calculate();
    if (shop_control_)
        shop_control_->update(frame_step_);
    if (editing_)
        if (GameApplication* app = GameApplication::instance(); app != nullptr && app->cursor_manager().kind() != 1)
            app->cursor_manager().set_cursor(1);
    Game* game = game_of(game_session_);
    if (!is_top() || game == nullptr)
        return;
    if (shop_control_ && shop_control_->is_menu_requested()) {
        // Cleared before the menu goes up, so one request opens one menu.
        shop_control_->clear_menu_request();
        game_menu_ = std::make_shared<GameMenuScreen>(game_session_);
        if (screen_system() != nullptr)
            screen_system()->push_overlay(game_menu_);
        return;
    }
    game->tutorial_manager().show_next(game_session_, "shop_" + location_name_);
    if (reload_pending_) {
        reload_pending_ = false;
        if (shop_control_)
            shop_control_->on_activated();
    }
    // The countdown runs only while no balloon is up and the game has the mark. With 0.05 s left
    // and a step of 0.032 it falls to 0.018, then to -0.014, and the balloon appears; the full
    // delay is loaded again for the next time.
    if (!start_balloon_ && game->has_mark(first_vegetation_flag)) {
        balloon_countdown_ -= frame_step_;
        if (balloon_countdown_ <= 0.0f) {
            balloon_countdown_ = balloon_delay_;
            show_start_day_balloon();
        }
    }
}

void ShopScreenVira::show_start_day_balloon()
{
    delete_start_day_balloon();
    start_balloon_ = std::make_unique<kite::Tooltip>("root/tutorial/baloon", kite::common_property_manager_id);
    start_balloon_holder_ = std::make_unique<kite::PropertyControlHolder>(
        start_balloon_.get(), std::string(shop_skin_path) + "/show_start_tt", kite::lang_property_manager_id);
    auto text = std::make_shared<kite::StaticText>();
    if (auto font = needed_font(start_balloon_holder_->get_string("font", "")))
        text->set_font(font);
    text->set_color(start_balloon_holder_->get_color("color", Kite::Color(0, 0, 0)));
    text->set_text(kite::get_skin().get_text("root/tutorial/@start_day_baloon"));
    GameApplication* app = GameApplication::instance();
    // The window's width, or 800, is only the room given to the text; the next call fits the size
    // to it.
    text->set_dimensions(math::Dimensions2<int>(app != nullptr ? app->framework_app().Width() : 800, 0));
    text->fit_dimensions_to_text();
    start_balloon_->flip_vertically();
    start_balloon_->set_content(text);
    start_balloon_holder_->set_dimensions(start_balloon_->dimensions());
    control().add_child(*start_balloon_);
}

void ShopScreenVira::delete_start_day_balloon()
{
    // The holder goes first because it was given a plain pointer to the balloon.
    start_balloon_holder_.reset();
    start_balloon_.reset();
}

// Without a callback the screen stays. Otherwise it leaves the stack first, so the callback finds
// the shop already gone from the top.
void ShopScreenVira::start_day()
{
    if (!start_day_callback_)
        return;
    if (screen_system() != nullptr)
        screen_system()->pop_top();
    start_day_callback_();
}

void ShopScreenVira::on_to_town_pressed()
{
    went_to_town_ = true;
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

void ShopScreenVira::on_escape() { on_to_town_pressed(); }

// Low means fewer waters than planted ridges, with room to buy more and no well. 3 waters, 5
// ridges and room for 10 warn; room for 3 does not, as nothing more would fit.
bool is_water_low(const FarmSupplies& farm)
{
    return farm.buy_water_enabled && !farm.has_well && farm.waters < farm.planted_ridges &&
           farm.waters < farm.water_capacity;
}

// The first test keeps an empty storage of capacity 0 from counting as full.
bool is_storage_full(const FarmSupplies& farm) { return farm.products >= 1 && farm.products == farm.product_capacity; }

// Each planted ridge is reckoned at two places: with 4 ridges and a capacity of 20, 13 products
// leave 7, less than 8, and warn; 12 leave 8 and do not.
bool is_storage_low(const FarmSupplies& farm)
{
    return farm.products >= 1 && farm.product_capacity - farm.products < 2 * farm.planted_ridges;
}

// Gives one warning at a time, water first. Full is asked before low because a full storage with
// one planted ridge is low too, 0 being less than 2. An empty key means there is nothing to warn
// of.
std::string start_day_warning_key(const FarmSupplies& farm)
{
    if (is_water_low(farm))
        return "root/vira_warning/@low_water";
    if (is_storage_full(farm))
        return "root/vira_warning/@full_storage";
    if (is_storage_low(farm))
        return "root/vira_warning/@low_storage_capacity";
    return std::string();
}

FarmSupplies ShopScreenVira::supplies() const
{
    FarmSupplies supplies;
    Vira* vira = farm();
    Game* game = game_of(game_session_);
    if (vira == nullptr || game == nullptr)
        return supplies;
    supplies.buy_water_enabled = vira->buy_water_enabled();
    supplies.has_well = vira->well() != nullptr;
    const Water water;
    InventoryManager* inventory = game->inventory_manager(&water);
    supplies.waters = inventory != nullptr ? inventory->count(&water) : 0;
    supplies.planted_ridges = vira->planted_ridge_count();
    supplies.water_capacity = vira->water_capacity();
    InventoryManager::ItemGroup* products = vira->inventory_manager().find_group("product");
    supplies.products = products != nullptr ? products->count_all() : 0;
    supplies.product_capacity = vira->product_capacity();
    return supplies;
}

// The namespace is needed: inside the class the plain name finds the member, which hides the free
// function.
bool ShopScreenVira::is_water_low() const { return brackenfold::is_water_low(supplies()); }
bool ShopScreenVira::is_storage_full() const { return brackenfold::is_storage_full(supplies()); }
bool ShopScreenVira::is_storage_low() const { return brackenfold::is_storage_low(supplies()); }

void ShopScreenVira::on_start_day_pressed()
{
    Game* game = game_of(game_session_);
    if (shop_control_)
        shop_control_->blink_first_vegetation_balloon();
    // Without the mark a press does no more than ask the panel to blink its balloon; the day does
    // not start.
    if (game == nullptr || !game->has_mark(first_vegetation_flag))
        return;
    delete_start_day_balloon();
    const std::string key = start_day_warning_key(supplies());
    if (!game_warnings_option() || key.empty()) {
        start_day();
        return;
    }
    // Set to false first, so a message that closes without an answer does not start the day.
    warning_confirmed_ = false;
    warning_ = std::make_shared<MessageScreen>(game_session_ != nullptr ? game_session_->app() : nullptr, 1,
                                               kite::get_skin().get_text(key),
                                               [this](MessageScreen::ButtonType answer) { on_warning_answer(answer); });
    if (screen_system() != nullptr)
        screen_system()->push_overlay(warning_);
}

// Only records the answer, for on_activated to act on; 1 is the answer that confirms.
void ShopScreenVira::on_warning_answer(MessageScreen::ButtonType answer) { warning_confirmed_ = (answer == 1); }

} // namespace oxlin::brackenfold
