/*
 * Runs one game from its first day to its end, whether started fresh or read from a save. A new
 * game is set up by moving briefly to the first location, because items, plants and water reach a
 * farm through the current location's name. Farms and towns are made on first request and stay
 * stored until the game goes. Items pass through inventory_manager, which picks the farm's
 * inventory or the game-wide one, and add_item also counts down the quest drops that add_bug_item
 * allowed. The session comes later through attach_session; player flags and saving do nothing
 * without it.
 */
#include "game/session/game.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "game/helper/helper.h"
#include "game/items/product.h"
#include "game/items/quest_item.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/items/weapon.h"
#include "game/services/common_param.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/shop/shop_catalogue.h"
#include "game/towns/simple_town.h"
#include "game/vira/ridge_rectangle_holder.h"
#include "game/vira/vira.h"
#include "oxlin/core/profiler.h"
#include "kite_base/config/config_values.h"

namespace oxlin::brackenfold {

namespace {

// Names both the farm and the town that a new game starts with.
const char* const first_location = "location_1";

} // namespace

// The starting gold counts as earned, so the total earned begins equal to the money. The holder
// must point to this game and be given to the item creator before the first create call below.
Game::Game(const std::string& name)
    : name_(name), total_earned_(CommonParam::instance().gold_at_start()),
      money_(CommonParam::instance().gold_at_start()), inventory_(this)
{
    build_common();
    holder_ = GameHolderPtr(new GameHolder);
    holder_->set_game(this);
    item_creator_.init(holder_);
    skill_events_.load_events();
    events_.add_listener(&skill_events_);

    // The sword goes into the inventory only; weapon_ stays empty until set_weapon is called.
    auto weapon = boost::make_shared<Weapon>();
    weapon->load_kind("simple_sword");
    add_item(weapon);

    enabled_farms_.insert(first_location);
    // The map offers only enabled towns: without the first one a new game would have no town to enter.
    enabled_towns_.insert(first_location);
    new_location_ = true;
    // Must come before the plants and the water: add_item sends farm items to the farm of the
    // current location, and current_vira looks up the same name.
    set_location(first_location);
    for (const std::string& plant : CommonParam::instance().vegetations_at_start()) {
        // A name without a prototype gives nothing to add or plant.
        const InventoryItemPtr item = item_creator_.create(plant);
        if (!item)
            continue;
        add_item(item);
        // A plant that finds no free ridge stays in the inventory unplanted.
        if (const auto vegetation = boost::dynamic_pointer_cast<Vegetation>(item))
            current_vira()->plant_on_free_ridge(vegetation);
    }
    // The farm of the first location is made from its data here at the latest.
    current_vira();
    // Serves only to give the prototype's name. The water is added while the location is still
    // set, so that a farm item finds its farm.
    const Water water;
    for (int i = 0; i < CommonParam::instance().water_at_start(); ++i)
        add_item(item_creator_.create(water.name()));
    // Ends the setup at no location. The farm filled above stays in farms_, and new_location_
    // stays true, as set_location does not touch it.
    set_location(std::string());
    tutorial_manager_.enqueue("town_location_1", "town_talker");
}

namespace {

std::function<void(const std::string&)> weapon_cursor_shower;

} // namespace

void set_weapon_cursor_shower(std::function<void(const std::string&)> show) { weapon_cursor_shower = std::move(show); }

// The weapon is stored even without a session; attach_session then calls this again with weapon_
// itself, which leaves the pointer as it is and shows the cursor. A null weapon clears the current
// one and shows nothing.
void Game::set_weapon(const boost::shared_ptr<Weapon>& weapon)
{
    weapon_ = weapon;
    if (session_ == nullptr || !weapon)
        return;
    if (weapon_cursor_shower)
        weapon_cursor_shower(weapon->cursor());
}

// Leaves holder_ empty and the item creator without one: read_game loads the holder, points it to
// this game and only then initialises the creator.
Game::Game() : inventory_(this)
{
    build_common();
    events_.add_listener(&skill_events_);
    if (kite::settings::saved_game_debug_quests.get())
        marks_.insert("debug");
}

void Game::build_common()
{
    CommonParam::instance();
    shop_items_ = std::make_unique<ShopCatalogue>(this);
    // Water is made by name wherever the game needs it (a new game's stock, quests, the shop).
    if (!item_creator_.has("water")) {
        const Water water;
        item_creator_.add_prototype(&water);
    }
}

Game::~Game()
{
    // The helper goes first: its task may hold the last reference to a bug, which gives its square back to the
    // grid of its farm as it goes. Then farms and towns, while the rest of the game still exists.
    helper_.reset();
    towns_.clear();
    farms_.clear();
    CommonParam::instance().detach();
    // skill_events_ is declared after events_ and so is destroyed before it; removed here, it is
    // no longer registered when that happens.
    events_.remove_listener(&skill_events_);
    // Items that share the holder may outlive the game; they must not reach it afterwards.
    if (holder_)
        holder_->set_game(nullptr);
}

bool Game::has_player() const { return session_ != nullptr && session_->user() != nullptr; }

// has_player comes first, so the user is never reached through a null session.
bool Game::player_has_flag(const std::string& name) const { return has_player() && session_->user()->has_flag(name); }

void Game::add_player_flag(const std::string& name)
{
    if (has_player())
        session_->user()->add_flag(name);
}

void Game::change_money(std::int32_t delta)
{
    // The sum is made in 64 bits, then limited to 0..INT32_MAX. With 50 in hand, a change of -80
    // leaves 0, not -30. Losses do not lower the total earned.
    const std::int64_t result = static_cast<std::int64_t>(money_) + delta;
    money_ = result < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(result, INT32_MAX));
    if (delta > 0)
        total_earned_ = static_cast<std::int32_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(total_earned_) + delta, INT32_MAX));
}

