#pragma once
// The game's own time: the updates the application has run, at its frame time each. What the game times in its
// play (the helper's pauses after a click or a whistle, how long a farm hint stays) is timed by it, so that a hitch
// of the machine, a stalled clock or a replay that waits at other moments changes nothing in the game: a recorded
// game and its replay run the same updates. Updates run while a demo is suspended (the loading screens) do not
// count, as the replay runs other ones there.
//
// Without an application (unit tests of the game's pieces) the time is the platform clock's, which a test's
// manual clock moves. Main thread only.
#include <cstdint>

namespace oxlin::kite {
class App;
}

namespace oxlin::brackenfold {

// The application whose updates the game's time counts: the game's application names itself while it lives, and
// none (the platform clock's time) after it.
void set_game_time_app(kite::App* app);

// Milliseconds of game time since an arbitrary start; never goes back.
std::uint64_t game_time_ms();

// A stopwatch on the game's time.
class GameStopwatch {
public:
    GameStopwatch() { start(); }
    void start() { start_ = game_time_ms(); }
    std::uint64_t elapsed_ms() const
    {
        const std::uint64_t now = game_time_ms();
        return now > start_ ? now - start_ : 0;
    }

private:
    std::uint64_t start_ = 0;
};

} // namespace oxlin::brackenfold
