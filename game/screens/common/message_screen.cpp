/*
 * Shows a modal text with either one OK button or a yes/no pair and reports the choice once.
 * Buttons, Escape and Enter all lead to the same answer step, which calls the callback and then
 * pops the top screen. The button set picked at construction decides both what is visible and what
 * the keys mean.
 */
#include "game/screens/common/message_screen.h"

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

const char* const message_skin = "root/message_screen";
const char* const button_style = "root/button_styles/normal";

} // namespace

// Set 0 is OK alone and set 1 is yes and no; any other value throws a string literal, so a handler
// has to catch const char*.
MessageScreen::MessageScreen(kite::App* app, int button_set, const std::wstring& text, Callback on_answer)
    : BFBasicScreen(app ? dynamic_cast<kite::ScreenSystem*>(app->screen_system()) : nullptr, message_skin),
      on_answer_(std::move(on_answer)), button_set_(button_set)
{
    const std::string path = message_skin;
    kite::ScreenControl& root = control();
    text_ = std::make_unique<kite::TextSpotProp>(&root, path + "/text", "common", kite::lang_property_manager_id,
                                                 kite::lang_property_manager_id);
    ok_ = std::make_unique<kite::StringButton>(root, path + "/ok", button_style, nullptr);
    yes_ = std::make_unique<kite::StringButton>(root, path + "/yes", button_style, nullptr);
    no_ = std::make_unique<kite::StringButton>(root, path + "/no", button_style, nullptr);
    effect_ = std::make_unique<FaderPushScreenEffect>(this, app, 0.25f);
    // All three buttons exist in either set and start hidden; the switch below reveals those that
    // belong.
    ok_->hide();
    yes_->hide();
    no_->hide();
    ok_->set_on_pressed([this] { answer(ok); });
    yes_->set_on_pressed([this] { answer(yes); });
    no_->set_on_pressed([this] { answer(no); });
    const kite::Skin& skin = kite::get_skin();
    ok_->set_text(skin.get_text("root/button/ok/@label"));
    yes_->set_text(skin.get_text("root/button/yes/@label"));
    no_->set_text(skin.get_text("root/button/no/@label"));
    text_->spot()->set_text(text);
    text_->spot()->set_rect_alignment_hor(1);
    text_->spot()->set_rect_alignment_ver(1);
    switch (button_set_) {
    case 0:
        ok_->set_visible(true);
        break;
    case 1:
        yes_->set_visible(true);
        no_->set_visible(true);
        break;
    default:
        throw "unknown button set type";
    }
    // Without the picture the root control keeps the size it already has.
    if (auto background = ResourceManager::instance().get_image("common", "data/main_menu/dialog_roll")) {
        root.set_background_image(background);
        root.set_dimensions(math::Dimensions2<int>(background->GetWidth(), background->GetHeight()));
    }
}

MessageScreen::~MessageScreen()
{
    // The buttons and the text are the root control's children and go before it.
    effect_.reset();
    no_.reset();
    yes_.reset();
    ok_.reset();
    text_.reset();
}

void MessageScreen::on_added()
{
    BFBasicScreen::on_added();
    // Rearms the screen, so one object can be shown again and answer again.
    answered_ = false;
}

void MessageScreen::answer(ButtonType answer)
{
    if (answered_)
        return;
    // Set before the callback runs, so an answer triggered from inside it is ignored.
    answered_ = true;
    if (on_answer_)
        on_answer_(answer);
    // The pop comes last: nothing of this screen is touched after it.
    if (screens::ScreenSystem* system = screens::Screen::screen_system())
        system->pop_top();
}

// Escape takes the declining choice: no for the pair, and OK where that is the only button.
void MessageScreen::on_escape()
{
    switch (button_set_) {
    case 0:
        answer(ok);
        return;
    case 1:
        answer(no);
        return;
    default:
        throw "unknown button set type";
    }
}

// Enter differs from Escape only for the pair, where it means yes.
void MessageScreen::on_enter()
{
    switch (button_set_) {
    case 0:
        answer(ok);
        return;
    case 1:
        answer(yes);
        return;
    default:
        throw "unknown button set type";
    }
}

void MessageScreen::on_draw(Kite::Graphics* g) { text_->spot()->draw(g); }

// The effect stays owned by this screen; the caller only borrows the pointer.
kite::PushScreenEffect* MessageScreen::show_effect() { return effect_.get(); }

} // namespace oxlin::brackenfold
