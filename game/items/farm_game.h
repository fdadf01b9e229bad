#pragma once
// What the items, the farm and what stands on it (its bugs, the helper and its tasks) and the shop's prices and
// bouquets ask of the game they live in: its money, experience, day, inventory and item prototypes, the player's
// flags, its events, weather, bonuses, skills, tutorial queue and helper, the current farm's room for water and
// products, and a save. The game (Game, game/session/game.h) answers; the farm's things reach it through their farm
// (Vira::farm_game), which is null while the farm belongs to no game, and the items through their inventory's
// owner. The rooms below the game never call on Game itself: as_game() only hands it on to the rooms above.
#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/items/inventory_item.h"
#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

class BonusRegistry;
class BugAnimationSelecter;
class Game;
class GameEvents;
class FarmHelper;
class Helper;
class InventoryManager;
class ItemPrototypes;
class Vegetation;
class Vira;
class Weapon;
class Whether;

class FarmGame {
public:
    virtual ~FarmGame() = default;

    // The game itself, for the rooms above that know it.
    virtual Game* as_game() = 0;

    // The bugs' picture cache of the state ("stand", "walk", ...).
    virtual BugAnimationSelecter& bug_animation_selecter(const std::string& state) = 0;
    virtual GameEvents& events() = 0;
    virtual Whether& weather() = 0;
    virtual BonusRegistry& bonuses() = 0;
    virtual std::int32_t day() const = 0;

    // The tutorial's queue: true when the hint of the screen was queued now (false when it was shown or queued
    // before); its anchor, the point it shows at.
    virtual bool enqueue_hint(const std::string& screen, const std::string& hint) = 0;
    virtual void anchor_hint(const std::string& screen, const std::string& hint, const math::Point2<int>& anchor) = 0;
    // Queues the hint and anchors it at the point; true when it was queued now.
    bool queue_hint(const std::string& screen, const std::string& hint, const math::Point2<int>& anchor)
    {
        const bool added = enqueue_hint(screen, hint);
        anchor_hint(screen, hint, anchor);
        return added;
    }
    // The plant the tutorial's hints point at; null for none.
    virtual Vegetation* tutorial_vegetation() const = 0;
    virtual void set_tutorial_vegetation(Vegetation* plant) = 0;

    // The skill factor of the key (1.0 for one never changed) and the level of the skill (0 for one unknown).
    virtual float skill_factor(const std::string& key) const = 0;
    virtual std::int32_t skill_level(const std::string& name) const = 0;
    // The player's flags: without a player the game has none and takes none.
    virtual bool has_player() const = 0;
    virtual bool player_has_flag(const std::string& name) const = 0;
    virtual void add_player_flag(const std::string& name) = 0;

    // The game's helper; null while it has none. The farm moves it as its FarmHelper.
    virtual Helper* helper() const = 0;
    virtual FarmHelper* farm_helper() const = 0;
    // The current weapon; null for none.
    virtual Weapon* weapon() const = 0;
    virtual void set_weapon(const boost::shared_ptr<Weapon>& weapon) = 0;
    // Money never goes below 0.
    virtual void change_money(std::int32_t delta) = 0;
    virtual std::int32_t add_experience(std::int32_t n) = 0;
    virtual bool is_bug_item_enabled(const std::string& name) const = 0;

    // The current farm's inventory for a farm item, the game-wide one otherwise.
    virtual InventoryManager* inventory_manager(const InventoryItem* item) = 0;
    virtual void add_item(const InventoryItemPtr& item) = 0;
    virtual void remove_items(const InventoryItem* item, std::int32_t n) = 0;
    // Drops the items marked as taken out.
    virtual void purge_removed_items() = 0;
    // The prototypes every item of the game is made from (one per name).
    virtual ItemPrototypes& item_prototypes() = 0;

    virtual boost::shared_ptr<Vira> current_vira() = 0;
    // How much water and how many products the current farm's storages hold.
    virtual std::int32_t current_water_capacity() = 0;
    virtual std::int32_t current_product_capacity() = 0;
    // Has the session save the game; nothing without a session.
    virtual void save_game() = 0;
};

} // namespace oxlin::brackenfold
