#include "game/screens/front/options_screen.h"

#include "appframework/app/kite_app_base.h"
#include "game/session/game_session.h"
#include "oxlin/kite/app/app.h"
#include "oxlin/kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold {

namespace {

kite::ScreenSystem* screens_of(GameSession* session)
{
    return session != nullptr ? dynamic_cast<kite::ScreenSystem*>(session->screen_system()) : nullptr;
}

Kite::KiteAppBase* app_of(GameSession* session)
{
    if (session != nullptr && session->app() != nullptr)
        return session->app();
    return Kite::GetKiteApp();
}

} // namespace

OptionsScreen::OptionsScreen(GameSession* session)
    : BFBasicScreen(screens_of(session), "root/options"), session_(session),
      effect_(std::make_unique<FaderPushScreenEffect>(this, app_of(session), 0.25f))
{
}

OptionsScreen::~OptionsScreen() { effect_.reset(); }

void OptionsScreen::on_escape()
{
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

kite::PushScreenEffect* OptionsScreen::show_effect() { return effect_.get(); }

} // namespace oxlin::brackenfold
