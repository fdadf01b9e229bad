/*
 * Builds the day-end dialog, the in-game menu and the pause overlay, and carries out the ways out
 * of them. The day-end dialog gathers its button, Escape and Enter into one flag that its next
 * calculation acts on, whereas the menu and the pause pop the screen system straight from their
 * handlers. Popping takes whatever lies on top, so these screens must be uppermost when they
 * close. Texts are composed once in the constructors, so a later change of the day or the money
 * does not reach a dialog already open.
 */
#include "game/screens/farm/farm_day_dialogs.h"

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/screens/common/game_application.h"
#include "game/screens/common/session_screens.h"
#include "game/services/resource_manager.h"
#include "game/screens/front/options_screen.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/items/inventory_manager.h"
#include "game/items/water.h"
#include "game/vira/vira.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

// Null when the application is null, is no kite::App, or has a screen system of another type; pop
// accepts that null and does nothing.
kite::ScreenSystem* screens_of(Kite::KiteAppBase* app)
{
    auto* framework = dynamic_cast<kite::App*>(app);
    return framework != nullptr ? dynamic_cast<kite::ScreenSystem*>(framework->screen_system()) : nullptr;
}

void pop(kite::ScreenSystem* screens)
{
    if (screens != nullptr)
        screens->pop_top();
}

} // namespace

ContinueDayScreen::ContinueDayScreen(GameSession* session, bool day_ended)
    : BFBasicScreen(screens_of(session), "root/continue_day_screen"), session_(session),
      cancel_(std::make_unique<kite::StringButton>(control(), "root/continue_day_screen/cancel", "root/button/normal",
                                                   nullptr)),
      effect_(std::make_unique<FaderPushScreenEffect>(this, window_app(session), 0.25f))
{
    Game* game = session_ != nullptr ? session_->game() : nullptr;
    kite::PlaceholderMap<wchar_t> map;
    // The button names the coming day: on day 4 the label gets 5, and without a game it gets 0 + 1
    // = 1.
    map.set_int(L"%day%", (game != nullptr ? game->day() : 0) + 1);
    std::wstring label = kite::get_skin().get_text("root/button/cancel_day/@label");
    map.apply(label);
    cancel_->set_text(label);
    cancel_->set_on_pressed([this] { done_ = true; });
    if (day_ended && game != nullptr)
        show_day_texts(*game);
}

// Fills one map of values and formats up to three texts with it. The farm's three values are put
// in only when the game has a current farm; without one the map gets no entry for them.
void ContinueDayScreen::show_day_texts(Game& game)
{
    kite::Skin& skin = kite::get_skin();
    kite::PlaceholderMap<wchar_t> map;
    map.set_int(L"%day%", game.day());
    map.set_int(L"%next_day%", game.day() + 1);
    map.set_int(L"%money%", game.money());
    if (const boost::shared_ptr<Vira> farm = game.current_vira()) {
        // Counted as the statistics strip counts them, so that the two agree.
        InventoryManager& inventory = farm->inventory_manager();
        // The group may be null, which counts as 0 flowers below.
        const InventoryManager::ItemGroup* products = inventory.find_group("product");
        // A default-made Water serves as the sample that tells the inventory what to count.
        const Water water;
        map.set_int(L"%flowers%", products != nullptr ? products->count_all() : 0);
        map.set_int(L"%capacity%", farm->product_capacity());
        map.set_int(L"%water%", inventory.count(&water));
    }
    const std::string path = "root/continue_day_screen";
    // This is the order in day_texts_, but a skipped part leaves no gap: without a message the
    // tally stands at index 1, not 2.
    for (const char* part : {"title", "message", "tally"}) {
        // A part the documents leave out is not shown.
        if (!skin.text_exists(path + "/@" + part))
            continue;
        // Laid out by the dialog's layout properties, whatever document the statics read their style from.
        kite::KitePropertyHolder layout(path + "/" + part, kite::lang_property_manager_id);
        auto text = std::make_unique<kite::StaticText>(control());
        text->set_font(skin.font(layout.get_string("font", "FONT_MAIN_12")));
        text->set_color(layout.get_color("color", Kite::Color(40, 30, 10)));
        text->set_position(layout.get_position("position", math::Point2<int>(0, 0)));
        text->set_dimensions(layout.get_dimensions("dimensions", math::Dimensions2<int>(0, 0)));
        text->text_spot().set_align(1);
        text->set_text(skin.get_formatted_text(path + "/@" + part, map));
        day_texts_.push_back(std::move(text));
    }
}

