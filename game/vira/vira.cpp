/*
 * Builds a farm from its location's document and property tree, then runs its day. Construction
 * fills the grid, obstacles, storages and ridges. After that the caller repeats update, which
 * moves the clock, plants, bugs, helper, HUD and well, until the time left is zero. It then calls
 * end_day, which clears the field and refills the clock, and start_day, which prepares and saves
 * the next day. The obstacle list and the walkable grid are changed together: whatever is placed
 * occupies its rectangle, and whatever is taken off releases the same one.
 */
#include "game/vira/vira.h"

#include <algorithm>

#include <pugixml.hpp>

#include "appframework/pak/damaged_data.h"
#include "game/services/game_documents.h"
#include "game/vira/vegetation.h"
#include "game/items/farm_game.h"
#include "game/vira/farm_helper.h"
#include "game/vira/game_events.h"
#include "game/vira/controllers.h"
#include "game/vira/farm_hud.h"
#include "game/vira/bouquet_data.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/well.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/sound/sound_api.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "oxlin/io/stream.h"
#include "oxlin/utils/string_list.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

// A pair counts only when the attribute exists and its text yields exactly two integers. One or
// three numbers give (0, 0) with ok false, so a caller can tell a real "0,0" from a bad value.
math::Point2<int> read_pair(const pugi::xml_attribute& attribute, bool& ok)
{
    const std::vector<int> xy = read_int_list(attribute.value());
    ok = attribute && xy.size() == 2;
    return ok ? math::Point2<int>(xy[0], xy[1]) : math::Point2<int>(0, 0);
}

} // namespace

// Position and dimensions stand or fall together: if either is unreadable, both become zero, so no
// obstacle keeps a size without a place. A bad image offset merely falls back to (0, 0).
boost::shared_ptr<Obstacle> make_obstacle(const pugi::xml_node& element)
{
    bool has_position = false;
    bool has_dimensions = false;
    math::Point2<int> position = read_pair(element.attribute("position"), has_position);
    const math::Point2<int> size = read_pair(element.attribute("dimensions"), has_dimensions);
    math::Dimensions2<int> dimensions(size.x, size.y);
    if (!has_position || !has_dimensions) {
        position = math::Point2<int>(0, 0);
        dimensions = math::Dimensions2<int>(0, 0);
    }
    bool has_offset = false;
    const math::Point2<int> offset = read_pair(element.attribute("image_offset"), has_offset);
    boost::shared_ptr<Obstacle> obstacle(
        new Obstacle(position, dimensions, element.attribute("image").value(), offset));
    obstacle->set_draw_priority_offset(read_int(element.attribute("draw_priority_offset").value()));
    return obstacle;
}

// Marking the weather as chosen keeps the first day's weather at 0: end_day draws a new one only
// after start_day has lowered the flag.
Vira::Vira(FarmGame* game, const std::string& location)
    : farm_game_(game), bugs_(FarmBugs::make(this)), inventory_(game), water_storage_(this), product_storage_(this)
{
    init_location(location);
    inventory_.reset_group("product");
    weather_chosen_ = true;
    weather_ = 0;
}

// Leaves the members at their defaults, with no ridges, obstacles or bouquets; the farm is usable
// only once load has completed it.
Vira::Vira(FarmGame* game)
    : farm_game_(game), bugs_(FarmBugs::make(this)), inventory_(game), water_storage_(this), product_storage_(this)
{
}

Vira::~Vira()
{
    // The well goes with the farm, after the HUD that may show it; the HUD is the farm's only while a screen shows
    // the farm.
    // The game's helper is not taken off its farm here: it leaves a farm only when it stands on that farm, and
    // destroying another farm (one read from a broken save, the game's own teardown) must not move it.
    release_hud();
}

