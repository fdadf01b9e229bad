#pragma once
// The hint layer's state: its bars, floating texts, fresh products and hungry plants, the warnings' stopwatches,
// the combos and the free water of the first no-water tutorial. Kept in a header of its own so that the tests can
// read it; the farm-day screen only knows HintLayer.
#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "appframework/base/color.h"
#include "game/screens/farm/heart_progress.h"
#include "game/screens/farm/hint_layer.h"
#include "game/session/game_events.h"
#include "game/app/game_clock.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite {
class StringSpot;
}

namespace oxlin::brackenfold {

class Bug;
class Product;

// The bars of the bugs or plants the layer shows, by what each belongs to, in the order they came up: the layer
// draws them in that order, a later bar over an earlier one. An order by address would follow where the heap put
// each bug or plant, which differs between two runs of the same game (a demo and its replay draw otherwise).
template <typename Owner, typename Bar>
class BarsInOrder {
public:
    using Entries = std::list<std::pair<Owner*, Bar>>;
    using iterator = typename Entries::iterator;
    using const_iterator = typename Entries::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }
    iterator erase(iterator it) { return entries_.erase(it); }

    iterator find(const Owner* owner)
    {
        return std::find_if(entries_.begin(), entries_.end(), [owner](const auto& e) { return e.first == owner; });
    }
    std::size_t count(const Owner* owner) { return find(owner) != end() ? 1 : 0; }
    Bar& at(const Owner* owner)
    {
        const iterator it = find(owner);
        if (it == end())
            throw std::out_of_range("no bar of this owner");
        return it->second;
    }
    // The owner's bar, a new one at the end when it has none.
    Bar& operator[](Owner* owner)
    {
        const iterator it = find(owner);
        return it != end() ? it->second : entries_.emplace_back(owner, Bar{}).second;
    }

private:
    Entries entries_;
};

class HintLayer::Impl : public GameEventsListener {
public:
    struct BugBar {
        math::Point2<int> position{0, 0};
        float life = 0.0f;
        float max_life = 0.0f;
        bool gone = false;
        float show_time = 1.0f;
        float alpha = 1.0f;
        std::shared_ptr<HeartProgress> hearts;
    };
    struct PlantBar {
        math::Point2<int> position{0, 0};
        float life = 0.0f;
        float max_life = 0.0f;
        float show_time = 1.0f;
        float alpha = 1.0f;
        std::shared_ptr<HeartProgress> hearts;
    };
    struct HungerBar {
        math::Point2<int> position{0, 0};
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

    BarsInOrder<Bug, BugBar> bug_bars;
    BarsInOrder<Vegetation, PlantBar> plant_bars;
    BarsInOrder<Vegetation, HungerBar> hunger_bars;
    std::list<FloatingText> floating_texts;
    std::map<Product*, float> fresh_products;
    std::map<Vegetation*, float> hungry_plants;
    GameStopwatch no_water_watch;
    GameStopwatch no_room_watch;
    int gather_combo = 1;
    int pour_combo = 1;
    int free_water_left = 0;
    float free_water_acc = 0.0f;
    float free_water_rate = 1.0f;
    Vira* free_water_vira = nullptr;

private:
    // Drops the bars whose bug or plant the farm no longer has.
    void drop_stale_bars();
    // A new rising text, its top-left at (x, y).
    kite::StringSpot& add_text(const std::wstring& text, const std::string& font, const Kite::Color& color, int x,
                               int y);
    // The same centred on the point.
    void add_centred_text(const std::wstring& text, const std::string& font, const Kite::Color& color,
                          const math::Point2<int>& at);

    Vira* farm_;
};

} // namespace oxlin::brackenfold
