#pragma once
// The statistics panel of the farm-day screen (money, experience, the stock and the game-menu button). So far it
// is the control the farm owns while a game screen shows it, with the game-menu request the farm answers; its
// figures and buttons come with the panel itself.
#include "oxlin/kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class Game;

class ItemStatControl : public kite::Control {
public:
    ItemStatControl(kite::Control& parent, Game* game);

    Game* game() const { return game_; }
    // The player asked for the game menu.
    bool menu_requested() const { return menu_requested_; }
    bool is_menu_requested() const { return menu_requested_; }
    void clear_menu_request() { menu_requested_ = false; }
    // The per-frame hook of the farm and the town; the panel has nothing to advance.
    void tick(float step) { (void)step; }

private:
    friend struct ItemStatControlAccess;
    Game* game_;
    bool menu_requested_ = false;
};

} // namespace oxlin::brackenfold
