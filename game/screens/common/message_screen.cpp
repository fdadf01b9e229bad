#include "game/screens/common/message_screen.h"

#include "oxlin/kite/app/app.h"
#include "oxlin/kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold {

MessageScreen::MessageScreen(kite::App* app, int button_set, const std::wstring& text, ResultAction on_result)
    : BFBasicScreen(app != nullptr ? dynamic_cast<kite::ScreenSystem*>(app->screen_system()) : nullptr,
                    "root/message_box"),
      button_set_(button_set), text_(text), on_result_(std::move(on_result))
{
}

MessageScreen::~MessageScreen() = default;

void MessageScreen::close(int result)
{
    if (screen_system() != nullptr)
        screen_system()->pop_top();
    if (on_result_)
        on_result_(result);
}

void MessageScreen::on_escape() { close(0); }
void MessageScreen::on_enter() { close(0); }

} // namespace oxlin::brackenfold
