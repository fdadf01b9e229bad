#include "game/screens/shop/shop_screen_vira.h"

#include "game/session/game_session.h"
#include "oxlin/kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold {

namespace {

kite::ScreenSystem* screens_of(GameSession* session)
{
    return session != nullptr ? dynamic_cast<kite::ScreenSystem*>(session->screen_system()) : nullptr;
}

} // namespace

ShopScreenVira::ShopScreenVira(GameSession* session, std::function<void()> start_day)
    : BFBasicScreen(screens_of(session), "root/shop_screen_vira"), session_(session), start_day_(std::move(start_day))
{
}

ShopScreenVira::~ShopScreenVira() = default;

void ShopScreenVira::start_day()
{
    if (start_day_)
        start_day_();
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

void ShopScreenVira::return_to_town()
{
    went_to_town_ = true;
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

} // namespace oxlin::brackenfold
