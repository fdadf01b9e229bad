// What the player's hand and the quests do to a farm: the cursor and the click, items dropped by killed bugs,
// products falling from plants, ridges installed, planted and redistributed, obstacles by name, the well, the
// seedlings on sale, the bonuses on all plants and the water effects.
#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/vira/bonuses.h"
#include "game/items/product.h"
#include "game/items/quest_item.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/items/farm_game.h"
#include "game/vira/farm_helper.h"
#include "game/vira/game_events.h"
#include "game/items/item_prototypes.h"
#include "game/vira/controllers.h"
#include "game/vira/effects_object.h"
#include "game/vira/farm_hud.h"
#include "game/services/field_geometry.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "game/vira/well.h"
#include "oxlin_kite/sound/sound_api.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

// Dropped quest items lie on a spot of this radius, searched this many nodes around the bug.
const int item_radius = 20;
// A range of 3 looks at 7 by 7 nodes, so at most 49 candidates for one item.
const int item_search_range = 3;

// Truncated square root of the integer squared distance.
bool within_reach(FlyingProduct& flying, const math::Point2<int>& point)
{
    // The field view moves a falling product when it draws it; a farm that is not drawn (headless) is asked about
    // the same point.
    flying.follow_controller();
    // The pointer is read after follow_controller and tested before use, so a flying entry without
    // a product is never in reach. click relies on this: once within_reach returns true, the
    // product may be dereferenced.
    const boost::shared_ptr<Product> product = flying.product();
    return product && distance(rounded(flying.position()), point) < product->radius(product->name());
}

} // namespace

