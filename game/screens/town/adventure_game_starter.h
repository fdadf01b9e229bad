#pragma once
// The starter of the game "adventure": it opens the global map of the session's game. It enters itself in the
// session's GameStarterRegistry before main, so that the session starts the game by its name alone and stands on
// no screen.
#include <memory>

#include "game/session/game_session.h"

namespace oxlin::kite {
class BasicScreen;
}

namespace oxlin::brackenfold {

class AdventureGameStarter : public GameStarter {
public:
    void start(GameSession* session) override;
    const std::shared_ptr<kite::BasicScreen>& screen() const { return screen_; }

private:
    std::shared_ptr<kite::BasicScreen> screen_;
};

} // namespace oxlin::brackenfold