std::int32_t Game::add_experience(std::int32_t n)
{
    // Adding as unsigned makes an overflow wrap around, where signed addition would be undefined.
    exp_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(exp_) + static_cast<std::uint32_t>(n));
    const std::int32_t new_level = exp_table_.level_for(exp_);
    // Several levels can be gained at once: going from level 3 to 5 adds 2 pending level-ups.
    pending_level_ups_ += new_level - level_;
    level_ = new_level;
    return new_level;
}

// Takes all n or none: with 2 pending, a request for 3 leaves the 2 in place.
void Game::use_level_ups(std::int32_t n)
{
    if (pending_level_ups_ - n >= 0)
        pending_level_ups_ -= n;
}

void Game::next_day()
{
    // Raised first, so that the marks applied next are those of the day that begins.
    ++day_;
    set_mark_by_day_.apply(this, day_);
    current_vira()->start_day();
    inventory_.on_new_day();
}

void Game::set_location(const std::string& name)
{
    // Clearing destroys the selecters, so references from bug_animation_selecter must not be kept
    // across a change of location. The flags below are reset even when the name stays the same.
    if (name != location_state_.location_name) {
        Kite::CritSectLock guard(animation_selecters_lock_);
        animation_selecters_.clear();
    }
    RidgeRectangleHolder::set_current_location(name);
    location_state_.location_name = name;
    location_state_.on_vira = false;
    location_state_.in_town = false;
}

bool Game::enqueue_hint(const std::string& screen, const std::string& hint)
{
    return tutorial_manager_.enqueue(screen, hint);
}

void Game::anchor_hint(const std::string& screen, const std::string& hint, const math::Point2<int>& anchor)
{
    tutorial_manager_.set_anchor(screen, hint, anchor);
}

// The conversion to FarmHelper needs the full Helper class, which the header only declares.
FarmHelper* Game::farm_helper() const { return helper_.get(); }

std::int32_t Game::current_water_capacity() { return current_vira()->water_capacity(); }

std::int32_t Game::current_product_capacity() { return current_vira()->product_capacity(); }

void Game::save_game()
{
    if (session_ != nullptr)
        session_->save();
}

float Game::skill_factor(const std::string& key) const { return skills_.factor(key); }

std::int32_t Game::skill_level(const std::string& name) const { return skills_.level(name); }

BugAnimationSelecter& Game::bug_animation_selecter(const std::string& state)
{
    Kite::CritSectLock guard(animation_selecters_lock_);
    // The state is both the map key and the constructor's argument. Map entries do not move when
    // others are added, so the reference stays good after the lock is released, until set_location
    // clears the map.
    return animation_selecters_.try_emplace(state, state).first->second;
}

boost::shared_ptr<Vira> Game::vira(const std::string& name)
{
    auto it = farms_.find(name);
    // The farm enters the map only once its constructor has returned. Later calls share that
    // object.
    if (it == farms_.end())
        it = farms_.emplace(name, boost::shared_ptr<Vira>(new Vira(this, name))).first;
    return it->second;
}

boost::shared_ptr<SimpleTown> Game::town(const std::string& name)
{
    auto it = towns_.find(name);
    if (it == towns_.end())
        it = towns_.emplace(name, boost::shared_ptr<SimpleTown>(new SimpleTown(this, name))).first;
    return it->second;
}

void Game::set_helper(const boost::shared_ptr<Helper>& helper)
{
    // Setting the same helper again does not make it leave its farm. A new helper is only stored
    // here; enter_vira is what puts it on a farm.
    if (helper_ && helper_ != helper)
        helper_->leave_vira();
    helper_ = helper;
}

