#pragma once
// The game's message box: an overlay that shows one text on the dialog roll with an OK button or a Yes/No pair,
// and tells the answer to a callback just before it closes itself. Confirmations (a day started with a warning, a
// user deleted, a saved game replaced) and notices (the game's end, patches downloaded) use it.
//
// The box answers once: until its pop is applied, further presses and keys are ignored, so a double click on Yes
// cannot report twice nor pop the caller's screen as well.
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "game/screens/common/bf_basic_screen.h"

namespace oxlin::kite {
class App;
class StringButton;
class TextSpotProp;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class MessageScreen : public BFBasicScreen {
public:
    enum ButtonType : int {
        ok = 0,
        yes = 1,
        no = 2,
    };
    using Callback = boost::function<void(ButtonType)>;

    // Button set 0 shows OK, 1 Yes and No; any other throws the C string "unknown button set type". The callback
    // may be empty: the box then only closes.
    MessageScreen(kite::App* app, int button_set, const std::wstring& text, Callback on_answer);
    ~MessageScreen() override;

    void on_added() override;
    void on_escape() override;
    void on_enter() override;
    void on_draw(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override;

    int button_set() const { return button_set_; }
    kite::StringButton& ok_button() const { return *ok_; }
    kite::StringButton& yes_button() const { return *yes_; }
    kite::StringButton& no_button() const { return *no_; }
    kite::TextSpotProp& text() const { return *text_; }

private:
    void answer(ButtonType answer);

    Callback on_answer_;
    int button_set_;
    bool answered_ = false;
    std::unique_ptr<kite::TextSpotProp> text_;
    std::unique_ptr<kite::StringButton> ok_;
    std::unique_ptr<kite::StringButton> yes_;
    std::unique_ptr<kite::StringButton> no_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
};

} // namespace oxlin::brackenfold