// The name, grid and lists are reset before anything is read, because the obstacles and ridges
// below mark their places on the fresh grid. A location without a "vira" element still gets its
// ridges, one barrel, one box and its bouquets, and keeps the day length it had.
void Vira::init_location(const std::string& location)
{
    way_map_.init(field_width, field_height, node_width, node_height);
    name_ = location;
    obstacles_.clear();
    installed_ridges_.clear();
    not_installed_ridges_.clear();
    water_storage_.clear();
    product_storage_.clear();
    reserved_a_ = 0;
    reserved_b_ = 0;

    const pugi::xml_node vira = location_document(location).node("vira");
    if (vira) {
        // The clock starts full, so the first day runs for the whole length given by the document.
        if (const pugi::xml_attribute time = vira.attribute("time")) {
            day_length_ = document_day_length(location, time);
            time_left_ = day_length_;
        }
        load_obstacles(vira);
        for (pugi::xml_node child = vira.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            const std::string element = child.name();
            // A dynamic obstacle is only made and stored here; it neither joins the field nor
            // occupies the grid until show_obstacle names it. A repeated name replaces the earlier
            // entry.
            if (element == "dynamic_obstacle") {
                if (const pugi::xml_attribute name = child.attribute("name"))
                    dynamic_obstacles_[name.value()] = make_obstacle(child);
            } else if (element == "water_storage") {
                read_storage_slots(child, water_storage_);
            } else if (element == "product_storage") {
                read_storage_slots(child, product_storage_);
            } else if (element == "buy_vegetation_set") {
                if (const pugi::xml_attribute names = child.attribute("vegetations"))
                    split_list(names.value(), buyable_vegetations_);
            } else if (element == "well_object") {
                if (const pugi::xml_attribute well = child.attribute("well"))
                    well_name_ = well.value();
                if (const pugi::xml_attribute pail = child.attribute("pail"))
                    pail_name_ = pail.value();
            }
        }
    }

    const std::string ridges_root = "root/locations/" + location + "/vira/ridges/";
    struct RidgeSet {
        const char* holder;
        int default_count;
        RidgeList* list;
        bool install;
    };
    // Without a "ridges_count" property a location starts with three installed ridges and none on
    // offer.
    const RidgeSet sets[] = {{"at_start", 3, &installed_ridges_, true},
                             {"not_installed", 0, &not_installed_ridges_, false}};
    for (const RidgeSet& set : sets) {
        const std::string path = ridges_root + set.holder;
        kite::KitePropertyHolder holder(path, std::string(kite::common_property_manager_id));
        const int count = holder.get_int("ridges_count", set.default_count);
        // Ridge paths are numbered from 1, so a count of 3 reads ridge_1, ridge_2 and ridge_3.
        for (int i = 1; i <= count; ++i) {
            boost::shared_ptr<Obstacle> picture(new Obstacle(math::Point2<int>(0, 0), math::Dimensions2<int>(50, 50),
                                                             std::string(), math::Point2<int>(0, 0)));
            picture->set_draw_priority_offset(-10000);
            boost::shared_ptr<Ridge> ridge(new Ridge(math::Point2<int>(0, 0), math::Dimensions2<int>(50, 50), picture,
                                                     path + "/ridge_" + std::to_string(i)));
            // The picture is created at (0, 0) and shared with the ridge, so binding has to come
            // before the grid is occupied from the picture's position and dimensions below.
            ridge->bind_properties(this);
            set.list->push_back(ridge);
            // Only installed ridges block the grid; those not installed leave their ground
            // walkable.
            if (set.install) {
                way_map_.occupy(picture->position(), picture->dimensions());
                ridge->set_installed(true);
            }
        }
    }

    bugs_->load_waves();

    water_storage_.add_barrel();
    product_storage_.add_box();
    init_bouquet_set();
}

// Visits only children named exactly "obstacle", so dynamic ones are passed over. It appends to
// the list without clearing it; the caller does that.
void Vira::load_obstacles(const pugi::xml_node& element)
{
    for (pugi::xml_node child = element.child("obstacle"); child; child = child.next_sibling("obstacle")) {
        boost::shared_ptr<Obstacle> obstacle = make_obstacle(child);
        obstacles_.push_back(obstacle);
        way_map_.occupy(obstacle->position(), obstacle->dimensions());
    }
}

// A plant marked removed still counts while it sits on its ridge, whereas has_free_ridge treats
// that ridge as free. One ridge holding such a plant therefore gives a count of 1 here and true
// there.
std::int32_t Vira::planted_ridge_count() const
{
    return static_cast<std::int32_t>(std::count_if(installed_ridges_.begin(), installed_ridges_.end(),
                                                   [](const auto& ridge) { return ridge && ridge->vegetation(); }));
}

bool Vira::has_free_ridge() const
{
    return std::any_of(installed_ridges_.begin(), installed_ridges_.end(), [](const auto& ridge) {
        return ridge && (!ridge->vegetation() || ridge->vegetation()->is_removed());
    });
}

bool Vira::menu_requested() const { return hud_ && hud_->menu_requested(); }

void Vira::clear_menu_request()
{
    if (hud_)
        hud_->clear_menu_request();
}

void Vira::show_obstacle(const std::string& name)
{
    hide_obstacle(name);
    const auto it = dynamic_obstacles_.find(name);
    if (it == dynamic_obstacles_.end() || !it->second)
        return;
    // The field list and the name map share the same object, so hiding it later drops only the
    // list's share and the name can be shown again.
    obstacles_.push_back(it->second);
    way_map_.occupy(it->second->position(), it->second->dimensions());
}

void Vira::create_well(const std::string& pail, std::int32_t delay, std::int32_t fill_time, std::int32_t water_capacity,
                       std::int32_t pail_height)
{
    // The HUD may hold a control of the old well, so it must let go before the assignment below
    // destroys that well.
    if (well_ && hud_)
        hud_->drop_well();
    well_ = std::make_unique<Well>(this, pail, delay, fill_time, water_capacity, pail_height);
}

