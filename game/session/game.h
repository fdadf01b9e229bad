#pragma once
// The root of one saved game: the money and experience, the day number, the farms and towns of the locations the
// player has been to, which locations the global map offers, the marks that quests and the shop test, the
// game-wide inventory with its item creator, the game-events dispatcher, the skills, the weather tables and the
// tutorial queue. One exists per running game; the farms reach it through their back pointer.
//
// The game also keeps the bug animation caches of the current location, one per animation state; the bug-loading
// screen's worker fills them while the main thread asks about them, so the map is reached under its lock.
//
// Its saved form, the body of the ".game" file, is written and read by write_game and read_game (saved_games.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/bugs/bug_animation_selecter.h"
#include "game/vira/bonuses.h"
#include "game/items/inventory_manager.h"
#include "game/vira/item_creator.h"
#include "game/session/exp_table.h"
#include "game/vira/game_events.h"
#include "game/items/game_holder.h"
#include "game/session/set_mark_by_day.h"
#include "game/towns/skill_events.h"
#include "game/towns/skills.h"
#include "game/towns/town_game.h"
#include "game/session/tutorial_manager.h"
#include "game/vira/whether.h"
#include "oxlin/core/critical_section.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class GameSession;
class Helper;
class ShopCatalogue;
class SimpleTown;
class Vegetation;
class Vira;
class Weapon;

// Shows a weapon's cursor for attacks: the game's application sets it while it lives (none: nothing to show).
void set_weapon_cursor_shower(std::function<void(const std::string&)> show);

class Game : public TownGame {
public:
    struct LocationState {
        std::string location_name;
        bool on_vira = false;
        bool in_town = false;
    };

    // A new game of that name ("adventure").
    explicit Game(const std::string& name);
    // An empty game to be read from a saved file.
    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Game* as_game() override { return this; }
    GameSession* session() const { return session_; }
    // Has the session save the game; nothing without a session.
    void save_game() override;
    const std::string& name() const { return name_; }
    std::int32_t money() const override { return money_; }
    std::int32_t total_earned() const { return total_earned_; }
    std::int32_t day() const override { return day_; }
    std::int32_t exp() const { return exp_; }
    std::int32_t level() const { return level_; }
    std::int32_t pending_level_ups() const { return pending_level_ups_; }
    const ExpTable& exp_table() const { return exp_table_; }
    Skills& skills() { return skills_; }
    Whether& weather() override { return weather_; }
    InventoryManager& inventory() { return inventory_; }
    ItemCreator& item_creator() { return item_creator_; }
    ItemPrototypes& item_prototypes() override { return item_creator_; }
    BonusRegistry& bonuses() override { return bonuses_; }
    Weapon* weapon() const override { return weapon_.get(); }
    // How saved items refer to this game; empty in a game made for loading until its holder is read.
    GameHolderPtr holder() const { return holder_; }
    GameEvents& events() override { return events_; }
    SkillEvents& skill_events() { return skill_events_; }
    TutorialManager& tutorial_manager() { return tutorial_manager_; }
    bool enqueue_hint(const std::string& screen, const std::string& hint) override;
    void anchor_hint(const std::string& screen, const std::string& hint, const math::Point2<int>& anchor) override;
    float skill_factor(const std::string& key) const override;
    std::int32_t skill_level(const std::string& name) const override;
    SetMarkByDay& set_mark_by_day() { return set_mark_by_day_; }
    // The shop's prototypes, one catalogue per game.
    ShopCatalogue& shop_items() { return *shop_items_; }
    const std::string& location_name() const override { return location_state_.location_name; }
    const LocationState& location_state() const { return location_state_; }
    Helper* helper() const override { return helper_.get(); }
    FarmHelper* farm_helper() const override;
    bool is_comics_shown() const { return comics_shown_; }
    bool is_new_location() const { return new_location_; }
    Vegetation* tutorial_vegetation() const override { return tutorial_vegetation_; }
    const std::set<std::string>& marks() const { return marks_; }
    const std::map<std::string, boost::shared_ptr<Vira>>& farms() const { return farms_; }
    const std::map<std::string, boost::shared_ptr<SimpleTown>>& towns() const { return towns_; }

    void set_money(std::int32_t money) override { money_ = money; }
    void set_comics_shown() { comics_shown_ = true; }
    void clear_new_location() { new_location_ = false; }
    void clear_in_town() { location_state_.in_town = false; }
    void set_tutorial_vegetation(Vegetation* plant) override { tutorial_vegetation_ = plant; }
    // A helper replaced or taken away while it stands on a farm leaves that farm first, so that its node on the
    // grid is not left blocked.
    void set_helper(const boost::shared_ptr<Helper>& helper) override;

