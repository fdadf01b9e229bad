#pragma once
// The marks a game sets and resets by day number. So far it holds no rules: applying a day changes nothing; the
// rules and their document come with the marks themselves.
#include <cstdint>
#include <vector>

namespace oxlin::brackenfold {

class Game;

class SetMarkByDay {
public:
    // Sets and resets the marks due on the day.
    void apply(Game* game, std::int32_t day);

    // The days applied so far, in order.
    const std::vector<std::int32_t>& applied_days() const { return applied_; }

private:
    friend struct SetMarkByDayAccess;
    std::vector<std::int32_t> applied_;
};

} // namespace oxlin::brackenfold
