/*
 * Turns calls such as bug_hit into calls of the matching listener hook, all of them through the
 * raise template. An event method wraps its arguments in a lambda and passes it on with a sound
 * name, or nullptr for a silent event. The lambdas capture by reference, which holds because raise
 * runs them before it returns. The one shared state is the list of raw listener pointers, which
 * hooks may change while an event is being told.
 */
#include "game/vira/game_events.h"

#include <algorithm>

#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

void GameEvents::add_listener(GameEventsListener* listener)
{
    // Taking the pointer out first keeps it in the list at most once, so one event reaches it
    // once: with A and B registered, adding A again gives B, A.
    remove_listener(listener);
    listeners_.push_back(listener);
}

void GameEvents::remove_listener(GameEventsListener* listener)
{
    // std::remove closes the gaps without changing the order of the others; for an absent listener
    // the erased range is empty.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

template <class Call>
void GameEvents::raise(const char* sound, Call call)
{
    // The sound comes before the hooks and does not depend on there being a listener.
    if (sound != nullptr)
        kite::play_sound(sound, false, true);
    // A listener may remove itself or another one while it is told: walk a copy, and skip whoever left meanwhile.
    const std::vector<GameEventsListener*> now = listeners_;
    // A listener added during the walk is not in the copy and hears the next event first. One that
    // left is only compared by address, so it may already be destroyed.
    for (GameEventsListener* listener : now)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            call(listener);
}

void GameEvents::update(float dt)
{
    // The frame step takes the same walk as the events, so a listener may also unregister from
    // on_update.
    raise(nullptr, [&](GameEventsListener* l) { l->on_update(dt); });
}

void GameEvents::bug_hit(Bug* bug, float damage)
{
    raise("data/sounds/bug_hit", [&](GameEventsListener* l) { l->on_bug_hit(bug, damage); });
}

void GameEvents::bug_die(Bug* bug)
{
    raise("data/sounds/bug_die", [&](GameEventsListener* l) { l->on_bug_die(bug); });
}

void GameEvents::product_appear(Vegetation* plant, Product* product)
{
    raise("data/sounds/product_appear", [&](GameEventsListener* l) { l->on_product_appear(plant, product); });
}

void GameEvents::product_harvest(Vegetation* plant, Product* product)
{
    raise("data/sounds/product_harvest", [&](GameEventsListener* l) { l->on_product_harvest(plant, product); });
}

void GameEvents::quest_item_pickup(QuestItem* item, Game* game)
{
    raise(nullptr, [&](GameEventsListener* l) { l->on_quest_item_pickup(item, game); });
}

void GameEvents::vegetation_attacked(Vegetation* plant, float damage)
{
    raise(nullptr, [&](GameEventsListener* l) { l->on_vegetation_attacked(plant, damage); });
}

void GameEvents::vegetation_die(Vegetation* plant)
{
    raise("data/sounds/vegetation_die", [&](GameEventsListener* l) { l->on_vegetation_die(plant); });
}

// A withered plant sounds like an eaten one; the listeners still tell the two apart.
void GameEvents::vegetation_wither(Vegetation* plant)
{
    raise("data/sounds/vegetation_die", [&](GameEventsListener* l) { l->on_vegetation_wither(plant); });
}

void GameEvents::vegetation_hungry(Vegetation* plant)
{
    raise("data/sounds/vegetation_hunger", [&](GameEventsListener* l) { l->on_vegetation_hungry(plant); });
}

void GameEvents::vegetation_hunger_start(Vegetation* plant, bool by_player)
{
    raise(nullptr, [&](GameEventsListener* l) { l->on_hunger_period_start(plant, by_player); });
}

void GameEvents::day_end()
{
    raise("data/sounds/day_end", [&](GameEventsListener* l) { l->on_day_end(); });
}

void GameEvents::no_room(Vegetation* plant, Product* product)
{
    raise("data/sounds/no_room", [&](GameEventsListener* l) { l->on_no_room(plant, product); });
}

void GameEvents::no_water(Vegetation* plant)
{
    raise("data/sounds/no_water", [&](GameEventsListener* l) { l->on_no_water(plant); });
}

} // namespace oxlin::brackenfold
