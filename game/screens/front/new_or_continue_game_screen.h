#pragma once
// The question put over the main menu when a saved game exists: start a new game, continue the saved one, or
// return. The screen tells the player's decision to the callback it was made with. So far the screen is only the
// question's outcome: it shows no buttons yet, and answer stands for the player's choice.
#include <functional>

#include "oxlin/kite/gui/screens/basic_screen.h"

namespace oxlin::kite {
class App;
}

namespace oxlin::brackenfold {

class NewOrContinueGameScreen : public kite::BasicScreen {
public:
    enum Result : int {
        new_game = 0,      // start a new game (confirmed)
        continue_game = 1, // continue the saved game
        cancel = 2,        // return to the main menu
    };
    using Callback = std::function<void(Result)>;

    NewOrContinueGameScreen(kite::App* app, Callback callback);
    ~NewOrContinueGameScreen() override;

    kite::App* app() const { return app_; }
    // Closes the question and tells the callback.
    void answer(Result result);

private:
    kite::App* app_;
    Callback callback_;
};

} // namespace oxlin::brackenfold
