#pragma once
// A town: the quest-giving side of a location on the global map. It owns the location's quests, read from the
// location's quest file with their texts from the language document, the quest manager that evaluates and carries
// them out, the trader records a saved game brought, and the flag through which the town screen learns that the
// player asked for the game menu. The game makes one per location on first request and saves each inside the
// saved game; the only kind it makes is SimpleTown, which adds the town screen's statistics panel.
//
// The town's name becomes part of the quest file's path and of the text keys, so a name read from a record that
// is not a plain name fails the load, and a town made with one reads no quest data.
#include <list>
#include <map>
#include <set>
#include <string>

#include "game/items/inventory_item.h"
#include "game/towns/quest_manager.h"
#include "game/towns/town_game.h"
#include "oxlin_kite/quests/quests.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::kite {
class Control;
}

namespace oxlin::brackenfold {

class Game;
class InventoryManager;

struct Trader {
    using Goods = std::map<std::string, std::list<InventoryItemPtr>>;

    std::string name;
    // The goods kinds the trader deals in.
    std::set<std::string> goods;
    // Goods kind (the item type) to the one item name bought or sold.
    std::map<std::string, std::string> buy;
    std::map<std::string, std::string> sell;

    // The inventory's items of every (type, name) pair the trader buys, by item name; out is emptied first.
    void collect_goods(InventoryManager& inventory, Goods& out) const;

    bool operator==(const Trader&) const = default;
};

class Town {
public:
    // A new town: its quests from the quest file of the name, with their texts.
    Town(TownGame* game, const std::string& name);
    // A town about to be loaded: no name, no quest data until load.
    explicit Town(TownGame* game);
    Town(const Town&) = delete;
    Town& operator=(const Town&) = delete;
    virtual ~Town();

    virtual bool menu_requested() const;
    virtual void request_menu();
    virtual void clear_menu_request();
    // The town record: u32 version 0, the name, the traders, the quest progress, the quest manager's state.
    virtual void save(io::OStream& stream) const;
    // In the order the quest manager needs: progress, the quest file merged, the manager's state, the texts.
    virtual void load(io::IStream& stream);
    virtual void update(float dt);
    virtual void create_stat_control(kite::Control* parent);
    virtual void release_stat_control();

    // The game, for the rooms above the town to take back; the town and its quests ask it through town_game.
    Game* game() const { return game_ != nullptr ? game_->as_game() : nullptr; }
    TownGame* town_game() const { return game_; }
    const std::string& name() const { return name_; }
    kite::quests::Quests& quests() { return quests_; }
    const kite::quests::Quests& quests() const { return quests_; }
    QuestManager* quest_manager() { return &quest_manager_; }
    std::map<std::string, Trader>& traders() { return traders_; }
    const std::map<std::string, Trader>& traders() const { return traders_; }

private:
    void read_quest_file();
    void apply_texts();

    TownGame* game_;
    kite::quests::Quests quests_;
    std::string name_;
    QuestManager quest_manager_;
    std::map<std::string, Trader> traders_;
    bool menu_requested_ = false;
};

} // namespace oxlin::brackenfold
