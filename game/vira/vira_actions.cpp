// The player's and the quests' actions on the farm: the cursor and the click on the field, the items a killed bug
// drops, and the ridges, plants, well, buyable list and bouquets that quests change. The stages of the plants, the
// flying products and the helper join these as those kinds come.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/bugs/bug_arriver.h"
#include "game/items/quest_item.h"
#include "game/items/vegetation.h"
#include "game/screens/farm/well_control.h"
#include "game/session/game.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

const int pickup_reach = 20;

int whole_distance(const math::Point2<int>& a, const math::Point2<int>& b)
{
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

// A random node near the point whose square of the radius is free, within range nodes each way.
std::optional<WayMap::NodeIndex> free_spot_near(const WayMap& map, const math::Point2<int>& point, int radius,
                                                int range)
{
    const WayMap::NodeIndex c = map.node_at(point.x, point.y);
    std::vector<WayMap::NodeIndex> candidates;
    for (int x = c.x - range; x <= c.x + range; ++x)
        for (int y = c.y - range; y <= c.y + range; ++y)
            if (map.is_area_free(x, y, radius))
                candidates.emplace_back(x, y);
    while (!candidates.empty()) {
        const std::size_t i = static_cast<unsigned>(rand()) % candidates.size();
        if (map.is_area_free(candidates[i].x, candidates[i].y, radius))
            return candidates[i];
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return std::nullopt;
}

} // namespace

std::int32_t Vira::cursor_at(const math::Point2<int>& point)
{
    for (const auto& [id, item] : dropped_items_)
        if (item && whole_distance(point, item->position()) < pickup_reach)
            return 2;
    if (bug_cursor_at(point))
        return 6;
    return 0;
}

void Vira::click(const math::Point2<int>& point)
{
    for (auto it = dropped_items_.begin(); it != dropped_items_.end();) {
        const boost::shared_ptr<QuestItem> item = it->second;
        if (!item || whole_distance(point, item->position()) >= pickup_reach) {
            ++it;
            continue;
        }
        if (game_) {
            game_->events().quest_item_pickup(item.get(), game_);
            game_->add_item(item);
        }
        way_map_.release_object(it->first);
        it = dropped_items_.erase(it);
    }
    hit_bugs_at(point);
}

void Vira::drop_bug_items(const std::vector<std::string>& items, const math::Point2<int>& point)
{
    for (const std::string& name : items) {
        if (game_ == nullptr || !game_->is_bug_item_enabled(name))
            continue;
        auto item = boost::make_shared<QuestItem>(name);
        const std::optional<WayMap::NodeIndex> spot = free_spot_near(way_map_, point, pickup_reach, 3);
        if (!spot)
            continue;
        item->set_position(way_map_.node_position(spot->x, spot->y));
        const int id = way_map_.add_object(item->position(), pickup_reach);
        // A refused registration has no id to file the item under.
        if (id >= 0)
            dropped_items_[id] = item;
    }
}

namespace {

bool removed_plant(const Ridge& ridge) { return ridge.vegetation() && ridge.vegetation()->is_removed(); }

} // namespace

bool Vira::has_empty_ridge()
{
    for (const auto& ridge : installed_ridges_) {
        if (!ridge)
            continue;
        if (removed_plant(*ridge))
            ridge->clear_vegetation();
        if (!ridge->vegetation())
            return true;
    }
    return false;
}

bool Vira::plant_on_free_ridge(const boost::shared_ptr<Vegetation>& plant)
{
    if (!plant)
        return false;
    std::vector<Ridge*> candidates;
    for (const auto& ridge : installed_ridges_) {
        if (!ridge)
            continue;
        if (removed_plant(*ridge))
            ridge->clear_vegetation();
        candidates.push_back(ridge.get());
    }
    while (!candidates.empty()) {
        const std::size_t index = static_cast<std::size_t>(rand()) % candidates.size();
        Ridge* ridge = candidates[index];
        if (!ridge->vegetation()) {
            ridge->set_vegetation(plant);
            plant->set_ridge(ridge);
            return true;
        }
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return false;
}

void Vira::set_ridges(std::int32_t installed, std::int32_t offered)
{
    const std::int64_t total = static_cast<std::int64_t>(installed_ridges_.size()) + not_installed_ridges_.size() +
                               spare_ridges_.size();
    if (total < static_cast<std::int64_t>(installed) + offered)
        return;
    for (const auto& ridge : installed_ridges_)
        if (ridge && ridge->obstacle())
            way_map_.release(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
    RidgeList work;
    work.splice(work.end(), installed_ridges_);
    work.splice(work.end(), spare_ridges_);
    work.splice(work.end(), not_installed_ridges_);

    std::int32_t placed = 0;
    const auto install = [&](RidgeList::iterator it) {
        if (*it && (*it)->obstacle())
            way_map_.occupy((*it)->obstacle()->position(), (*it)->obstacle()->dimensions());
        installed_ridges_.splice(installed_ridges_.end(), work, it);
        ++placed;
    };
    for (auto it = work.begin(); it != work.end() && placed < installed;) {
        const auto next = std::next(it);
        if (*it && (*it)->vegetation())
            install(it);
        it = next;
    }
    while (!work.empty() && placed < installed)
        install(work.begin());

    std::int32_t offered_now = 0;
    while (!work.empty()) {
        const auto it = work.begin();
        if (*it && (*it)->vegetation()) {
            (*it)->vegetation()->mark_removed();
            (*it)->clear_vegetation();
        }
        RidgeList& target = offered_now < offered ? not_installed_ridges_ : spare_ridges_;
        if (&target == &not_installed_ridges_)
            ++offered_now;
        target.splice(target.end(), work, it);
    }
    if (game_)
        game_->purge_removed_items();
}

void Vira::add_well()
{
    if (well_control_ || well_name_.empty() || !game_)
        return;
    if (const InventoryItemPtr well = game_->item_creator().create(well_name_))
        game_->add_item(well);
}

void Vira::remove_well()
{
    if (well_name_.empty() || pail_name_.empty() || !well_control_ || !game_)
        return;
    const InventoryItemPtr well = game_->item_creator().create(well_name_);
    if (!well)
        return;
    well_control_->detach();
    well_control_.reset();
    game_->remove_items(well.get(), 1);
    hide_obstacle(well_name_);
    hide_obstacle(pail_name_);
}

void Vira::enable_buy_well(bool on)
{
    buy_well_enabled_ = on;
    if (!on)
        remove_well();
}

void Vira::add_buyable_vegetation(const std::string& name)
{
    remove_buyable_vegetation(name);
    buyable_vegetations_.push_back(name);
}

void Vira::remove_buyable_vegetation(const std::string& name)
{
    const auto it = std::find(buyable_vegetations_.begin(), buyable_vegetations_.end(), name);
    if (it != buyable_vegetations_.end())
        buyable_vegetations_.erase(it);
}

// The farm has no bouquet slots yet, so there is nothing to empty or fill.
void Vira::reset_bouquets() {}

} // namespace oxlin::brackenfold