// Gathers every free node in the square around the point, then draws one at random, so items from
// one bug scatter instead of landing on the first free node. When nothing is free it returns false
// and leaves found untouched, so the caller must test the result before using the node.
bool free_spot_near(const WayMap& map, const math::Point2<int>& point, int radius, int range, WayMap::NodeIndex& found)
{
    const WayMap::NodeIndex centre = map.node_at(point.x, point.y);
    std::vector<WayMap::NodeIndex> candidates;
    for (int x = centre.x - range; x <= centre.x + range; ++x)
        for (int y = centre.y - range; y <= centre.y + range; ++y)
            if (map.is_area_free(x, y, radius))
                candidates.emplace_back(x, y);
    while (!candidates.empty()) {
        const std::size_t i = static_cast<std::size_t>(rand()) % candidates.size();
        if (map.is_area_free(candidates[i].x, candidates[i].y, radius)) {
            found = candidates[i];
            return true;
        }
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return false;
}

// The first match wins, in the order plants, falling products, dropped items, bugs, helper, and 0
// means nothing is under the point. click tests the same kinds of target in the same order, so a
// change to one usually needs its counterpart in the other.
std::int32_t Vira::cursor_at(const math::Point2<int>& point)
{
    if (manual_work_enabled_) {
        for (const boost::shared_ptr<Ridge>& ridge : installed_ridges_) {
            if (!ridge || !ridge->vegetation())
                continue;
            // A plant answering 0 does not end the search; the next ridge is asked, and only a
            // non-zero kind is returned.
            const int kind = ridge->vegetation()->cursor_kind(point, ridge.get(), &inventory_);
            if (kind != 0)
                return kind;
        }
        for (FlyingProduct& flying : flying_products_)
            if (within_reach(flying, point))
                return 2;
    }
    // Dropped items stand outside the manual work test and can be picked up while manual work is
    // disabled, in click as well. The comparison is strict: a distance equal to the pickup radius
    // is a miss.
    for (const auto& [id, item] : dropped_items_)
        if (item && distance(item->position(), point) < item->pickup_radius())
            return 2;
    if (bug_cursor_at(point))
        return 6;
    if (helper_under(point))
        return 4;
    return 0;
}

// Unlike cursor_at, a click does not stop at the first match: all plants are told of it, and
// overlapping products and dropped items within reach are taken together. Only the helper depends
// on an earlier stage.
void Vira::click(const math::Point2<int>& point)
{
    if (manual_work_enabled_) {
        // A copy: pouring purges the inventory, and a plant's click may change what the list holds.
        const RidgeList ridges = installed_ridges_;
        for (const boost::shared_ptr<Ridge>& ridge : ridges)
            if (ridge && ridge->vegetation())
                ridge->vegetation()->on_click(point, ridge.get(), farm_game_);

        for (auto it = flying_products_.begin(); it != flying_products_.end();) {
            const boost::shared_ptr<Product> product = it->product();
            // The reach test must come first, because it also rules out a null product before
            // is_full is called on it. A product the farm has no room for stays in the list and
            // can be clicked again.
            if (!within_reach(*it, point) || product->is_full(farm_game_)) {
                ++it;
                continue;
            }
            // The same flag makes update_flying_products release and erase an entry. Here the
            // entry is erased at once, so that pass never sees it and the release happens once.
            product->set_gathered(true);
            if (farm_game_) {
                farm_game_->add_experience(product->exp());
                farm_game_->events().product_harvest(it->source_vegetation().get(), product.get());
                farm_game_->add_item(product);
                apply_bonuses(farm_game_, product->bonuses());
            }
            // Must precede the erase: the release reads the way map id and the controller from the
            // entry itself.
            release_flying_product(*it);
            it = flying_products_.erase(it);
        }
    }

    for (auto it = dropped_items_.begin(); it != dropped_items_.end();) {
        const boost::shared_ptr<QuestItem> item = it->second;
        if (!item || distance(item->position(), point) >= item->pickup_radius()) {
            ++it;
            continue;
        }
        if (farm_game_) {
            farm_game_->events().quest_item_pickup(item.get(), farm_game_->as_game());
            farm_game_->add_item(item);
        }
        // The map key is the id that add_object gave in drop_bug_items, so the occupied spot is
        // freed through it before the erase invalidates the iterator.
        way_map_.release_object(it->first);
        it = dropped_items_.erase(it);
    }
    // A click that hit a bug does not reach the helper under it.
    if (!hit_bugs_at(point) && helper_under(point))
        farm_game_->farm_helper()->click();
}

void Vira::add_bug(const std::string& kind, const math::Point2<int>& point) { bugs_->add_bug(kind, point); }

bool Vira::bug_cursor_at(const math::Point2<int>& point)
{
    return manual_work_enabled_ && bugs_->bug_cursor_at(point, bug_hint_shown_);
}

// Returns true only if a bug was hit, which is what keeps click from passing on to the helper. The
// null test on farm_game_ has to stay ahead of the dereference below.
bool Vira::hit_bugs_at(const math::Point2<int>& point)
{
    if (!manual_work_enabled_ || bugs_->bugs().empty() || farm_game_ == nullptr)
        return false;
    return bugs_->hit_bugs_at(point, *farm_game_);
}

// A true result implies that farm_game_ and its helper are both set; click calls the helper on the
// strength of that without testing again.
bool Vira::helper_under(const math::Point2<int>& point) const
{
    FarmHelper* helper = farm_game_ != nullptr ? farm_game_->farm_helper() : nullptr;
    if (helper == nullptr || !helper->click_ready())
        return false;
    const float dx = static_cast<float>(point.x) - helper->position().x;
    const float dy = static_cast<float>(point.y) - helper->position().y;
    const float radius = static_cast<float>(helper->click_radius());
    // Squares are compared, so no root is needed, and the edge is outside. With a radius of 30, an
    // offset of (18, 24) gives 900 against 900 and misses, while (18, 23) gives 853 and hits.
    return dx * dx + dy * dy < radius * radius;
}

void Vira::whistle_helper(const math::Point2<int>& point)
{
    (void)point;
    FarmHelper* helper = farm_game_ != nullptr ? farm_game_->farm_helper() : nullptr;
    if (helper != nullptr && helper->whistle_ready())
        helper->whistle();
}

// Each name is handled on its own: one that is not enabled, or finds no free spot, is skipped and
// the rest still drop. The spot is searched anew for every name, after the previous item has been
// registered on the way map.
void Vira::drop_bug_items(const std::vector<std::string>& names, const math::Point2<int>& point)
{
    for (const std::string& name : names) {
        if (!farm_game_ || !farm_game_->is_bug_item_enabled(name))
            continue;
        auto item = boost::make_shared<QuestItem>(name);
        WayMap::NodeIndex node;
        if (!free_spot_near(way_map_, point, item_radius, item_search_range, node))
            continue;
        const math::Point2<int> spot = way_map_.node_position(node.x, node.y);
        // The controller and dropped_items_ share the same item: the controller gets the bug's
        // point as well as the final spot, while the way map is given only the final spot.
        controllers_.push_back(boost::make_shared<DropBugItemController>(point, spot, item));
        const int id = way_map_.add_object(spot, item->pickup_radius());
        if (id >= 0)
            dropped_items_[id] = item;
    }
}

void Vira::add_flying_product(const FlyingProduct& product) { flying_products_.push_back(product); }

// Only a ridge currently on offer can be installed; a null, spare or already installed one is
// ignored without a sound.
void Vira::install_ridge(const boost::shared_ptr<Ridge>& ridge)
{
    const auto it = std::find(not_installed_ridges_.begin(), not_installed_ridges_.end(), ridge);
    if (!ridge || it == not_installed_ridges_.end())
        return;
    kite::play_sound("data/sounds/ridge_install", false, true);
    installed_ridges_.push_back(ridge);
    way_map_.occupy(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
    ridge->set_installed(true);
    // Erased last because the argument is a reference and may refer to this very list element;
    // erasing earlier could leave the lines above using a destroyed pointer.
    not_installed_ridges_.erase(it);
}

// Picks a random ridge without a plant and returns false if there is none. A plant marked as
// removed counts as absent, the same rule has_empty_ridge follows.
bool Vira::plant_on_free_ridge(const boost::shared_ptr<Vegetation>& vegetation)
{
    std::vector<boost::shared_ptr<Ridge>> candidates;
    for (const boost::shared_ptr<Ridge>& ridge : installed_ridges_) {
        if (!ridge)
            continue;
        // This sweep runs over all installed ridges before the argument is tested, so even a call
        // with a null plant clears removed ones.
        if (ridge->vegetation() && ridge->vegetation()->is_removed())
            ridge->clear_vegetation();
        candidates.push_back(ridge);
    }
    if (!vegetation)
        return false;
    while (!candidates.empty()) {
        const std::size_t i = static_cast<std::size_t>(rand()) % candidates.size();
        if (!candidates[i]->vegetation()) {
            candidates[i]->set_vegetation(vegetation);
            // Both directions are linked: the ridge shares ownership of the plant, while the plant
            // receives a plain pointer back to its ridge.
            vegetation->set_ridge(candidates[i].get());
            return true;
        }
        // Dropping the occupied ridge shrinks the list each round, so the loop ends after at most
        // as many draws as there are ridges.
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return false;
}

// Redistributes the existing ridges among installed, offered and spare; none is created. Ridges
// with plants are installed first. With A bare and B planted, a call with (1, 1) installs B and
// offers A. If more ridges are planted than may be installed, the surplus ones lose their plants.
void Vira::set_ridges(std::int32_t installed, std::int32_t offered)
{
    const std::size_t total = installed_ridges_.size() + not_installed_ridges_.size() + spare_ridges_.size();
    // Negatives are refused before the casts, since -1 and 1 converted to an unsigned type would
    // wrap to a sum of 0 and pass. Asking for more ridges than exist changes nothing.
    if (installed < 0 || offered < 0 || total < static_cast<std::size_t>(installed) + static_cast<std::size_t>(offered))
        return;
    // The installed flag moves with every mark and release: a ridge re-marks its rectangle by that flag when its
    // layout changes, and a stale flag would mark or release rectangles the grid does not hold.
    for (const boost::shared_ptr<Ridge>& ridge : installed_ridges_) {
        way_map_.release(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
        ridge->set_installed(false);
    }
    // Splicing empties all three lists and fixes the priority among equals: formerly installed
    // ridges, then spare ones, then those on offer.
    RidgeList working;
    working.splice(working.end(), installed_ridges_);
    working.splice(working.end(), spare_ridges_);
    working.splice(working.end(), not_installed_ridges_);

    std::int32_t placed = 0;
    const auto install = [&](RidgeList::iterator it) {
        way_map_.occupy((*it)->obstacle()->position(), (*it)->obstacle()->dimensions());
        (*it)->set_installed(true);
        installed_ridges_.push_back(*it);
        ++placed;
        // Returns the iterator after the erased element, so the first pass below can continue from
        // it.
        return working.erase(it);
    };
    for (auto it = working.begin(); it != working.end() && placed < installed;)
        it = (*it)->vegetation() ? install(it) : std::next(it);
    // If this loop runs at all, the first pass reached the end, so the ridges left here have no
    // plants.
    while (!working.empty() && placed < installed)
        install(working.begin());

    std::int32_t on_offer = 0;
    for (const boost::shared_ptr<Ridge>& ridge : working) {
        if (ridge->vegetation())
            ridge->clear_vegetation();
        if (on_offer < offered) {
            not_installed_ridges_.push_back(ridge);
            ++on_offer;
        } else {
            spare_ridges_.push_back(ridge);
        }
    }
    if (farm_game_)
        farm_game_->purge_removed_items();
}

void Vira::pour_all()
{
    const RidgeList ridges = installed_ridges_;
    for (const boost::shared_ptr<Ridge>& ridge : ridges)
        if (ridge && ridge->vegetation())
            ridge->vegetation()->pour(true);
}

void Vira::new_product_all()
{
    const RidgeList ridges = installed_ridges_;
    for (const boost::shared_ptr<Ridge>& ridge : ridges)
        if (ridge && ridge->vegetation())
            ridge->vegetation()->grow_now();
}

// The reverse of dynamic_obstacle: compares addresses, not contents, and gives an empty string
// when the obstacle is not held.
std::string Vira::obstacle_name(const Obstacle* obstacle) const
{
    for (const auto& [name, held] : dynamic_obstacles_)
        if (held.get() == obstacle)
            return name;
    return std::string();
}

boost::shared_ptr<Obstacle> Vira::dynamic_obstacle(const std::string& name) const
{
    // find is used rather than indexing, so asking for an unknown name returns null and adds no
    // entry.
    const auto it = dynamic_obstacles_.find(name);
    return it == dynamic_obstacles_.end() ? boost::shared_ptr<Obstacle>() : it->second;
}

void Vira::add_well()
{
    if (well_ || well_name_.empty() || !farm_game_)
        return;
    if (const InventoryItemPtr well = farm_game_->item_prototypes().create(well_name_))
        farm_game_->add_item(well);
}

// Does nothing unless both names, the well and the game are present.
void Vira::remove_well()
{
    if (well_name_.empty() || pail_name_.empty() || !well_ || !farm_game_)
        return;
    // Created before anything is changed, so a failed creation leaves the well in place. This new
    // item, not the one in well_, is what remove_items receives, because well_ has been reset by
    // then.
    const InventoryItemPtr well = farm_game_->item_prototypes().create(well_name_);
    if (!well)
        return;
    if (hud_)
        hud_->drop_well();
    well_.reset();
    farm_game_->remove_items(well.get(), 1);
    hide_obstacle(well_name_);
    hide_obstacle(pail_name_);
}

void Vira::enable_buy_well(bool enabled)
{
    buy_well_enabled_ = enabled;
    if (!enabled)
        remove_well();
}

void Vira::remove_buyable_vegetation(const std::string& name)
{
    const auto it = std::find(buyable_vegetations_.begin(), buyable_vegetations_.end(), name);
    if (it != buyable_vegetations_.end())
        buyable_vegetations_.erase(it);
}

// Removing first keeps a repeated name from being listed twice and moves it to the end: adding a
// to a, b, c gives b, c, a.
void Vira::add_buyable_vegetation(const std::string& name)
{
    remove_buyable_vegetation(name);
    buyable_vegetations_.push_back(name);
}

namespace {

// The top centre of the last installed barrel; false while none is installed.
bool barrel_top(const WaterStorage& barrels, math::Point2<int>& top)
{
    const std::int32_t index = barrels.installed_index();
    // The index is checked at both ends before slot_position is asked for it.
    if (index < 0 || index >= barrels.slot_count())
        return false;
    const math::Point2<int>& slot = barrels.slot_position(index);
    // Integer halving: a slot at x 100 with a barrel 45 wide gives 100 + 22 = 122.
    top = math::Point2<int>(slot.x + barrels.last_barrel_size().width / 2, slot.y);
    return true;
}

} // namespace

void Vira::add_water_effect(const math::Point2<int>& target)
{
    math::Point2<int> top;
    if (!barrel_top(water_storage_, top))
        return;
    auto effect = boost::make_shared<EffectsObject>("water");
    effect->start(as_floats(top), as_floats(target));
    effects_.push_back(effect);
}

// The mirror of add_water_effect: the stream runs from the point to the barrel, and a unit of
// water is added. The barrel test comes first, so without an installed barrel no water is gained
// and no effect is shown.
void Vira::add_water_from(const math::Point2<int>& point)
{
    math::Point2<int> top;
    if (!barrel_top(water_storage_, top))
        return;
    inventory_.add(boost::make_shared<Water>());
    auto effect = boost::make_shared<EffectsObject>("water");
    effect->start(as_floats(point), as_floats(top));
    effects_.push_back(effect);
}

} // namespace oxlin::brackenfold
