#pragma once
// The game's message box overlay, so far in its least form: a text with a set of buttons (0: OK) and a result
// action; Escape or Enter closes it.
//
// Main thread only.
#include <functional>
#include <string>

#include "game/screens/common/bf_basic_screen.h"

namespace oxlin::kite {
class App;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class MessageScreen : public BFBasicScreen {
public:
    using ResultAction = std::function<void(int)>;

    MessageScreen(kite::App* app, int button_set, const std::wstring& text, ResultAction on_result);
    ~MessageScreen() override;

    void on_escape() override;
    void on_enter() override;

    const std::wstring& text() const { return text_; }
    int button_set() const { return button_set_; }

private:
    void close(int result);

    int button_set_;
    std::wstring text_;
    ResultAction on_result_;
};

} // namespace oxlin::brackenfold
