#pragma once
// The farm shop screen that a town opens, so far in its least form: it stands on the stack over the town, and the
// player leaves it either by starting the farm day (its start-day action, after which it pops itself) or by
// going back to town (noted in went_to_town).
//
// Main thread only.
#include <functional>

#include "game/screens/common/bf_basic_screen.h"

namespace oxlin::brackenfold {

class GameSession;

class ShopScreenVira : public BFBasicScreen {
public:
    ShopScreenVira(GameSession* session, std::function<void()> start_day);
    ~ShopScreenVira() override;

    // The player starts the day: the start-day action runs and the shop pops itself.
    void start_day();
    // The player goes back to town: the shop pops itself.
    void return_to_town();
    bool went_to_town() const { return went_to_town_; }

private:
    GameSession* session_;
    std::function<void()> start_day_;
    bool went_to_town_ = false;
};

} // namespace oxlin::brackenfold
