#pragma once
// What happens on the farm during a day (a bug is hit or dies, a product grows or is gathered, a plant is attacked,
// hungry or dies, there is no room or no water, the day ends), told through one dispatcher per game: it plays the
// event's sound once and then tells every listener in the order they were added. Listeners override only what
// they need; the dispatcher does not own them, and a listener removes itself before it goes.
#include <string>
#include <vector>

namespace oxlin::brackenfold {

class Bug;
class Game;
class Product;
class QuestItem;
class Vegetation;

class GameEventsListener {
public:
    virtual ~GameEventsListener() = default;
    virtual void on_update(float dt) { (void)dt; }
    virtual void on_bug_hit(Bug* bug, float damage) { (void)bug, (void)damage; }
    virtual void on_bug_die(Bug* bug) { (void)bug; }
    virtual void on_product_appear(Vegetation* plant, Product* product) { (void)plant, (void)product; }
    virtual void on_product_harvest(Vegetation* plant, Product* product) { (void)plant, (void)product; }
    virtual void on_quest_item_pickup(QuestItem* item, Game* game) { (void)item, (void)game; }
    virtual void on_vegetation_attacked(Vegetation* plant, float damage) { (void)plant, (void)damage; }
    // Eaten: its life reached 0.
    virtual void on_vegetation_die(Vegetation* plant) { (void)plant; }
    // Its hunger time ran out.
    virtual void on_vegetation_wither(Vegetation* plant) { (void)plant; }
    // Half of its hunger period passed.
    virtual void on_vegetation_hungry(Vegetation* plant) { (void)plant; }
    // A new hunger period after planting or pouring.
    virtual void on_hunger_period_start(Vegetation* plant, bool by_player) { (void)plant, (void)by_player; }
    virtual void on_day_end() {}
    virtual void on_no_room(Vegetation* plant, Product* product) { (void)plant, (void)product; }
    virtual void on_no_water(Vegetation* plant) { (void)plant; }
};

class GameEvents {
public:
    // Adding a listener again moves it to the end; removing an absent one does nothing.
    void add_listener(GameEventsListener* listener);
    void remove_listener(GameEventsListener* listener);

    void update(float dt);
    void bug_hit(Bug* bug, float damage);
    void bug_die(Bug* bug);
    void product_appear(Vegetation* plant, Product* product);
    void product_harvest(Vegetation* plant, Product* product);
    void quest_item_pickup(QuestItem* item, Game* game);
    void vegetation_attacked(Vegetation* plant, float damage);
    void vegetation_die(Vegetation* plant);
    void vegetation_wither(Vegetation* plant);
    void vegetation_hungry(Vegetation* plant);
    void vegetation_hunger_start(Vegetation* plant, bool by_player);
    void day_end();
    void no_room(Vegetation* plant, Product* product);
    void no_water(Vegetation* plant);

private:
    // Plays the sound (a missing file gives a silent placeholder, never a failure), then tells every listener
    // that is still registered when its turn comes.
    template <class Call>
    void raise(const char* sound, Call call);

    std::vector<GameEventsListener*> listeners_;
};

} // namespace oxlin::brackenfold
