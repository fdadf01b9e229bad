#include "game/screens/common/message_screen.h"

#include <utility>

#include "oxlin/kite/app/app.h"
#include "oxlin/kite/gui/controls/string_button.h"
#include "oxlin/kite/gui/controls/text_spot.h"
#include "oxlin/kite/gui/controls/text_spot_prop.h"
#include "oxlin/kite/properties/property_manager_selecter.h"
#include "oxlin/kite/gui/screens/screen_system.h"
#include "oxlin/kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

const char* const skin_path = "root/message_screen";
const char* const button_style = "root/button_styles/normal";

} // namespace

MessageScreen::MessageScreen(kite::App* app, int button_set, const std::wstring& text, Callback on_answer)
    : BFBasicScreen(app ? dynamic_cast<kite::ScreenSystem*>(app->screen_system()) : nullptr, skin_path),
      on_answer_(std::move(on_answer)), button_set_(button_set)
{
    if (button_set != 0 && button_set != 1)
        throw "unknown button set type";
    const std::string path = skin_path;
    kite::ScreenControl& root = control();
    ok_ = std::make_unique<kite::StringButton>(root, path + "/ok", button_style, nullptr);
    yes_ = std::make_unique<kite::StringButton>(root, path + "/yes", button_style, nullptr);
    no_ = std::make_unique<kite::StringButton>(root, path + "/no", button_style, nullptr);
    text_ = std::make_unique<kite::TextSpotProp>(&root, path + "/text", "common", kite::lang_property_manager_id,
                                                 kite::lang_property_manager_id);
    text_->spot()->set_text(text);
    const kite::Skin& skin = kite::get_skin();
    ok_->set_text(skin.get_text("root/button/ok/@label"));
    yes_->set_text(skin.get_text("root/button/yes/@label"));
    no_->set_text(skin.get_text("root/button/no/@label"));
    ok_->set_visible(button_set == 0);
    yes_->set_visible(button_set == 1);
    no_->set_visible(button_set == 1);
    ok_->set_on_pressed([this] { answer(ok); });
    yes_->set_on_pressed([this] { answer(yes); });
    no_->set_on_pressed([this] { answer(no); });
}

MessageScreen::~MessageScreen()
{
    text_.reset();
    no_.reset();
    yes_.reset();
    ok_.reset();
}

void MessageScreen::on_escape() { answer(button_set_ == 0 ? ok : no); }

void MessageScreen::on_enter() { answer(button_set_ == 0 ? ok : yes); }

void MessageScreen::answer(ButtonType answer)
{
    if (answered_)
        return;
    answered_ = true;
    if (screens::ScreenSystem* system = screens::Screen::screen_system())
        system->pop_top();
    // The callback may replace this box in its holder: keep the callback alive until the call returns.
    const Callback callback = on_answer_;
    if (callback)
        callback(answer);
}

} // namespace oxlin::brackenfold
