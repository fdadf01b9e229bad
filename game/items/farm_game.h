#pragma once
// What the things on a farm (its bugs, the helper and its tasks) and the shop's prices and bouquets ask of the game
// they live in: the game's bug pictures, events, weather, tutorial queue and skills, its helper, experience and
// inventory. The game (Game, game/session/game.h) answers; the farm's things reach it through their farm
// (Vira::farm_game), which is null while the farm belongs to no game.
#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/items/inventory_item.h"
#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

class BugAnimationSelecter;
class GameEvents;
class Helper;
class Vira;
class Whether;

class FarmGame {
public:
    virtual ~FarmGame() = default;

    // The bugs' picture cache of the state ("stand", "walk", ...).
    virtual BugAnimationSelecter& bug_animation_selecter(const std::string& state) = 0;
    virtual GameEvents& events() = 0;
    virtual Whether& weather() = 0;
    // Queues the tutorial's hint of the screen and anchors it at the point.
    virtual void queue_hint(const std::string& screen, const std::string& hint, const math::Point2<int>& anchor) = 0;
    // The skill factor of the key (1.0 for one never changed) and the level of the skill (0 for one unknown).
    virtual float skill_factor(const std::string& key) const = 0;
    virtual std::int32_t skill_level(const std::string& name) const = 0;
    // The game's helper; null while it has none.
    virtual Helper* helper() const = 0;
    virtual std::int32_t add_experience(std::int32_t n) = 0;
    virtual void add_item(const InventoryItemPtr& item) = 0;
    virtual boost::shared_ptr<Vira> current_vira() = 0;
};

} // namespace oxlin::brackenfold
