// The player's actions on the farm: the cursor and the click on the field, and the items a killed bug drops.
// The stages of the plants, the flying products and the helper join these as those kinds come.
#include <cmath>
#include <optional>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/items/quest_item.h"
#include "game/session/game.h"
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

} // namespace oxlin::brackenfold
