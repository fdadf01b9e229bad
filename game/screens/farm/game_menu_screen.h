#pragma once
// The game menu overlay opened by Escape on the farm and in town, so far in its least form: an overlay on the
// session's screen system that Escape closes.
//
// Main thread only.
#include "game/screens/common/bf_basic_screen.h"

namespace oxlin::brackenfold {

class GameSession;

class GameMenuScreen : public BFBasicScreen {
public:
    explicit GameMenuScreen(GameSession* session);
    ~GameMenuScreen() override;

    void on_escape() override;

private:
    GameSession* session_;
};

} // namespace oxlin::brackenfold
