#pragma once
// The character's skills and the skill-event counters. So far the skills answer the factor of every key with 1.0
// (no skill changes a price, an attack or a growth), and the counters listen to the game events without counting;
// the skills' levels, their document and the counted events come with the skills themselves.
#include <map>
#include <string>

#include "game/session/game_events.h"

namespace oxlin::brackenfold {

class Skills {
public:
    // The multiplier the skills give the key ("buy_goods", "sell_goods", ...); 1.0 for a key the skills lack.
    float factor(const std::string& key) const;

private:
    friend struct SkillsAccess;
    std::map<std::string, float> factors_;
};

class SkillEvents : public GameEventsListener {
public:
    // A new game's counters: everything back to the start.
    void reset() { ++resets_; }
    int resets() const { return resets_; }

private:
    int resets_ = 0;
};

} // namespace oxlin::brackenfold
