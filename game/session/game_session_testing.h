#pragma once
// Test hooks of the game session: a screen system of the test's own in place of the application's, and a look at
// the pending question's screen and the running starter.
#include <memory>

namespace oxlin::screens {
class ScreenSystem;
}

namespace oxlin::kite {
class BasicScreen;
}

namespace oxlin::brackenfold {
class GameSession;
class GameStarter;
} // namespace oxlin::brackenfold

namespace oxlin::brackenfold::testing {

// Null goes back to the application's.
void set_screen_system(GameSession& session, screens::ScreenSystem* screens);
std::shared_ptr<kite::BasicScreen> question(GameSession& session);
GameStarter* starter(GameSession& session);

} // namespace oxlin::brackenfold::testing
