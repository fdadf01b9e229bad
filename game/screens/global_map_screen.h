#pragma once
// The hub of an adventure game: the map of the locations, from which the player goes to a farm or a town. It
// stays at the bottom of the game's screens while the game is played. So far it is the screen the game starter
// opens, bound to its session, with nothing on it yet.
#include "oxlin/kite/gui/screens/basic_screen.h"

namespace oxlin::brackenfold {

class GameSession;

class GlobalMapScreen : public kite::BasicScreen {
public:
    explicit GlobalMapScreen(GameSession* session);
    ~GlobalMapScreen() override;

    GameSession* session() const { return session_; }

private:
    GameSession* session_;
};

} // namespace oxlin::brackenfold
