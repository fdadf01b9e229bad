#pragma once
// The farm of one location: its field with the walkable grid, obstacles and ridges, its product and water
// storages, its well, the farm's own inventory, the running effects and controllers, and the farm day that the
// farm-day screen drives (update while the day runs, end of day, start of the next). While a farm-day screen shows
// the farm, the farm owns the HUD that screen laid out for it (game/vira/farm_hud.h) and tells it what changes;
// without one (a headless run) the day runs all the same.
//
// The bugs walk the field and the bug arriver brings them in waves during the day; the player's click hits them.
// The game's helper walks the farm it stands on: the farm advances it and applies the player's click and whistle
// to it. The plants' and flying products' steps and the player's and quests' actions live in vira_plants.cpp and
// vira_actions.cpp; the bugs, their waves and their stages of the cursor and the click are the bugs' room's, held
// through FarmBugs (game/vira/farm_bugs.h).
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/items/farm_game.h"
#include "game/items/inventory_manager.h"
#include "game/vira/farm_bugs.h"
#include "game/vira/flying_product.h"
#include "game/vira/storages.h"
#include "game/vira/way_map.h"

namespace pugi {
class xml_attribute;
class xml_node;
} // namespace pugi

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::brackenfold {

class Bug;
class BugArriver;
struct BouquetRecipe;
class Controller;
class EffectsObject;
class FarmGame;
class FarmHud;
class Game;
class Obstacle;
class QuestItem;
class Ridge;
class Vegetation;
class Well;

namespace testing {
struct ViraAccess;
}

class Vira {
public:
    using ObstacleList = std::list<boost::shared_ptr<Obstacle>>;
    using RidgeList = std::list<boost::shared_ptr<Ridge>>;
    // One bouquet order (game/vira/bouquet_data.h).
    class BouquetData;

    // The farm of the location, made from its data.
    Vira(FarmGame* game, const std::string& location);
    // A farm without location data, to be read from a saved game.
    explicit Vira(FarmGame* game);
    ~Vira();
    Vira(const Vira&) = delete;
    Vira& operator=(const Vira&) = delete;

    // Reads the location: the grid, the "vira" element of its document, the ridges of its property tree and one
    // barrel and one box.
    void init_location(const std::string& location);
    // Every "obstacle" child of the element, placed on the field.
    void load_obstacles(const pugi::xml_node& element);

    // The farm's body in the saved game (vira_saved_form.cpp): version 6, written from the current members.
    static void save(io::OStream& stream, const Vira& vira);
    // Reads a body of any version up to 6 into a farm made for loading, then completes it from the location's
    // data. A newer version throws io::IOVersionException, a name that is no plain name io::Failure.
    static void load(io::IStream& stream, Vira& vira);
    // The grid and the dynamic obstacles made again from the location's data and the loaded state; the loaded
    // flying products and dropped items are registered on the new grid under new ids.
    void rebuild_way_map();

    // The game, for the rooms above the farm to take back; the farm asks it only through farm_game. Null without a
    // game.
    Game* game() const { return farm_game_ != nullptr ? farm_game_->as_game() : nullptr; }
    // What the farm and the things on it ask of their game (game/items/farm_game.h); null without a game.
    FarmGame* farm_game() const { return farm_game_; }
    // The location's name ("location_1"); empty before the farm is read.
    const std::string& name() const { return name_; }
    WayMap& way_map() { return way_map_; }
    const WayMap& way_map() const { return way_map_; }
    ObstacleList& obstacles() { return obstacles_; }
    const ObstacleList& obstacles() const { return obstacles_; }
    const std::map<std::string, boost::shared_ptr<Obstacle>>& dynamic_obstacles() const { return dynamic_obstacles_; }
    RidgeList& installed_ridges() { return installed_ridges_; }
    RidgeList& not_installed_ridges() { return not_installed_ridges_; }
    RidgeList& spare_ridges() { return spare_ridges_; }
    std::int32_t installed_ridge_count() const { return static_cast<std::int32_t>(installed_ridges_.size()); }
    std::int32_t ridge_count() const
    {
        return static_cast<std::int32_t>(installed_ridges_.size() + not_installed_ridges_.size());
    }
    std::int32_t planted_ridge_count() const;
    std::list<boost::shared_ptr<Bug>>& bugs() { return bugs_->bugs(); }
    bool has_bugs() const { return !bugs_->bugs().empty(); }
    BugArriver& bug_arriver() { return bugs_->arriver(); }
    const BugArriver& bug_arriver() const { return bugs_->arriver(); }
    std::map<std::int32_t, boost::shared_ptr<QuestItem>>& dropped_items() { return dropped_items_; }
    std::list<FlyingProduct>& flying_products() { return flying_products_; }
    std::list<boost::shared_ptr<EffectsObject>>& effects() { return effects_; }
    const std::list<boost::shared_ptr<EffectsObject>>& effects() const { return effects_; }
    std::list<boost::shared_ptr<Controller>>& controllers() { return controllers_; }
    InventoryManager& inventory_manager() { return inventory_; }
    WaterStorage& water_storage() { return water_storage_; }
    ProductStorage& product_storage() { return product_storage_; }
    std::int32_t water_capacity() const { return water_storage_.capacity(); }
    std::int32_t product_capacity() const { return product_storage_.capacity(); }
    float day_length() const { return day_length_; }
    float time_left() const { return time_left_; }
    std::int32_t weather() const { return weather_; }
    const std::string& well_name() const { return well_name_; }
    const std::string& pail_name() const { return pail_name_; }
    bool buy_well_enabled() const { return buy_well_enabled_; }
    bool buy_water_enabled() const { return buy_water_enabled_; }
    bool manual_work_enabled() const { return manual_work_enabled_; }
    void set_buy_water_enabled(bool on) { buy_water_enabled_ = on; }
    void set_manual_work_enabled(bool on) { manual_work_enabled_ = on; }
    const std::vector<std::string>& buyable_vegetations() const { return buyable_vegetations_; }
    // The HUD's game-menu request; false without a HUD.
    bool menu_requested() const;
    void clear_menu_request();
    // An installed ridge has no plant or one marked removed.
    bool has_free_ridge() const;
    // The same, taking the removed plants it meets off their ridges on the way.
    bool has_empty_ridge();
    // Something to pick: a flying product, or a product on a plant.
    bool has_gatherable() const;
    bool has_hungry_vegetation() const;

    // Places the dynamic obstacle of the name (first taking it off, so it is never placed twice); a name the farm
    // does not hold places nothing.
    void show_obstacle(const std::string& name);
    // The well for the pail, made anew with the well's four numbers (the old one goes).
    void create_well(const std::string& pail, std::int32_t delay, std::int32_t fill_time, std::int32_t water_capacity,
                     std::int32_t pail_height);
    // Takes the first shown obstacle equal to the named one off the field (a static one counts); false when the
    // name is unknown or nothing equal is shown.
    bool hide_obstacle(const std::string& name);
    // The name under which exactly this obstacle is held; empty when none.
    std::string obstacle_name(const Obstacle* obstacle) const;
    boost::shared_ptr<Obstacle> dynamic_obstacle(const std::string& name) const;

    // The player's hand: the cursor kind over a point (0 none, 2 gather, 5 pour, ...) and the left click, whose
    // stages all run.
    std::int32_t cursor_at(const math::Point2<int>& point);
    void click(const math::Point2<int>& point);
    // The right button: the game's helper is whistled for when it is ready; the point is not used.
    void whistle_helper(const math::Point2<int>& point);
    // The quest items a killed bug drops around its point, each to a free spot near it.
    void drop_bug_items(const std::vector<std::string>& names, const math::Point2<int>& point);
    void add_flying_product(const FlyingProduct& product);

    // Ridges and plants.
    void install_ridge(const boost::shared_ptr<Ridge>& ridge);
    bool plant_on_free_ridge(const boost::shared_ptr<Vegetation>& vegetation);
    void set_ridges(std::int32_t installed, std::int32_t offered);
    void pour_all();
    void new_product_all();

    // The well and the shop's list.
    void add_well();
    void remove_well();
    void enable_buy_well(bool enabled);
    void add_buyable_vegetation(const std::string& name);
    void remove_buyable_vegetation(const std::string& name);

    // Water flying from the last installed barrel to the target, and water added with a flight into it; neither
    // starts while no barrel is installed.
    void add_water_effect(const math::Point2<int>& target);
    void add_water_from(const math::Point2<int>& point);

    // The bug stages of both: the cursor looks from the last bug to the first and asks for the "bug" hint once per
    // farm; the click hits every bug in reach and answers whether it hit one.
    bool bug_cursor_at(const math::Point2<int>& point);
    bool hit_bugs_at(const math::Point2<int>& point);

    // A new bug of the kind at the point; a kind that cannot be set up is reported in a message box and dropped.
    void add_bug(const std::string& kind, const math::Point2<int>& point);

    // One frame of the running day.
    void update(float dt);
    void update_objects(float dt);
    bool is_day_over() const { return time_left_ == 0.0f; }
    void stop_day() { time_left_ = 0.0f; }
    // Clears the field for the night and draws the next day's weather once.
    void end_day();
    void start_day();
    bool weather_chosen() const { return weather_chosen_; }
    bool day_start_sound_pending() const { return day_start_sound_pending_; }

    // The HUD a farm-day screen laid out for the farm: taken, shown the farm's state and its hungry plants, and
    // given up when the screen goes (the well stays the farm's). Null while no screen shows the farm.
    void set_hud(std::unique_ptr<FarmHud> hud);
    void release_hud();
    FarmHud* hud() const { return hud_.get(); }
    // The farm's well; null until a well item is installed.
    Well* well() const { return well_.get(); }

    // The bouquet orders (vira_bouquets.cpp): up to four slots filled from the recipes of the location's bouquet
    // set ("root/locations/<name>/bouquet_set" in the common properties), which the farm follows while it lives.
    // Binding the set again for a farm read from a saved game adds no slots.
    void init_bouquet_set(bool loaded = false);
    void on_bouquet_count_changed(std::int32_t count);
    void on_recipe_changed(BouquetRecipe* recipe, const std::string& text);
    // The next recipe's order into the slot; raises std::out_of_range outside the slots.
    void fill_bouquet_slot(int index);
    // Sells the order of one of the slots and fills the slot again; an order that is no slot is ignored.
    void submit_bouquet(const BouquetData* order);
    // Every slot emptied of the placed flowers and filled again from the first recipe on.
    void reset_bouquets();
    int bouquet_count() const;
    // Raises std::out_of_range outside the slots.
    BouquetData& bouquet(int index);
    // The slot of the order, or -1.
    int bouquet_index(const BouquetData* order) const;
    int recipe_count() const;
    const BouquetRecipe& recipe(int index) const;
    int recipe_cursor() const { return recipe_cursor_; }

private:
    friend struct testing::ViraAccess;

    // The application window the walkable grid covers, and the size of a grid node.
    static constexpr int field_width = 800;
    static constexpr int field_height = 600;
    static constexpr int node_width = 25;
    static constexpr int node_height = 15;

    // The plants' and flying products' share of the day.
    void update_plants(float dt);
    void update_flying_products();
    void end_day_plants();
    void end_day_flying_products();
    void show_hunger_progress();
    // The game's helper is ready for a click and the point lies within its click radius.
    bool helper_under(const math::Point2<int>& point) const;
    // Gives back the grid id and finishes the drop.
    void release_flying_product(FlyingProduct& product);

    FarmGame* farm_game_ = nullptr;
    std::string name_;
    float day_length_ = 10.0f;
    float time_left_ = 10.0f;
    std::int32_t reserved_a_ = 0;
    std::int32_t reserved_b_ = 0;
    WayMap way_map_;
    ObstacleList obstacles_;
    RidgeList installed_ridges_;
    RidgeList not_installed_ridges_;
    RidgeList spare_ridges_;
    // The bugs and their waves, made by the bugs' room (game/vira/farm_bugs.h).
    std::unique_ptr<FarmBugs> bugs_;
    InventoryManager inventory_;
    std::list<boost::shared_ptr<Controller>> controllers_;
    WaterStorage water_storage_;
    ProductStorage product_storage_;
    bool day_start_sound_pending_ = false;
    std::unique_ptr<Well> well_;
    // Declared after the well, whose control it may hold.
    std::unique_ptr<FarmHud> hud_;
    std::string well_name_;
    std::string pail_name_;
    bool buy_well_enabled_ = true;
    bool buy_water_enabled_ = true;
    bool manual_work_enabled_ = true;
    bool weather_chosen_ = false;
    std::int32_t weather_ = 0;
    std::list<boost::shared_ptr<EffectsObject>> effects_;
    std::map<std::string, boost::shared_ptr<Obstacle>> dynamic_obstacles_;
    std::map<std::int32_t, boost::shared_ptr<QuestItem>> dropped_items_;
    std::vector<std::string> buyable_vegetations_;
    bool bug_hint_shown_ = false;
    std::list<FlyingProduct> flying_products_;
    std::vector<BouquetData> bouquets_;
    std::vector<boost::shared_ptr<BouquetRecipe>> bouquet_recipes_;
    std::int32_t recipe_cursor_ = 0;
    boost::shared_ptr<kite::KitePropertyHolder> bouquet_set_;
    bool binding_loaded_set_ = false;
};

// An obstacle from an element's "position", "dimensions", "image", "image_offset" and "draw_priority_offset".
boost::shared_ptr<Obstacle> make_obstacle(const pugi::xml_node& element);

// A random node near the point (range nodes each way) whose area of the radius is free; false when there is none.
bool free_spot_near(const WayMap& map, const math::Point2<int>& point, int radius, int range, WayMap::NodeIndex& found);

// The day's length the farm's document gives ("time", in seconds). It becomes the clock's minutes and seconds, so
// one that no day can have (not a number, negative, beyond any) stops the game as damaged data.
float document_day_length(const std::string& location, const pugi::xml_attribute& time);

} // namespace oxlin::brackenfold