ContinueDayScreen::~ContinueDayScreen()
{
    day_texts_.clear();
    effect_.reset();
    cancel_.reset();
}

void ContinueDayScreen::on_calculate()
{
    BFBasicScreen::on_calculate();
    // Several presses before this calculation end the visit once: the dialog and the farm-day screen go together.
    if (!done_ || left_)
        return;
    // Set before the pops and not cleared again: done_ stays true, and without this mark another
    // calculation would pop two more screens.
    left_ = true;
    if (Game* game = session_ != nullptr ? session_->game() : nullptr)
        game->leave_vira();
    // The first pop removes this dialog, the second the farm-day screen, so the dialog must lie
    // directly on it. The second call reads screen_system() from this object again, so the dialog
    // must stay alive past its own removal.
    pop(screen_system());
    pop(screen_system());
}

void ContinueDayScreen::on_escape() { done_ = true; }

void ContinueDayScreen::on_enter() { done_ = true; }

kite::PushScreenEffect* ContinueDayScreen::show_effect() { return effect_.get(); }

GameMenuScreen::GameMenuScreen(GameSession* session)
    : BFBasicScreen(screens_of(session), ""), session_(session),
      back_(
          std::make_unique<kite::StringButton>(control(), "root/game_menu/back", "root/button_styles/normal", nullptr)),
      options_(std::make_unique<kite::StringButton>(control(), "root/game_menu/options", "root/button_styles/normal",
                                                    nullptr)),
      exit_(
          std::make_unique<kite::StringButton>(control(), "root/game_menu/exit", "root/button_styles/normal", nullptr)),
      effect_(std::make_unique<FaderPushScreenEffect>(this, window_app(session), 0.25f))
{
    back_->set_text(kite::get_skin().get_text("root/button/game_menu_back/@label"));
    options_->set_text(kite::get_skin().get_text("root/button/game_menu_options/@label"));
    exit_->set_text(kite::get_skin().get_text("root/button/game_menu_exit/@label"));
    back_->set_on_pressed([this] { pop(screen_system()); });
    options_->set_on_pressed([this] { open_options(); });
    exit_->set_on_pressed([this] { exit_game(); });
    const std::shared_ptr<Kite::Image> back = ResourceManager::instance().get_image("common", "data/game/game_menu");
    control().set_background_image(back);
    // The menu takes the picture's size, so a 400 by 300 picture gives a 400 by 300 control;
    // without the picture the control keeps the size it had.
    if (back)
        control().set_dimensions(math::Dimensions2<int>(back->GetWidth(), back->GetHeight()));
}

GameMenuScreen::~GameMenuScreen()
{
    effect_.reset();
    options_screen_.reset();
    exit_.reset();
    options_.reset();
    back_.reset();
}

// Drops the options screen that open_options kept, once the menu is active again; the next opening
// builds a new one.
void GameMenuScreen::on_activated()
{
    BFBasicScreen::on_activated();
    options_screen_.reset();
}

void GameMenuScreen::on_escape() { pop(screen_system()); }

kite::PushScreenEffect* GameMenuScreen::show_effect() { return effect_.get(); }

void GameMenuScreen::open_options()
{
    // Kept in the member as well as handed to the screen system; without a screen system it is
    // made but not shown.
    options_screen_ = std::make_shared<OptionsScreen>(session_);
    if (kite::ScreenSystem* screens = screen_system())
        screens->push_overlay(options_screen_);
}

