#pragma once
// The hint layer's state: its bars, floating texts, fresh products and hungry plants, the warnings' stopwatches,
// the combos and the free water of the first no-water tutorial. Kept in a header of its own so that the tests can
// read it; the farm-day screen only knows HintLayer.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "game/screens/farm/heart_progress.h"
#include "game/screens/farm/hint_layer.h"
#include "game/vira/game_events.h"
#include "game/services/game_clock.h"
#include "game/items/serial_number.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite {
class StringSpot;
}

namespace oxlin::brackenfold {

class Bug;
class Product;

class HintLayer::Impl : public GameEventsListener {
public:
    // Each bar and bonus is keyed by its owner's serial number: an owner freed without the layer hearing of it
    // leaves an entry that no later object can take over, though one may be made at the same address. A bar's
    // owner pointer is read only while the farm still has an owner of that serial (see drop_stale_bars).
    struct BugBar {
        Bug* bug = nullptr;
        math::Point2<int> position{0, 0};
        // When the bar came up, among all bars: the bars are drawn in that order (see bar_order_).
        std::uint64_t order = 0;
        float life = 0.0f;
        float max_life = 0.0f;
        bool gone = false;
        float show_time = 1.0f;
        float alpha = 1.0f;
        std::shared_ptr<HeartProgress> hearts;
    };
    struct PlantBar {
        Vegetation* plant = nullptr;
        math::Point2<int> position{0, 0};
        // When the bar came up, among all bars: the bars are drawn in that order (see bar_order_).
        std::uint64_t order = 0;
        float life = 0.0f;
        float max_life = 0.0f;
        float show_time = 1.0f;
        float alpha = 1.0f;
        std::shared_ptr<HeartProgress> hearts;
    };
    struct HungerBar {
        Vegetation* plant = nullptr;
        math::Point2<int> position{0, 0};
        // When the bar came up, among all bars: the bars are drawn in that order (see bar_order_).
        std::uint64_t order = 0;
        float time_left = 0.0f;
        float period = 0.0f;
        float alpha = 1.0f;
        bool fading = false;
        std::shared_ptr<HeartProgress> hearts;
    };
    struct FloatingText {
        std::shared_ptr<kite::StringSpot> spot;
        float life = 1.0f;
        float rise = 0.0f;
    };

    explicit Impl(Vira* farm);
    ~Impl() override;

    void on_update(float dt) override;
    void on_bug_hit(Bug* bug, float damage) override;
    void on_bug_die(Bug* bug) override;
    void on_product_appear(Vegetation* plant, Product* product) override;
    void on_product_harvest(Vegetation* plant, Product* product) override;
    void on_quest_item_pickup(QuestItem* item, Game* game) override;
    void on_vegetation_attacked(Vegetation* plant, float damage) override;
    void on_vegetation_hungry(Vegetation* plant) override;
    void on_hunger_period_start(Vegetation* plant, bool by_player) override;
    void on_day_end() override;
    void on_no_room(Vegetation* plant, Product* product) override;
    void on_no_water(Vegetation* plant) override;

    void show_hunger_progress(Vegetation* plant);
    void show_pour_bonus(Vegetation* plant, const std::wstring& text, const Kite::Color& color, int points);
    void draw(Kite::Graphics* g);

    std::map<Serial, BugBar> bug_bars;
    std::map<Serial, PlantBar> plant_bars;
    std::map<Serial, HungerBar> hunger_bars;
    std::list<FloatingText> floating_texts;
    // The seconds left for a fast gather of each product, and for a fast pour of each plant.
    std::map<Serial, float> fresh_products;
    std::map<Serial, float> hungry_plants;
    GameStopwatch no_water_watch;
    GameStopwatch no_room_watch;
    int gather_combo = 1;
    int pour_combo = 1;
    int free_water_left = 0;
    float free_water_acc = 0.0f;
    float free_water_rate = 1.0f;
    Vira* free_water_vira = nullptr;

private:
    // Drops the bars whose bug or plant the farm no longer has, before anything reads their owners.
    void drop_stale_bars();
    // A new rising text, its top-left at (x, y).
    kite::StringSpot& add_text(const std::wstring& text, const std::string& font, const Kite::Color& color, int x,
                               int y);
    // The same centred on the point.
    void add_centred_text(const std::wstring& text, const std::string& font, const Kite::Color& color,
                          const math::Point2<int>& at);

    Vira* farm_;
    // The bars are found by their owner's serial, but drawn in the order they came up: an owner may have been
    // made long before its bar, and a replay must draw overlapping bars as its recording did.
    std::uint64_t bar_order_ = 0;
};

} // namespace oxlin::brackenfold
