#pragma once
// The root of one saved game: so far the game-wide inventory, the item creator and the game-events dispatcher.
// The money, experience, days, locations, marks, farms and towns join it as their parts arrive.
#include "game/items/inventory_manager.h"
#include "game/items/item_creator.h"
#include "game/session/game_events.h"

namespace oxlin::brackenfold {

class Game {
public:
    Game() : inventory_(this) {}
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    InventoryManager& inventory() { return inventory_; }
    ItemCreator& item_creator() { return item_creator_; }
    GameEvents& events() { return events_; }

private:
    InventoryManager inventory_;
    ItemCreator item_creator_;
    GameEvents events_;
};

} // namespace oxlin::brackenfold
