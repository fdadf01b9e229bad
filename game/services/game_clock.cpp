#include "game/services/game_clock.h"

#include "oxlin_kite/app/app.h"
#include "game/services/game_clock_testing.h"
#include "platform/core/clock.h"

namespace oxlin::brackenfold {

namespace {

struct GameTime {
    std::uint64_t ms = 0;
    int last_update = 0;
    bool counting = false;
};

GameTime game_time;
kite::App* counted_app = nullptr;

} // namespace

void set_game_time_app(kite::App* app) { counted_app = app; }

std::uint64_t game_time_ms()
{
    kite::App* app = counted_app;
    if (app == nullptr) {
        game_time.counting = false;
        return platform::clock().now_ns() / 1000000u;
    }
    // While a demo is suspended nothing counts, and how far the count got there differs between a recording
    // and its replay: the next call after it starts afresh from the count that the suspension's end sets.
    if (app->mDemoSuspended) {
        game_time.counting = false;
        return game_time.ms;
    }
    const int update = app->UpdateCount();
    if (game_time.counting && update > game_time.last_update)
        game_time.ms += static_cast<std::uint64_t>(update - game_time.last_update) *
                        static_cast<std::uint64_t>(app->frame_time_ms());
    game_time.last_update = update;
    game_time.counting = true;
    return game_time.ms;
}

namespace testing {

void advance_game_time(std::uint64_t ms) { game_time.ms += ms; }

} // namespace testing

} // namespace oxlin::brackenfold
