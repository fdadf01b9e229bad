#include "tests/game/playthrough/town_targets.h"

#include <algorithm>

#include "game/app/brackenfold_app.h"
#include "game/screens/town/town_screen.h"
#include "game/towns/quest_manager.h"
#include "game/towns/town.h"
#include "oxlin_kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold::playthrough {

namespace {

TownScreen* town_on_top()
{
    App* app = App::instance();
    if (app == nullptr || app->screen_system() == nullptr)
        return nullptr;
    return dynamic_cast<TownScreen*>(app->screen_system()->top().get());
}

TownScreen::QuestHolderControl* holder_named(TownScreen& town, const std::string& name)
{
    for (const auto& holder : town.holders())
        if (holder->name() == name)
            return holder.get();
    return nullptr;
}

// The named character has a step to offer in the town on top.
bool holder_offers(const std::string& name)
{
    TownScreen* town = town_on_top();
    if (town == nullptr)
        return false;
    // Read without the manager's purge, which only the game's own asking may do: the replay does not ask.
    const auto& offered = town->town()->quest_manager()->holders();
    const auto steps = offered.find(name);
    if (steps == offered.end())
        return false;
    return std::any_of(steps->second.begin(), steps->second.end(),
                       [](const kite::quests::SubQuest* step) { return step != nullptr && !step->lacks_text(); });
}

} // namespace

Game* town_game()
{
    TownScreen* town = town_on_top();
    return town != nullptr && town->town() != nullptr ? town->town()->game() : nullptr;
}

Target quest_holder(const std::string& name)
{
    return [name]() -> std::optional<std::pair<int, int>> {
        TownScreen* town = town_on_top();
        auto* holder = town != nullptr ? holder_named(*town, name) : nullptr;
        if (holder == nullptr || !holder->is_visible() || holder->alpha() < 1.0f || !holder_offers(name))
            return std::nullopt;
        // The picture takes input on its opaque pixels only: the nearest of them to its middle, on a coarse grid.
        const auto at = holder->absolute_position();
        const auto size = holder->dimensions();
        const int cx = at.x + size.width / 2;
        const int cy = at.y + size.height / 2;
        std::optional<std::pair<int, int>> best;
        long best_distance = 0;
        for (int y = at.y; y < at.y + size.height; y += 2)
            for (int x = at.x; x < at.x + size.width; x += 2) {
                const long distance = long(x - cx) * (x - cx) + long(y - cy) * (y - cy);
                if ((!best || distance < best_distance) && holder->hit_test(math::Point2<int>(x, y))) {
                    best = std::make_pair(x, y);
                    best_distance = distance;
                }
            }
        return best;
    };
}

} // namespace oxlin::brackenfold::playthrough
