#pragma once
// What a town and its quests ask of the game that holds them, beyond what the farm asks (FarmGame): its money and
// marks, the quest items bugs drop, which farms and towns the global map offers, the helper given or taken, and the
// current location. The game (Game, game/session/game.h) answers; a town reaches it through its back pointer.
#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/items/farm_game.h"

namespace oxlin::brackenfold {

class Helper;

class TownGame : public FarmGame {
public:
    virtual std::int32_t money() const = 0;
    virtual void set_money(std::int32_t money) = 0;
    // The location the player stands in; empty before the first.
    virtual const std::string& location_name() const = 0;

    virtual bool has_mark(const std::string& name) const = 0;
    virtual void set_mark(const std::string& name) = 0;
    virtual void reset_mark(const std::string& name) = 0;

    // Quest items a killed bug may drop: count more of the name; or take them all out and end the drops.
    virtual void add_bug_item(const std::string& name, std::int32_t count) = 0;
    virtual void reset_bug_item(const std::string& name) = 0;

    virtual void enable_vira(const std::string& name) = 0;
    virtual void disable_vira(const std::string& name) = 0;
    virtual void enable_town(const std::string& name) = 0;
    virtual void disable_town(const std::string& name) = 0;
    virtual bool is_vira_enabled(const std::string& name) const = 0;
    virtual bool is_town_enabled(const std::string& name) const = 0;

    // Gives the game a helper, or takes it away with an empty one.
    virtual void set_helper(const boost::shared_ptr<Helper>& helper) = 0;
};

} // namespace oxlin::brackenfold