boost::shared_ptr<Vira> Game::enter_vira()
{
    location_state_.on_vira = true;
    const boost::shared_ptr<Vira> farm = current_vira();
    // The helper gets a plain pointer; farms_ keeps the farm alive.
    if (helper_)
        helper_->enter_vira(farm.get());
    return farm;
}

void Game::leave_vira()
{
    location_state_.on_vira = false;
    if (helper_)
        helper_->leave_vira();
}

boost::shared_ptr<SimpleTown> Game::enter_town()
{
    location_state_.in_town = true;
    return current_town();
}

void Game::enable_vira(const std::string& name) { enabled_farms_.insert(name); }

// Only the permission goes; a farm already made stays in farms_ with its contents.
void Game::disable_vira(const std::string& name) { enabled_farms_.erase(name); }

// Only the town screens read the new-location flag and the player's place in a town, so both follow the towns.
void Game::enable_town(const std::string& name)
{
    enabled_towns_.insert(name);
    new_location_ = true;
}

void Game::disable_town(const std::string& name)
{
    // The town object stays in towns_, so all_quests_done still counts its quests.
    enabled_towns_.erase(name);
    if (name == location_state_.location_name && location_state_.in_town)
        location_state_.in_town = false;
}

void Game::ensure_bug_item_prototype(const std::string& name)
{
    if (item_creator_.has(name))
        return;
    const QuestItem item(name);
    item_creator_.add_prototype(&item);
}

void Game::add_bug_item(const std::string& name, std::int32_t count)
{
    ensure_bug_item_prototype(name);
    // The first count falls as items are picked up, the second keeps the full number: after adding
    // 3 and picking up 1, they read 2 and 3.
    bug_items_left_[name] += count;
    bug_items_total_[name] += count;
}

void Game::reset_bug_item(const std::string& name)
{
    ensure_bug_item_prototype(name);
    // The created item serves as the pattern for the removal and also decides which inventory is
    // searched. The prototype ensured above is what lets it be created.
    if (const InventoryItemPtr item = item_creator_.create(name))
        remove_items(item.get(), 1000);
    bug_items_left_[name] = 0;
    bug_items_total_[name] = 0;
}

bool Game::is_bug_item_enabled(const std::string& name) const
{
    const auto it = bug_items_left_.find(name);
    // An entry of 0, as reset_bug_item leaves it, counts as not enabled, just like a missing one.
    return it != bug_items_left_.end() && it->second > 0;
}

std::int32_t Game::bug_items_left(const std::string& name) const
{
    const auto it = bug_items_left_.find(name);
    return it == bug_items_left_.end() ? 0 : it->second;
}

std::int32_t Game::bug_item_total(const std::string& name) const
{
    const auto it = bug_items_total_.find(name);
    return it == bug_items_total_.end() ? 0 : it->second;
}

InventoryManager* Game::inventory_manager(const InventoryItem* item)
{
    const ProfileScope scope("Game::inventory_manager");
    // A null item falls to the game-wide inventory. For a farm item the current farm is made if it
    // does not exist yet.
    if (item && item->is_vira_item())
        return &vira(location_name())->inventory_manager();
    return &inventory_;
}

void Game::add_item(const InventoryItemPtr& item)
{
    if (!item)
        return;
    // Returns before the count below, so a product with bonuses does not use up a quest drop
    // either.
    if (const auto* product = dynamic_cast<const Product*>(item.get()); product && !product->bonuses().empty())
        return;
    inventory_manager(item.get())->add(item);
    const auto it = bug_items_left_.find(item->name());
    // When the last expected item arrives, both entries go: a count of 1 falls to 0, and the name
    // then reads as 0 left of 0.
    if (it != bug_items_left_.end() && --it->second == 0) {
        bug_items_total_.erase(item->name());
        bug_items_left_.erase(it);
    }
}

void Game::remove_items(const InventoryItem* item, std::int32_t n)
{
    if (item)
        inventory_manager(item)->remove(item, n);
}

void Game::purge_removed_items()
{
    // The tutorial plant is not owned here: a plant taken away goes with the purge, and the pointer with it.
    if (tutorial_vegetation_ && tutorial_vegetation_->is_removed())
        tutorial_vegetation_ = nullptr;
    inventory_.purge_removed();
    // Without a location there is no farm to purge, and asking for one would make a farm with an
    // empty name.
    if (!location_name().empty())
        vira(location_name())->inventory_manager().purge_removed();
}

bool Game::all_quests_done() const
{
    // Looks only at towns already made or loaded; one that was enabled but never requested is not
    // in the map.
    for (const auto& [name, town] : towns_)
        if (town && !town->quest_manager()->quests().all_finished())
            return false;
    return true;
}

} // namespace oxlin::brackenfold