void GameMenuScreen::exit_game()
{
    // The request is set before the pop, so a screen that comes up beneath the menu already finds
    // it. Without a session the menu merely closes.
    if (session_ != nullptr)
        session_->set_exit_requested(true);
    pop(screen_system());
}

PauseScreen::InputHandler::InputHandler(kite::Control& parent, Kite::KiteAppBase* app, PauseScreen* screen)
    : kite::Control(parent, std::string()), app_(app), screen_(screen)
{
    // It draws nothing, but it stays visible: the dispatch offers events to visible controls only, and a hidden
    // handler would leave the player no way out of the pause.
}

PauseScreen::InputHandler::~InputHandler() = default;

kite::EventFilterResult PauseScreen::InputHandler::wants_event(const kite::events::Event& event)
{
    return kite::EventFilterResult(dynamic_cast<const kite::KeyPressEvent*>(&event) != nullptr ||
                                   dynamic_cast<const kite::SelectReleaseEvent*>(&event) != nullptr);
}

kite::EventHandleResult PauseScreen::InputHandler::on_event(const kite::events::Event& event)
{
    // A release whose press began before the pause came is no click on it (the dispatch marks it taken).
    const auto* key = dynamic_cast<const kite::KeyPressEvent*>(&event);
    // Key code 32 is Space. The handled mark is tested for releases alone, so a Space press
    // resumes even if something has marked it.
    const bool resume = (dynamic_cast<const kite::SelectReleaseEvent*>(&event) != nullptr && !event.is_handled()) ||
                        (key != nullptr && key->key_code() == 32);
    if (resume) {
        // The flag goes down before the pause is popped, so the screens beneath do not come back
        // with the focus still marked as lost.
        if (GameApplication* game_app = GameApplication::of(app_))
            game_app->set_focus_lost(false);
        pop(screen_->screen_system());
    }
    return kite::EventHandleResult(false);
}

PauseScreen::PauseScreen(Kite::KiteAppBase* app)
    : BFBasicScreen(screens_of(app), "root/pause_screen"),
      effect_(std::make_unique<FaderPushScreenEffect>(this, app, 0.25f))
{
    const std::string path = "root/pause_screen/text";
    text_.set_dimensions(kite::get_skin().get_dimensions(path));
    text_.set_font(kite::get_skin().font("root/button/normal/font"));
    text_.set_color(Kite::Color(255, 255, 255));
    text_.set_text(kite::get_skin().get_text("root/pause/@text"));
    // Fitting needs the font and the text set above, and it replaces the skin's dimensions by the
    // text's own, which the centring below relies on.
    text_.fit_dimensions_to_text();
    const math::Point2<int> centre = kite::get_skin().get_position(path);
    const math::Dimensions2<int> size = text_.dimensions();
    // The skin's position is the middle of the text: centre 400, 300 with a text of 120 by 20
    // gives the corner 340, 290.
    text_.set_position(math::Point2<int>(centre.x - size.width / 2, centre.y - size.height / 2));
    input_handler_ = std::make_shared<InputHandler>(control(), app, this);
}

PauseScreen::~PauseScreen()
{
    effect_.reset();
    input_handler_.reset();
}

// Lets the fallback picture go while the pause is hidden; on_background fetches it again when it
// is next needed.
void PauseScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    background_.reset();
}

void PauseScreen::on_draw(Kite::Graphics* g) { text_.draw(g); }

void PauseScreen::on_background(Kite::Graphics* g)
{
    BFBasicScreen::on_background(g);
    // A background image set on the control wins over the fallback picture.
    if (g == nullptr || control().background_image())
        return;
    // Fetched at the first drawing and kept; if the lookup gives nothing, the next drawing tries
    // again.
    if (!background_)
        background_ = kite::get_skin().image_by_path("data/game/pause_back");
    if (background_) {
        const math::Dimensions2<int> size = control().dimensions();
        g->DrawImage(background_.get(), 0, 0, size.width, size.height);
    }
}

kite::PushScreenEffect* PauseScreen::show_effect() { return effect_.get(); }

} // namespace oxlin::brackenfold