    // Also shows the current weapon's cursor for attacks.
    void attach_session(GameSession* session)
    {
        session_ = session;
        set_weapon(weapon_);
    }
    // The current weapon: its attack scales the player's hits. With a session attached, the game's cursor
    // manager shows the weapon's cursor for attacks.
    void set_weapon(const boost::shared_ptr<Weapon>& weapon) override;
    // The player's flags, through the session: without a session or a player the game has none and takes none.
    bool has_player() const override;
    bool player_has_flag(const std::string& name) const override;
    void add_player_flag(const std::string& name) override;
    // Money never goes below 0; gains also raise the total earned.
    void change_money(std::int32_t delta) override;
    // The new level; the levels gained wait as pending level-ups.
    std::int32_t add_experience(std::int32_t n) override;
    // Nothing when fewer are pending.
    void use_level_ups(std::int32_t n);
    // Raises the day, applies the day's marks, opens the current farm's day and passes over the game's items.
    void next_day();
    // Another location's name empties the bug animation caches; the same name keeps them.
    void set_location(const std::string& name);
    // The cache of the state, made on the first request; it lives until the location changes.
    BugAnimationSelecter& bug_animation_selecter(const std::string& state) override;

    // The stored farm or town, made on first request.
    boost::shared_ptr<Vira> vira(const std::string& name);
    boost::shared_ptr<SimpleTown> town(const std::string& name);
    boost::shared_ptr<Vira> current_vira() override { return vira(location_name()); }
    std::int32_t current_water_capacity() override;
    std::int32_t current_product_capacity() override;
    boost::shared_ptr<SimpleTown> current_town() { return town(location_name()); }
    boost::shared_ptr<Vira> enter_vira();
    void leave_vira();
    boost::shared_ptr<SimpleTown> enter_town();

    void enable_vira(const std::string& name) override;
    void disable_vira(const std::string& name) override;
    // Offers the town on the global map and flags the location as new, also when it was offered already.
    void enable_town(const std::string& name) override;
    // Leaving the current location's town when the player stands in it.
    void disable_town(const std::string& name) override;
    bool is_vira_enabled(const std::string& name) const override { return enabled_farms_.count(name) != 0; }
    bool is_town_enabled(const std::string& name) const override { return enabled_towns_.count(name) != 0; }

    void set_mark(const std::string& name) override { marks_.insert(name); }
    void reset_mark(const std::string& name) override { marks_.erase(name); }
    bool has_mark(const std::string& name) const override { return marks_.count(name) != 0; }

    // Quest items a killed bug may drop: count more of the name (a quest item prototype of the name is made when
    // the creator has none).
    void add_bug_item(const std::string& name, std::int32_t count) override;
    // Takes up to 1000 items of the name out and sets both counts to 0.
    void reset_bug_item(const std::string& name) override;
    bool is_bug_item_enabled(const std::string& name) const override;
    std::int32_t bug_items_left(const std::string& name) const;
    std::int32_t bug_item_total(const std::string& name) const;

    // The current farm's inventory for a farm item, the game-wide one otherwise.
    InventoryManager* inventory_manager(const InventoryItem* item) override;
    // A product that carries bonuses is not stored.
    void add_item(const InventoryItemPtr& item) override;
    void remove_items(const InventoryItem* item, std::int32_t n) override;
    // The game-wide inventory's marked items, then the current farm's.
    void purge_removed_items() override;

    // True when every town's quests are finished (and with no towns).
    bool all_quests_done() const;

private:
    // The saved form reads and writes the members as they stand (game_saved_form.cpp).
    friend void write_game(io::OStream& stream, const Game& game);
    friend void read_game(io::IStream& stream, Game& game);

    void build_common();
    void ensure_bug_item_prototype(const std::string& name);

    GameSession* session_ = nullptr;
    std::string name_;
    boost::shared_ptr<Weapon> weapon_;
    std::int32_t total_earned_ = 0;
    std::int32_t money_ = 0;
    std::int32_t day_ = 0;
    std::int32_t exp_ = 0;
    std::int32_t level_ = 0;
    std::int32_t pending_level_ups_ = 0;
    ExpTable exp_table_;
    Skills skills_;
    Whether weather_;
    InventoryManager inventory_;
    ItemCreator item_creator_;
    BonusRegistry bonuses_;
    GameEvents events_;
    SkillEvents skill_events_;
    std::map<std::string, boost::shared_ptr<SimpleTown>> towns_;
    std::map<std::string, boost::shared_ptr<Vira>> farms_;
    LocationState location_state_;
    std::set<std::string> enabled_farms_;
    std::set<std::string> enabled_towns_;
    std::map<std::string, std::int32_t> bug_items_left_;
    std::map<std::string, std::int32_t> bug_items_total_;
    std::set<std::string> reserved_names_;
    TutorialManager tutorial_manager_;
    SetMarkByDay set_mark_by_day_;
    bool comics_shown_ = false;
    bool new_location_ = false;
    std::set<std::string> marks_;
    boost::shared_ptr<Helper> helper_;
    GameHolderPtr holder_;
    Vegetation* tutorial_vegetation_ = nullptr;
    std::map<std::string, BugAnimationSelecter> animation_selecters_;
    Kite::CriticalSection animation_selecters_lock_;
    std::unique_ptr<ShopCatalogue> shop_items_;
};

} // namespace oxlin::brackenfold
