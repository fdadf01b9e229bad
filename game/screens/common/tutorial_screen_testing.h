#pragma once
// Test hooks of the tutorial screen: the game its farm hints act on when its session holds none, so that a test
// can seed a tutorial plant without a whole saved game.
namespace oxlin::brackenfold {
class Game;
}

namespace oxlin::brackenfold::testing {

// Null: only the session's game.
void set_tutorial_game(Game* game);

} // namespace oxlin::brackenfold::testing
