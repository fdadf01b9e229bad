// The game's quest vocabulary: the conditions the quest manager answers and the actions it carries out on the
// game, the current farm and its storages, and the farm snapshot of "store_state" and "restore_state".
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/bugs/bug_arriver.h"
#include "game/helper/helper.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/items/item_prototypes.h"
#include "game/towns/town_game.h"
#include "game/towns/quest_manager.h"
#include "game/towns/quest_manager_testing.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin/core/log.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "oxlin/utils/string_list.h"
#include "platform/win32/input.h"
#include "platform/win32/ui.h"

namespace oxlin::brackenfold {

using kite::quests::QuestElement;

namespace {

// The position in this list is the index into vira_enabled and town_enabled of the snapshot, which
// are saved by position. Reordering the names would give old saves another meaning.
const char* const locations[] = {"location_1", "location_2", "location_3", "location_4"};

// One quest action cannot flood the inventory, whatever a file says.
constexpr int max_added_items = 10000;

std::vector<std::string> names_of(const std::string& list)
{
    std::vector<std::string> names;
    split_list(list, names);
    return names;
}

// The smallest 32-bit value has no positive counterpart, so -2147483648 becomes 2147483647, one
// less than its true negation; 5 simply becomes -5.
std::int32_t negated(std::int32_t value)
{
    return value == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -value;
}

// The maker's debug shortcut: with the setting on, holding D passes the item and mark conditions.
bool debug_shortcut()
{
    // The high bit of GetAsyncKeyState means the key is down now. The setting is tested first, so
    // the keyboard is not asked while it is off.
    return kite::settings::quest_condition_debug_quests.get() && (GetAsyncKeyState('D') & 0x8000) != 0;
}

// What one action works with, built by on_action for the length of a single call. vira is null
// when there is no current location; only rows marked on_farm are sure to get one.
struct Rules {
    QuestManager& manager;
    TownGame* game;
    Vira* vira;
    const QuestElement& element;
};

// Conditions ------------------------------------------------------------------------------------------------------

bool have_items(QuestManager&, TownGame* game, Vira*, const QuestElement& e, std::map<std::string, std::int32_t>&)
{
    // Comes before the game and the attributes are tested, so the shortcut passes even an element
    // that lacks them.
    if (debug_shortcut())
        return true;
    std::string name;
    int count = 0;
    if (!game || !e.get_string("name", name) || !e.get_int("count", count))
        return false;
    // Money is a balance and not an inventory item, so it is compared directly and never looked up
    // among the prototypes.
    if (name == "money")
        return game->money() >= count;
    // The item is created only as a sample: it selects the inventory that is asked and tells it
    // what to count. A name that yields no item fails the condition.
    const InventoryItemPtr item = game->item_prototypes().create(name);
    if (!item)
        return false;
    return game->inventory_manager(item.get())->count(item.get()) >= count;
}

// The first check of an id starts its clock, and later checks measure from that day. With a delay
// of 3 first checked on day 5, the difference is 0 on day 5 and 2 on day 7, both false, and 3 on
// day 8, which passes. Conditions sharing an id share the start day.
bool day_delay(QuestManager&, TownGame* game, Vira*, const QuestElement& e, std::map<std::string, std::int32_t>& delays)
{
    int delay = 0;
    std::string id;
    if (!game || !e.get_int("delay", delay) || !e.get_string("id", id))
        return false;
    // emplace leaves an existing entry alone; overwriting it would restart the delay at each
    // check.
    const auto it = delays.emplace(id, game->day()).first;
    // Widened to 64 bits because the start day may come from a save and the difference could
    // overflow 32 bits.
    return static_cast<std::int64_t>(game->day()) - it->second >= delay;
}

bool have_mark(QuestManager&, TownGame* game, Vira*, const QuestElement& e, std::map<std::string, std::int32_t>&)
{
    if (debug_shortcut())
        return true;
    std::string mark;
    return game && e.get_string("mark", mark) && game->has_mark(mark);
}

bool have_empty_ridge(QuestManager&, TownGame*, Vira* vira, const QuestElement&, std::map<std::string, std::int32_t>&)
{
    return vira && vira->has_empty_ridge();
}

using Condition = bool (*)(QuestManager&, TownGame*, Vira*, const QuestElement&, std::map<std::string, std::int32_t>&);
// Every check has the same signature so that one table can hold them all, and each ignores what it
// does not need. The delays are passed in because they are a private member of the manager that
// these free functions cannot reach.
struct ConditionRow {
    const char* name;
    Condition check;
};
const ConditionRow condition_table[] = {
    {"have_items", have_items},
    {"day_delay", day_delay},
    {"have_mark", have_mark},
    {"have_empty_ridge", have_empty_ridge},
};

// Actions ---------------------------------------------------------------------------------------------------------

using Action = void (*)(const Rules&);

// The callback is a plain function pointer, so a lambda given to it cannot capture anything; that
// is why the rules are handed through as its first argument. An element without a name runs
// nothing.
void for_each_name(const Rules& r, void (*each)(const Rules&, const std::string&))
{
    std::string list;
    if (r.element.get_string("name", list))
        for (const std::string& name : names_of(list))
            each(r, name);
}

void enable_bug_item(const Rules& r)
{
    std::string item;
    int count = 0;
    // Both attributes are required here, unlike in add_items, where a missing count means one.
    if (r.game && r.element.get_string("item", item) && r.element.get_int("count", count))
        r.game->add_bug_item(item, count);
}

void reset_bug_item(const Rules& r)
{
    std::string item;
    if (r.game && r.element.get_string("item", item))
        r.game->reset_bug_item(item);
}

void add_items(const Rules& r)
{
    std::string name;
    if (!r.game || !r.element.get_string("name", name))
        return;
    int count = 1;
    r.element.get_int("count", count);
    // Money takes its own path ahead of the item limit, so max_added_items does not apply to it,
    // and a negative count is passed on as it is.
    if (name == "money") {
        r.game->change_money(count);
        return;
    }
    // Checked once up front, so an unknown name adds nothing and the loop can create items without
    // testing each.
    if (!r.game->item_prototypes().has(name))
        return;
    // A count of 25000 is cut to 10000 with a warning. Zero and negative counts pass this test and
    // then simply run the loop no times.
    if (count > max_added_items) {
        warning_log << "quest action add_items: " << count << " items of " << name << " asked, " << max_added_items
                    << " given" << std::endl;
        count = max_added_items;
    }
    // A new object for each pass, so that no two inventory entries share one item.
    for (int i = 0; i < count; ++i)
        r.game->add_item(r.game->item_prototypes().create(name));
}

void remove_items(const Rules& r)
{
    std::string list;
    if (!r.game || !r.element.get_string("name", list))
        return;
    int count = 1;
    r.element.get_int("count", count);
    // Here the name may be a list, and the full count is taken for each entry: two names with a
    // count of 3 ask for three of each.
    for (const std::string& name : names_of(list)) {
        if (name == "money") {
            // A count of 50 becomes a change of -50; negated covers the one count that a plain
            // minus would overflow on.
            r.game->change_money(negated(count));
        } else if (const InventoryItemPtr item = r.game->item_prototypes().create(name)) {
            r.game->remove_items(item.get(), count);
        }
    }
}

void set_money(const Rules& r)
{
    if (!r.game)
        return;
    // Starts from the current balance, so an element without a count leaves the money as it is
    // instead of setting it to zero.
    int count = r.game->money();
    r.element.get_int("count", count);
    r.game->set_money(count);
}

void set_pests_key(const Rules& r)
{
    std::string key;
    if (r.vira && r.element.get_string("key", key))
        r.vira->bug_arriver().set_pests_key(key);
}

void enable_vira(const Rules& r)
{
    // Tested here because the callback uses the game without a check of its own; the three actions
    // below do the same.
    if (r.game)
        for_each_name(r, [](const Rules& r, const std::string& name) { r.game->enable_vira(name); });
}
void enable_town(const Rules& r)
{
    if (r.game)
        for_each_name(r, [](const Rules& r, const std::string& name) { r.game->enable_town(name); });
}
void disable_vira(const Rules& r)
{
    if (r.game)
        for_each_name(r, [](const Rules& r, const std::string& name) { r.game->disable_vira(name); });
}
void disable_town(const Rules& r)
{
    if (r.game)
        for_each_name(r, [](const Rules& r, const std::string& name) { r.game->disable_town(name); });
}

void store_state(const Rules& r) { r.manager.store_state(); }
void restore_state(const Rules& r) { r.manager.restore_state(); }

void set_mark(const Rules& r)
{
    std::string mark;
    if (r.game && r.element.get_string("mark", mark))
        r.game->set_mark(mark);
}

void reset_mark(const Rules& r)
{
    std::string mark;
    if (r.game && r.element.get_string("mark", mark))
        r.game->reset_mark(mark);
}

void enable_helper(const Rules& r)
{
    // Puts a new Helper in place of whatever was there. disable_helper sets an empty pointer,
    // which store_state reads as having no helper.
    if (r.game)
        r.game->set_helper(boost::make_shared<Helper>());
}

void disable_helper(const Rules& r)
{
    if (r.game)
        r.game->set_helper(boost::shared_ptr<Helper>());
}

void clear_bouquets(const Rules& r)
{
    if (r.vira)
        r.vira->reset_bouquets();
}

void remove_all_vegetations(const Rules& r)
{
    if (!r.vira)
        return;
    // Only the plants go; the ridges themselves stay installed.
    for (const auto& ridge : r.vira->installed_ridges())
        if (ridge && ridge->vegetation())
            ridge->clear_vegetation();
}

// Each name clears one ridge, the first that grows it, so a list must repeat a name to clear two
// ridges of the same plant.
void remove_vegetation(const Rules& r)
{
    if (!r.vira)
        return;
    for_each_name(r, [](const Rules& r, const std::string& name) {
        for (const auto& ridge : r.vira->installed_ridges()) {
            if (ridge && ridge->vegetation() && name == ridge->vegetation()->name()) {
                ridge->clear_vegetation();
                // Leaves only the callback, so the next name in the list is still handled.
                return;
            }
        }
    });
}

void add_vegetation(const Rules& r)
{
    if (!r.game || !r.vira)
        return;
    for_each_name(r, [](const Rules& r, const std::string& name) {
        const InventoryItemPtr item = r.game->item_prototypes().create(name);
        if (!item)
            return;
        r.game->add_item(item);
        // The item is already in the inventory at this point. When no planting takes place, one is
        // taken out again, so that the action does not leave an extra item behind.
        if (!r.vira->plant_on_free_ridge(boost::dynamic_pointer_cast<Vegetation>(item)))
            r.game->remove_items(item.get(), 1);
    });
}

void enable_buy_vegetation(const Rules& r)
{
    if (r.vira)
        for_each_name(r, [](const Rules& r, const std::string& name) { r.vira->add_buyable_vegetation(name); });
}

void disable_buy_vegetation(const Rules& r)
{
    if (r.vira)
        for_each_name(r, [](const Rules& r, const std::string& name) { r.vira->remove_buyable_vegetation(name); });
}

void remove_well(const Rules& r)
{
    if (r.vira)
        r.vira->remove_well();
}

void add_well(const Rules& r)
{
    if (r.vira)
        r.vira->add_well();
}

// Shared by the three switches below, which differ only in the setter they pass. An element
// without "enable" changes nothing, so a missing attribute is not taken as switching off.
void with_flag(const Rules& r, void (Vira::*set)(bool))
{
    bool on = false;
    if (r.vira && r.element.get_bool("enable", on))
        (r.vira->*set)(on);
}

void enable_buy_well(const Rules& r) { with_flag(r, &Vira::enable_buy_well); }
void enable_buy_water(const Rules& r) { with_flag(r, &Vira::set_buy_water_enabled); }
void enable_manual_work(const Rules& r) { with_flag(r, &Vira::set_manual_work_enabled); }

// False without a farm or without a count, so callers may use r.vira as soon as it returns true.
bool count_of(const Rules& r, int& count) { return r.vira && r.element.get_int("count", count); }

void set_max_barrels(const Rules& r)
{
    int count = 0;
    if (count_of(r, count))
        r.vira->water_storage().set_max_barrels(count);
}

// Water is added until the barrels report full; the count of added water must keep growing, and more than the
// capacity can never be needed, so a farm that refuses water cannot hold the loop.
void fill_barrels(TownGame* game, Vira* vira)
{
    // Serves only to tell the inventory what to count; it is never added.
    const Water probe;
    // A negative capacity is treated as zero, which still allows one pass.
    const std::int32_t capacity = std::max(vira->water_capacity(), 0);
    // The bound is inclusive to leave a pass for finding the barrels full. With a capacity of 3
    // and empty barrels, passes 0 to 2 each add one water and pass 3 returns at the full test.
    for (std::int32_t i = 0; i <= capacity; ++i) {
        Water fresh;
        if (fresh.is_full(game))
            return;
        const std::int32_t before = vira->inventory_manager().count(&probe);
        game->add_item(boost::make_shared<Water>());
        // If the count did not grow, the water was not taken in, and further passes would not
        // help.
        if (vira->inventory_manager().count(&probe) <= before)
            return;
    }
}

void set_barrels(const Rules& r)
{
    int count = 0;
    if (!count_of(r, count))
        return;
    // The number of barrels is set before filling, so that fill_barrels reads the capacity after
    // the change.
    r.vira->water_storage().set_barrels(count);
    if (r.game)
        fill_barrels(r.game, r.vira);
}

void set_max_boxes(const Rules& r)
{
    int count = 0;
    if (count_of(r, count))
        r.vira->product_storage().set_max_boxes(count);
}

void set_boxes(const Rules& r)
{
    int count = 0;
    if (count_of(r, count))
        r.vira->product_storage().set_boxes(count);
}

void set_ridges(const Rules& r)
{
    int installed = 0;
    int offered = 0;
    // Both numbers are required, so the ridges are never set from half an element. The second is
    // the count of ridges not installed, not the total; restore_state derives it by subtraction
    // for the same call.
    if (r.vira && r.element.get_int("installed", installed) && r.element.get_int("not_installed", offered))
        r.vira->set_ridges(installed, offered);
}

// An action on the farm has nothing to act on without a current location (on the global map): it is dropped, and
// the log says so.
struct ActionRow {
    const char* name;
    Action run;
    // Tested by on_action before the function runs. restore_state is not marked, although it
    // touches the farm, because part of its work needs only the game.
    bool on_farm;
};
// A name absent from here is reported as unknown by on_action. The test hook at the end lists
// these same rows, so a new action needs just its function and a row.
const ActionRow action_table[] = {
    {"enable_bug_item", enable_bug_item, false},
    {"reset_bug_item", reset_bug_item, false},
    {"add_items", add_items, false},
    {"remove_items", remove_items, false},
    {"set_money", set_money, false},
    {"set_pests_key", set_pests_key, true},
    {"enable_vira", enable_vira, false},
    {"enable_town", enable_town, false},
    {"disable_vira", disable_vira, false},
    {"disable_town", disable_town, false},
    {"store_state", store_state, true},
    {"restore_state", restore_state, false},
    {"set_mark", set_mark, false},
    {"reset_mark", reset_mark, false},
    {"enable_helper", enable_helper, false},
    {"disable_helper", disable_helper, false},
    {"clear_bouquets", clear_bouquets, true},
    {"remove_all_vegetations", remove_all_vegetations, true},
    {"remove_vegetation", remove_vegetation, true},
    {"add_vegetation", add_vegetation, true},
    {"enable_buy_vegetation", enable_buy_vegetation, true},
    {"disable_buy_vegetation", disable_buy_vegetation, true},
    {"remove_well", remove_well, true},
    {"add_well", add_well, true},
    {"enable_buy_well", enable_buy_well, true},
    {"enable_buy_water", enable_buy_water, true},
    {"enable_manual_work", enable_manual_work, true},
    {"set_max_barrels", set_max_barrels, true},
    {"set_barrels", set_barrels, true},
    {"set_max_boxes", set_max_boxes, true},
    {"set_boxes", set_boxes, true},
    {"set_ridges", set_ridges, true},
};

} // namespace

// Looks the name up by exact match and returns the result of the first row that fits. An unknown
// condition counts as not met, so it cannot let a quest through.
bool QuestManager::check_condition(const QuestElement& condition)
{
    for (const ConditionRow& row : condition_table)
        if (condition.name == row.name)
            return row.check(*this, game(), vira(), condition, day_delays_);
    kite::note_missing_table_entry("quest rules", "conditions", "quest condition", condition.name);
    // MessageBoxA waits until it is dismissed, so the game stands still here and again each time
    // the same unknown condition is checked.
    MessageBoxA(nullptr, condition.name.c_str(), "Can't find quest condition", MB_OK);
    return false;
}

void QuestManager::on_action(const QuestElement& action)
{
    for (const ActionRow& row : action_table) {
        if (action.name == row.name) {
            // Looked up once, so the farm that passes the test below is the very one the action
            // receives.
            Vira* farm = vira();
            if (row.on_farm && farm == nullptr) {
                warning_log << "quest action " << action.name << ": no current location, so no farm to act on; "
                            << "dropped" << std::endl;
                return;
            }
            // The Rules object is a temporary that ends with this call, so an action must not keep
            // a reference to it.
            row.run(Rules{*this, game(), farm, action});
            return;
        }
    }
    kite::note_missing_table_entry("quest rules", "actions", "quest action", action.name);
    MessageBoxA(nullptr, action.name.c_str(), "Can't find quest action", MB_OK);
}

// Replaces any snapshot taken before, since there is only one. Without a game or a farm it returns
// first and leaves the earlier snapshot untouched.
void QuestManager::store_state()
{
    TownGame* g = game();
    Vira* farm = vira();
    if (!g || !farm)
        return;
    QuestStateSnapshot& s = snapshot_;
    s.barrels = farm->water_storage().installed_count();
    s.max_barrels = farm->water_storage().barrel_limit();
    s.boxes = farm->product_storage().installed_count();
    s.max_boxes = farm->product_storage().box_limit();
    // Only the presence of the well is recorded, as with the helper below; restore_state adds or
    // removes one to match.
    s.has_well = farm->well() != nullptr;
    s.buy_well_enabled = farm->buy_well_enabled();
    s.buy_water_enabled = farm->buy_water_enabled();
    s.manual_work_enabled = farm->manual_work_enabled();
    s.money = g->money();
    s.installed_ridges = farm->installed_ridge_count();
    s.total_ridges = farm->ridge_count();
    s.pests_key = farm->bug_arriver().pests_key();
    s.has_helper = g->helper() != nullptr;
    for (std::size_t i = 0; i < 4; ++i) {
        s.vira_enabled[i] = g->is_vira_enabled(locations[i]);
        s.town_enabled[i] = g->is_town_enabled(locations[i]);
    }
    // Set last, once all the fields are filled, since restore_state goes by this flag alone.
    s.stored = true;
}

void QuestManager::restore_state()
{
    TownGame* g = game();
    if (!g)
        return;
    // The game's half needs no farm: without a current location it is still restored, and the farm's is dropped.
    Vira* farm = vira();
    if (!farm)
        warning_log << "quest action restore_state: no current location, so the farm's storages, well, flags, "
                    << "ridges and pests key are left as they are" << std::endl;
    // With nothing to put back, the storage limits are set to 3, all four locations are opened in
    // both lists, and a helper is given. Money, ridges and the well are not touched.
    if (!snapshot_.stored) {
        if (farm) {
            farm->product_storage().set_max_boxes(3);
            farm->water_storage().set_max_barrels(3);
        }
        for (const char* location : locations)
            g->enable_vira(location);
        for (const char* location : locations)
            g->enable_town(location);
        g->set_helper(boost::make_shared<Helper>());
        if (farm) {
            farm->enable_buy_well(true);
            farm->bug_arriver().set_pests_key(std::string());
        }
        return;
    }
    const QuestStateSnapshot& s = snapshot_;
    // A snapshot serves once: a second restore without a new store takes the branch above. Only
    // the flag is cleared, so s, which refers to the same object, still gives the stored numbers
    // below. The flag is cleared even when there is no farm.
    snapshot_.stored = false;
    if (farm) {
        farm->water_storage().set_barrels(s.barrels);
        farm->water_storage().set_max_barrels(s.max_barrels);
        farm->product_storage().set_boxes(s.boxes);
        farm->product_storage().set_max_boxes(s.max_boxes);
        // Handled both ways, so a well built after the snapshot goes away and one removed since
        // comes back.
        if (s.has_well)
            farm->add_well();
        else
            farm->remove_well();
        farm->enable_buy_well(s.buy_well_enabled);
        farm->set_buy_water_enabled(s.buy_water_enabled);
        farm->set_manual_work_enabled(s.manual_work_enabled);
    }
    // The money belongs to the game, so it is restored without a farm too, which is why the farm's
    // part is split around it.
    g->set_money(s.money);
    if (farm) {
        // A snapshot read from a save may hold any numbers: the difference must not overflow.
        const std::int64_t offered = static_cast<std::int64_t>(s.total_ridges) - s.installed_ridges;
        // A total of 10 with 4 installed gives 6 not installed. A total of -2147483648 with 1
        // installed gives -2147483649, which is clamped to -2147483648 before the conversion to 32
        // bits.
        farm->set_ridges(s.installed_ridges, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                                 offered, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max())));
        farm->bug_arriver().set_pests_key(s.pests_key);
    }
    // A stored helper comes back as a new object, because the snapshot holds only whether there
    // was one.
    g->set_helper(s.has_helper ? boost::make_shared<Helper>() : boost::shared_ptr<Helper>());
    // A false entry is skipped and does not disable the location.
    for (std::size_t i = 0; i < 4; ++i)
        if (s.vira_enabled[i])
            g->enable_vira(locations[i]);
    for (std::size_t i = 0; i < 4; ++i)
        if (s.town_enabled[i])
            g->enable_town(locations[i]);
}

namespace testing {

// Read from the table that check_condition searches, so the list cannot differ from what is
// answered.
std::vector<std::string> quest_condition_names()
{
    std::vector<std::string> names;
    for (const ConditionRow& row : condition_table)
        names.push_back(row.name);
    return names;
}

// Lists every action in table order, including those that are dropped when there is no farm.
std::vector<std::string> quest_action_names()
{
    std::vector<std::string> names;
    for (const ActionRow& row : action_table)
        names.push_back(row.name);
    return names;
}

} // namespace testing

} // namespace oxlin::brackenfold
