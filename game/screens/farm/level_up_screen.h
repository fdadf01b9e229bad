#pragma once
// The overlay screen of the level-up dialog. In level-up mode it closes once the player has spent the level; in
// view mode on OK, Escape or Enter. The first time a user sees it (in either mode) a tutorial balloon explains it.
//
// Main thread only.
#include <memory>

#include "game/screens/common/bf_basic_screen.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite {
class KitePropertyHolder;
class Tooltip;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class GameSession;
class LevelUpControl;

class LevelUpScreen : public BFBasicScreen {
public:
    // On the session's screen system, the dialog centred in a root control of the window's size.
    LevelUpScreen(GameSession* host, bool view_only);
    ~LevelUpScreen() override;

    void on_shown() override;
    // The dialog's background is dropped while hidden and loaded again at the next draw.
    void on_hidden() override;
    void on_calculate() override;
    void on_draw(Kite::Graphics* g) override;
    void on_escape() override;
    void on_enter() override;
    kite::PushScreenEffect* show_effect() override;

    void place_tutorial_balloon(const math::Point2<int>& point);
    LevelUpControl& dialog() { return *dialog_; }
    kite::Tooltip* balloon() const { return balloon_.get(); }
    // Opened by the game, the dialog takes no click for its first half second on the screen: it opens when the
    // field earns a level, often while the player is still clicking the field, and such a click was not meant
    // for it. The half second counts the frames drawn, a tenth of a second at most each: the frame that opens it
    // may run long (its pictures load), and the clicks made meanwhile come after it.
    bool takes_clicks() const { return click_delay_left_ <= 0; }

private:
    std::shared_ptr<kite::Tooltip> balloon_;
    std::unique_ptr<kite::KitePropertyHolder> placement_;
    GameSession* host_;
    std::unique_ptr<LevelUpControl> dialog_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
    float click_delay_left_ = 0.5f;
    bool drawn_ = false;
};

} // namespace oxlin::brackenfold
