#pragma once
// The first comic of a new game: one full-window picture with a description and a button that goes on with the
// game. The global map pushes it once per game; the button, Escape and Enter pop it. The picture is held only
// while the screen is shown.
//
// Main thread only.
#include <memory>

#include "game/screens/common/bf_basic_screen.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {
class StaticText;
class StringButton;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class GameSession;

class ComicsScreen : public BFBasicScreen {
public:
    explicit ComicsScreen(GameSession* session);
    ~ComicsScreen() override;

    void on_continue();

    void on_hidden() override;
    void on_escape() override;
    void on_enter() override;
    void on_background(Kite::Graphics* g) override;

    kite::StringButton& continue_button() { return *continue_; }
    kite::StaticText& description() { return *description_; }
    const std::shared_ptr<Kite::Image>& picture() const { return picture_; }

private:
    std::unique_ptr<kite::StringButton> continue_;
    std::unique_ptr<kite::StaticText> description_;
    std::shared_ptr<Kite::Image> picture_;
};

} // namespace oxlin::brackenfold
