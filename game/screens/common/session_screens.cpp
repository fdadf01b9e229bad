/*
 * Finds the screen system, the application and the frame time for a screen from its session or
 * application. A missing session or application falls back to the running application or to null,
 * and an object of another type than the one asked for comes out of the casts as null too.
 */
#include "game/screens/common/session_screens.h"

#include "appframework/app/kite_app_base.h"
#include "game/session/game_session.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold {

kite::ScreenSystem* screens_of(kite::App* app)
{
    return app != nullptr ? dynamic_cast<kite::ScreenSystem*>(app->screen_system()) : nullptr;
}

kite::ScreenSystem* screens_of(GameSession* session)
{
    return session != nullptr ? dynamic_cast<kite::ScreenSystem*>(session->screen_system()) : nullptr;
}

Kite::KiteAppBase* window_app(GameSession* session)
{
    if (session != nullptr && session->app() != nullptr)
        return session->app();
    return Kite::GetKiteApp();
}

kite::App* session_app(GameSession* session)
{
    if (session != nullptr && session->app() != nullptr)
        return session->app();
    return dynamic_cast<kite::App*>(Kite::GetKiteApp());
}

float frame_step(GameSession* session)
{
    // The session must not be null here, unlike in the functions above. Frame times are in
    // milliseconds: 16 becomes 0.016.
    if (session->app() != nullptr)
        return static_cast<float>(session->app()->frame_time_ms()) / 1000.0f;
    const Kite::KiteAppBase* app = Kite::GetKiteApp();
    return app != nullptr ? static_cast<float>(app->mFrameTime) / 1000.0f : 0.0f;
}

} // namespace oxlin::brackenfold