bool Vira::hide_obstacle(const std::string& name)
{
    const auto it = dynamic_obstacles_.find(name);
    if (it == dynamic_obstacles_.end() || !it->second)
        return false;
    const Obstacle& named = *it->second;
    for (auto o = obstacles_.begin(); o != obstacles_.end(); ++o) {
        // Equal by place, size and draw priority: a static obstacle equal to the named one counts.
        if (*o && (*o)->position() == named.position() && (*o)->dimensions() == named.dimensions() &&
            (*o)->draw_priority_offset() == named.draw_priority_offset()) {
            // The rectangle is released while the obstacle is still in the list; erasing first
            // would invalidate the iterator it is read through.
            way_map_.release((*o)->position(), (*o)->dimensions());
            obstacles_.erase(o);
            return true;
        }
    }
    return false;
}

// When the day is over only update_objects stops early; events, controllers, the helper, the HUD
// and the well still advance if this is called. The objects go first, so the HUD shows the time
// already reduced by this frame.
void Vira::update(float dt)
{
    update_objects(dt);
    if (farm_game_)
        farm_game_->events().update(dt);
    update_controllers(controllers_, dt);
    FarmHelper* helper = farm_game_ != nullptr ? farm_game_->farm_helper() : nullptr;
    if (helper != nullptr)
        helper->update(dt);
    // The HUD is there while a farm-day screen shows the farm; headless the day runs without it.
    if (hud_) {
        hud_->show_time_left(time_left_);
        hud_->redraw_field();
    }
    if (well_)
        well_->advance(dt);
    // start_day only raises the flag; the sound plays in the next update and once per day start.
    if (day_start_sound_pending_) {
        kite::play_sound("data/sounds/day_start", false, true);
        day_start_sound_pending_ = false;
    }
    // Every farm asks under the first farm's key: the hint is shown once in the game.
    if (helper != nullptr && farm_game_->enqueue_hint("vira_location_1", "helper")) {
        // Adding 0.5 before the cast rounds a non-negative coordinate to the nearest pixel: 12.6
        // becomes 13.1 and then 13.
        const math::Vector2<float>& at = helper->position();
        farm_game_->anchor_hint("vira_location_1", "helper",
                                math::Point2<int>(static_cast<int>(at.x + 0.5f), static_cast<int>(at.y + 0.5f)));
    }
}

void Vira::update_objects(float dt)
{
    time_left_ -= dt;
    // The clock is set to exactly zero because is_day_over compares with 0. With 0.01 s left and a
    // step of 0.016 s the result would be -0.006, which becomes 0, and plants, flying products and
    // bugs take no step in that frame. The negated test also ends the day on a NaN.
    if (!(time_left_ > 0.0f)) {
        time_left_ = 0.0f;
        effects_.clear();
        return;
    }
    update_plants(dt);
    bugs_->update_bugs(dt);
    update_flying_products();
    bugs_->update_waves(dt);
}

void Vira::end_day()
{
    controllers_.clear();
    // From here is_day_over is false again for any day length above zero. start_day does not touch
    // the clock, so this method has to run first.
    time_left_ = day_length_;
    bugs_->end_day();
    effects_.clear();
    // The keys of the map are the ids under which the items are registered on the grid, so they
    // are given back before the map is emptied; otherwise those places would stay taken.
    for (const auto& [id, item] : dropped_items_)
        way_map_.release_object(id);
    dropped_items_.clear();
    end_day_plants();
    end_day_flying_products();
    if (well_)
        well_->fill_up();
    water_storage_.update_fill();
    product_storage_.update_fill();
    // The draw happens once per started day, so a repeated call keeps the weather. On day 4 it is
    // 0; from day 5 on it is 0, 1 or 2.
    if (!weather_chosen_) {
        weather_chosen_ = true;
        weather_ = farm_game_ && farm_game_->day() >= 5 ? rand() % 3 : 0;
        if (hud_)
            hud_->show_weather(weather_);
    }
}

void Vira::start_day()
{
    inventory_.on_new_day();
    if (farm_game_ != nullptr && farm_game_->farm_helper() != nullptr)
        farm_game_->farm_helper()->on_new_day();
    water_storage_.update_fill();
    product_storage_.update_fill();
    weather_chosen_ = false;
    day_start_sound_pending_ = true;
    // The game is saved at the day start through its session; a game without one saves nothing.
    if (farm_game_ != nullptr)
        farm_game_->save_game();
    effects_.clear();
    controllers_.clear();
}

void Vira::set_hud(std::unique_ptr<FarmHud> hud)
{
    hud_ = std::move(hud);
    show_hunger_progress();
}

void Vira::release_hud() { hud_.reset(); }

float document_day_length(const std::string& location, const pugi::xml_attribute& time)
{
    const float seconds = time.as_float();
    // Both ends of the range are accepted: 0 passes and -1 throws. The condition is written as a
    // negated range so that a NaN, which fails every comparison, is rejected too.
    if (!(seconds >= 0.0f && seconds <= io::max_file_amount))
        throw Kite::DamagedGameData(Kite::damaged_document_message(location_document_path(location),
                                                                   "the day's length \"" + std::string(time.value()) +
                                                                       "\" is not a number of seconds"));
    return seconds;
}

} // namespace oxlin::brackenfold
