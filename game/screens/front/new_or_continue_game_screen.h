#pragma once
// The question put over the main menu when a saved game of the chosen name exists: start a new game, continue the
// saved one, or return. A new game replaces the saved one, so it is confirmed first with a yes/no message box. The
// decision goes to the callback the screen was made with, always after the dialog has asked for its own pop, so
// that the screens the receiver pushes while handling it land on top with the dialog gone. It is the screen the
// game session asks with (NewOrContinueQuestion), registered before main.
#include <functional>
#include <memory>

#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/common/message_screen.h"
#include "game/session/game_session.h"

namespace oxlin::kite {
class App;
class StringButton;
class TextSpotProp;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class NewOrContinueGameScreen : public BFBasicScreen {
public:
    using Result = NewOrContinueQuestion::Result;
    using enum NewOrContinueQuestion::Result;
    using Callback = NewOrContinueQuestion::Callback;

    NewOrContinueGameScreen(kite::App* app, Callback callback);
    ~NewOrContinueGameScreen() override;

    kite::App* app() const { return app_; }

    // The buttons' handlers.
    void on_new_game_pressed();
    void on_continue_game();
    void on_return();
    void on_confirmation_answer(MessageScreen::ButtonType answer);

    // Pops the top screen (this dialog), then tells the callback.
    void answer(Result result);

    void on_activated() override;
    void on_escape() override;
    void on_draw(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override;

    kite::StringButton& new_game_button() const { return *new_game_button_; }
    kite::StringButton& continue_button() const { return *continue_button_; }
    kite::StringButton& return_button() const { return *return_button_; }
    const std::shared_ptr<MessageScreen>& confirmation() const { return confirmation_; }
    bool confirmed() const { return confirmed_; }

private:
    kite::App* app_;
    Callback on_result_;
    std::unique_ptr<kite::StringButton> new_game_button_;
    std::unique_ptr<kite::StringButton> continue_button_;
    std::unique_ptr<kite::StringButton> return_button_;
    std::unique_ptr<kite::TextSpotProp> text_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
    std::shared_ptr<MessageScreen> confirmation_;
    bool confirmed_ = false;
};

} // namespace oxlin::brackenfold
