/*
 * Asks a three-way question and turns the player's choice into one Result for the callback.
 * Continue, return and Escape go straight to answer(). A new game takes a detour: the message box
 * is pushed on top, its yes is only remembered in confirmed_, and the answer is given when this
 * dialog is activated again.
 */
#include "game/screens/front/new_or_continue_game_screen.h"

#include <utility>

#include "appframework/image/image.h"
#include "game/services/resource_manager.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

const char* const new_or_continue_skin = "root/new_or_continue_game";
const char* const question_button_style = "root/button_styles/normal";

// The session asks with this screen from before main on.
const bool g_asks = (
    NewOrContinueQuestion::asker() =
        [](kite::App* app, NewOrContinueQuestion::Callback callback) {
            // Runs only when the session asks. What happens before main is the storing of this
            // function in asker(); the comma operator then gives g_asks its value, true.
            return std::make_shared<NewOrContinueGameScreen>(app, std::move(callback));
        },
    true);

} // namespace

// A null application, or one whose screen system is of another type, gives the base a null screen
// system.
NewOrContinueGameScreen::NewOrContinueGameScreen(kite::App* app, Callback callback)
    : BFBasicScreen(app ? dynamic_cast<kite::ScreenSystem*>(app->screen_system()) : nullptr, new_or_continue_skin),
      app_(app), on_result_(std::move(callback))
{
    const std::string path = new_or_continue_skin;
    kite::ScreenControl& root = control();
    new_game_button_ = std::make_unique<kite::StringButton>(root, path + "/new_game", question_button_style, nullptr);
    continue_button_ =
        std::make_unique<kite::StringButton>(root, path + "/continue_game", question_button_style, nullptr);
    return_button_ = std::make_unique<kite::StringButton>(root, path + "/return", question_button_style, nullptr);
    text_ = std::make_unique<kite::TextSpotProp>(&root, path + "/text", "common", kite::lang_property_manager_id,
                                                 kite::lang_property_manager_id);
    effect_ = std::make_unique<FaderPushScreenEffect>(this, app, 0.25f);
    new_game_button_->set_on_pressed([this] { on_new_game_pressed(); });
    continue_button_->set_on_pressed([this] { on_continue_game(); });
    return_button_->set_on_pressed([this] { on_return(); });
    const kite::Skin& skin = kite::get_skin();
    new_game_button_->set_text(skin.get_text("root/button/new_game/@label"));
    continue_button_->set_text(skin.get_text("root/button/continue_game/@label"));
    return_button_->set_text(skin.get_text("root/button/return/@label"));
    text_->spot()->set_text(skin.get_text(path + "/@text"));
    text_->spot()->set_rect_alignment_hor(1);
    text_->spot()->set_rect_alignment_ver(1);
    // The picture also sets the dialog's size; when it can't be had, the root keeps the size of
    // its layout.
    if (auto background = ResourceManager::instance().get_image("common", "data/main_menu/dialog_roll")) {
        root.set_background_image(background);
        root.set_dimensions(math::Dimensions2<int>(background->GetWidth(), background->GetHeight()));
    }
}

NewOrContinueGameScreen::~NewOrContinueGameScreen()
{
    // The message box's callback and the effect both point back to this screen, so they are let go
    // before the controls.
    confirmation_.reset();
    effect_.reset();
    text_.reset();
    return_button_.reset();
    continue_button_.reset();
    new_game_button_.reset();
}

void NewOrContinueGameScreen::on_new_game_pressed()
{
    // Held in a member until on_activated releases it.
    confirmation_ = std::make_shared<MessageScreen>(
        app_, 1, kite::get_skin().get_text(std::string(new_or_continue_skin) + "/@confirmation"),
        [this](MessageScreen::ButtonType answer) { on_confirmation_answer(answer); });
    if (screens::ScreenSystem* system = screens::Screen::screen_system())
        system->push_overlay(confirmation_);
}

void NewOrContinueGameScreen::on_confirmation_answer(MessageScreen::ButtonType answer)
{
    // Only remembers the yes. answer() pops the top screen, and that must be this dialog, not the
    // message box. After any other answer the dialog simply stays open.
    if (answer == MessageScreen::yes)
        confirmed_ = true;
}

void NewOrContinueGameScreen::on_activated()
{
    BFBasicScreen::on_activated();
    confirmation_.reset();
    if (confirmed_) {
        // Cleared before answering, so that one yes can't start a second new game on a later
        // activation.
        confirmed_ = false;
        answer(new_game);
    }
}

void NewOrContinueGameScreen::on_continue_game() { answer(continue_game); }

void NewOrContinueGameScreen::on_return() { answer(cancel); }

void NewOrContinueGameScreen::on_escape() { on_return(); }

void NewOrContinueGameScreen::answer(Result result)
{
    if (screens::ScreenSystem* system = screens::Screen::screen_system())
        system->pop_top();
    // The callback may replace this screen in its holder: keep it alive until the call returns.
    const Callback callback = on_result_;
    // An empty std::function would throw when called. No member may be touched after the call,
    // since the screen may be gone by then.
    if (callback)
        callback(result);
}

// Draws just the question; the base class's drawing is not called.
void NewOrContinueGameScreen::on_draw(Kite::Graphics* g) { text_->spot()->draw(g); }

// The effect stays owned by this screen; the caller gets a plain pointer that is valid only as
// long as the screen lives.
kite::PushScreenEffect* NewOrContinueGameScreen::show_effect() { return effect_.get(); }

} // namespace oxlin::brackenfold
