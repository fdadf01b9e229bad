#pragma once
// What the scripts' choosers read of the running game's screens: the screen system, and the topmost screen of a
// kind in its stack. Reading only, so that a recording and its replay come to the same game.
#include "game/app/brackenfold_app.h"
#include "oxlin_kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold::playthrough {

inline screens::ScreenSystem* screen_system()
{
    App* app = App::instance();
    return app != nullptr ? app->screen_system() : nullptr;
}

// The first screen of kind T in the stack, or null.
template <class T>
T* screen_in_stack()
{
    if (screens::ScreenSystem* system = screen_system())
        for (const auto& screen : system->screens())
            if (auto* found = dynamic_cast<T*>(screen.get()))
                return found;
    return nullptr;
}

} // namespace oxlin::brackenfold::playthrough
