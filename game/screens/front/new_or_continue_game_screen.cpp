#include "game/screens/front/new_or_continue_game_screen.h"

#include <utility>

namespace oxlin::brackenfold {

NewOrContinueGameScreen::NewOrContinueGameScreen(kite::App* app, Callback callback)
    : app_(app), callback_(std::move(callback))
{
}

NewOrContinueGameScreen::~NewOrContinueGameScreen() = default;

void NewOrContinueGameScreen::answer(Result result)
{
    close();
    // The callback may replace this screen in its holder: keep it alive until the call returns.
    const Callback callback = callback_;
    if (callback)
        callback(result);
}

} // namespace oxlin::brackenfold
