// The farm's body in the saved game, and the rebuilding of what is never saved (the grid, the static and dynamic
// obstacles, the bouquet recipes) from the location's data after a load.
//
// Counts are never used to size a container: elements are read one at a time and the first failure of the stream
// ends the list, so a count beyond the bytes left fails with the stream's own error.
#include "game/vira/vira.h"

#include <cmath>
#include <string>

#include <pugixml.hpp>

#include "game/services/game_documents.h"
#include "game/items/product.h"
#include "game/items/quest_item.h"
#include "game/vira/vegetation.h"
#include "game/services/saved_flags.h"
#include "game/vira/bouquet_data.h"
#include "game/vira/controllers.h"
#include "game/vira/farm_hud.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/well.h"
#include "oxlin/core/exception.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/stream.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "oxlin/utils/plain_names.h"

namespace oxlin::brackenfold {

namespace {

// Turns a farm into a flat, versioned run of fields and back, then marks its walking grid anew.
// Vira::save and Vira::load must go through the fields in the same order, as nothing in the stream
// names them; load branches on the version for what older layouts had or lacked. Once the body is
// read, load ties the ridges to the farm, consults the location's document and ends in
// rebuild_way_map. The version goes out first, so a changed layout needs a higher number here and
// a matching branch in load.
const std::uint32_t farm_version = 6;

// A list count read as a signed number: 0 or less reads no elements.
std::int32_t read_signed_count(io::IStream& stream)
{
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return 0;
    // A count of 0xFFFFFFFF turns into -1 here, so the callers' loops, which start at 0, end
    // before their first element.
    return static_cast<std::int32_t>(count);
}

void write_ridges(io::OStream& stream, const Vira::RidgeList& ridges)
{
    stream.write_pod(static_cast<std::uint32_t>(ridges.size()));
    for (const auto& ridge : ridges)
        ridge->save(stream);
}

// Replaces the list's content. The ridges are still default-built apart from what their own load
// reads: they know no farm until Vira::load calls bind_properties on them.
void read_ridges(io::IStream& stream, Vira::RidgeList& ridges)
{
    ridges.clear();
    const std::int32_t count = read_signed_count(stream);
    for (std::int32_t i = 0; i < count && stream.good(); ++i) {
        boost::shared_ptr<Ridge> ridge(new Ridge());
        ridge->load(stream);
        // A ridge cut short by the end of the stream is dropped, so the list holds just those read
        // in full.
        if (stream.good())
            ridges.push_back(ridge);
    }
}

// The obstacle lists that farms before version 5 saved; the obstacles come from the location's data now.
void skip_legacy_obstacles(io::IStream& stream)
{
    // Both lists are decoded into throwaway objects merely to move the stream on to the ridges
    // that follow; the elements have to be parsed to find where they end.
    const std::int32_t plain = read_signed_count(stream);
    for (std::int32_t i = 0; i < plain && stream.good(); ++i) {
        Obstacle obstacle;
        obstacle.load(stream);
    }
    const std::int32_t named = read_signed_count(stream);
    for (std::int32_t i = 0; i < named && stream.good(); ++i) {
        std::string name;
        io::read_string(stream, name);
        Obstacle obstacle;
        obstacle.load(stream);
    }
}

// Takes exactly two numbers: a missing attribute, or a list of one or three, gives false and
// leaves x and y as the caller set them.
bool read_pair(const pugi::xml_attribute& attribute, int& x, int& y)
{
    const std::vector<int> xy = read_int_list(attribute.value());
    if (!attribute || xy.size() != 2)
        return false;
    x = xy[0];
    y = xy[1];
    return true;
}

} // namespace

void Vira::save(io::OStream& stream, const Vira& vira)
{
    stream.write_pod(farm_version);
    io::write_chars(stream, vira.name_);
    stream.write_pod(vira.day_length_);
    stream.write_pod(vira.time_left_);
    stream.write_pod(vira.reserved_a_);
    stream.write_pod(vira.reserved_b_);
    stream.write_pod(static_cast<std::uint32_t>(vira.bouquets_.size()));
    for (const BouquetData& order : vira.bouquets_)
        order.save(stream);
    // The cursor is signed in memory; the cast here and the opposite one in load carry a value
    // such as -1 through unchanged.
    stream.write_pod(static_cast<std::uint32_t>(vira.recipe_cursor_));
    vira.bugs_->write_waves(stream);
    write_inventory(stream, vira.inventory_);
    write_controllers(stream, vira.controllers_);
    stream.write_pod(static_cast<std::uint32_t>(vira.flying_products_.size()));
    for (const FlyingProduct& product : vira.flying_products_)
        product.save(stream);
    vira.water_storage_.save(stream);
    vira.product_storage_.save(stream);
    stream.write_pod(static_cast<std::uint32_t>(vira.dropped_items_.size()));
    // The keys are grid registration ids. After a load they only settle the order in which items
    // register, since rebuild_way_map hands out new ones.
    for (const auto& [key, item] : vira.dropped_items_) {
        stream.write_pod(key);
        io::write_shared_ptr(stream, item);
    }
    write_flag(stream, vira.weather_chosen_);
    stream.write_pod(vira.weather_);
    io::write_string_vector(stream, vira.buyable_vegetations_);
    write_flag(stream, vira.buy_well_enabled_);
    write_flag(stream, vira.buy_water_enabled_);
    write_flag(stream, vira.manual_work_enabled_);
    // The flag tells load whether a well's data follows, so it has to be written even when there
    // is no well.
    write_flag(stream, vira.well_ != nullptr);
    if (vira.well_)
        write_well(stream, *vira.well_);
    vira.bugs_->write_bugs(stream);
    write_ridges(stream, vira.installed_ridges_);
    write_ridges(stream, vira.not_installed_ridges_);
    write_ridges(stream, vira.spare_ridges_);
}

void Vira::load(io::IStream& stream, Vira& vira)
{
    // A newer layout read as this one would scramble every field after the first difference.
    const std::uint32_t version = io::read_io_version(stream, "Vira", farm_version);
    io::read_string(stream, vira.name_);
    // Checked before the name is judged, so a stream that broke off reports its own error and not
    // a bad name.
    if (stream.failed())
        stream.throw_failure_();
    // The name becomes a document path and a key of the game's farms.
    if (!is_plain_name(vira.name_))
        throw io::Failure("The saved farm's name is not a plain name: " + vira.name_);
    io::read_amount(stream, vira.day_length_);
    io::read_amount(stream, vira.time_left_);
    stream.read_pod(vira.reserved_a_);
    stream.read_pod(vira.reserved_b_);
    // Layouts before 6 stored the grid at this place. WayMap::load keeps none of it, but its bytes
    // must be consumed or the bouquets would be read from the middle of the grid.
    if (version < 6) {
        WayMap legacy;
        legacy.load(stream);
    }

    vira.bouquets_.clear();
    const std::int32_t orders = read_signed_count(stream);
    for (std::int32_t i = 0; i < orders && stream.good(); ++i) {
        BouquetData order;
        order.load(stream);
        if (stream.good())
            vira.bouquets_.push_back(std::move(order));
    }
    vira.recipe_cursor_ = static_cast<std::int32_t>(stream.read_pod<std::uint32_t>());
    vira.bugs_->read_waves(stream);
    read_inventory(stream, vira.inventory_);
    read_controllers(stream, vira.controllers_);

    vira.flying_products_.clear();
    const std::int32_t flying = read_signed_count(stream);
    for (std::int32_t i = 0; i < flying && stream.good(); ++i) {
        FlyingProduct product;
        product.load(stream);
        if (stream.good())
            vira.flying_products_.push_back(product);
    }

    vira.water_storage_.load(stream);
    vira.product_storage_.load(stream);

    vira.dropped_items_.clear();
    const std::int32_t dropped = read_signed_count(stream);
    for (std::int32_t i = 0; i < dropped && stream.good(); ++i) {
        const std::int32_t key = stream.read_pod<std::int32_t>();
        boost::shared_ptr<QuestItem> item;
        io::read_shared_ptr(stream, item);
        // A null item is skipped, which lets rebuild_way_map use the items without a check. If a
        // key occurs twice, the later item replaces the earlier.
        if (stream.good() && item)
            vira.dropped_items_[key] = item;
    }

    vira.weather_chosen_ = read_flag(stream);
    stream.read_pod(vira.weather_);
    io::read_string_vector(stream, vira.buyable_vegetations_);
    // The three switches joined the layout one by one, and one that the save lacks keeps the value
    // the farm already has. A version 3 save, for example, sets the first two and leaves
    // manual_work_enabled_ alone.
    if (version >= 1)
        vira.buy_well_enabled_ = read_flag(stream);
    if (version >= 3)
        vira.buy_water_enabled_ = read_flag(stream);
    if (version >= 4)
        vira.manual_work_enabled_ = read_flag(stream);

    if (read_flag(stream) && stream.good()) {
        // The HUD is told while the old well still exists; the assignment below destroys it.
        if (vira.well_ && vira.hud_)
            vira.hud_->drop_well();
        vira.well_ = std::make_unique<Well>(&vira);
        read_well(stream, *vira.well_);
    }

    vira.bugs_->read_bugs(stream);
    // This limit differs from the grid's: a version 5 save still carries the old grid but no
    // obstacle lists.
    if (version < 5)
        skip_legacy_obstacles(stream);
    read_ridges(stream, vira.installed_ridges_);
    read_ridges(stream, vira.not_installed_ridges_);
    // Saves of version 0 or 1 have no spare ridges and never reach read_ridges, which would
    // otherwise do the clearing.
    vira.spare_ridges_.clear();
    if (version >= 2)
        read_ridges(stream, vira.spare_ridges_);
    // What follows builds from the location's data: a damaged body must not get that far.
    if (stream.failed())
        stream.throw_failure_();

    for (const auto& ridge : vira.installed_ridges_) {
        ridge->bind_properties(&vira);
        // The plant gets a plain pointer back to its ridge, so it relies on the shared pointer in
        // the list to keep that ridge alive.
        if (ridge->vegetation())
            ridge->vegetation()->set_ridge(ridge.get());
    }
    for (const auto& ridge : vira.not_installed_ridges_)
        ridge->bind_properties(&vira);
    for (const auto& ridge : vira.spare_ridges_)
        ridge->bind_properties(&vira);

    vira.init_bouquet_set(true);

    vira.way_map_.init(field_width, field_height, node_width, node_height);
    vira.obstacles_.clear();
    const pugi::xml_node element = location_document(vira.name_).node("vira");
    if (element) {
        // The document's day length, where given, wins over the saved one.
        if (const pugi::xml_attribute time = element.attribute("time"))
            vira.day_length_ = document_day_length(vira.name_, time);
        vira.load_obstacles(element);
    }
    // Keeps the day at least as long as the time left in it: with 60 from the document and 75
    // left, the day becomes 75.
    if (vira.day_length_ < vira.time_left_)
        vira.day_length_ = vira.time_left_;
    // Comes last because it reads the ridges, well, products and items loaded above, and starts by
    // wiping whatever the grid holds.
    vira.rebuild_way_map();
}

// Marks the grid from nothing in a fixed order: static obstacles, dynamic ones, storages,
// installed ridges, the well, then products and items. Obstacles add to node counters whatever is
// there already, while add_object refuses a centre that is not free, so the movable things must
// come after the fixed ones.
void Vira::rebuild_way_map()
{
    way_map_.init(field_width, field_height, node_width, node_height);
    const pugi::xml_node element = location_document(name_).node("vira");
    if (element) {
        for (pugi::xml_node child = element.child("obstacle"); child; child = child.next_sibling("obstacle")) {
            int x = 0;
            int y = 0;
            int w = 0;
            int h = 0;
            if (!read_pair(child.attribute("dimensions"), w, h) || w <= 0 || h <= 0)
                continue;
            if (!read_pair(child.attribute("position"), x, y))
                x = y = 0;
            // Counters stack: a node under two obstacles reads 2 and stays blocked when one is
            // released. With nodes 20 apart, x 30 and width 30 cover columns 2 (30/20 rounded up)
            // to 3 (60/20).
            way_map_.occupy(math::Point2<int>(x, y), math::Dimensions2<int>(w, h));
        }
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            const std::string kind = child.name();
            if (kind == "dynamic_obstacle") {
                const boost::shared_ptr<Obstacle> obstacle = make_obstacle(child);
                const pugi::xml_attribute name = child.attribute("name");
                if (!name)
                    continue;
                // The result is kept as whether the obstacle was on show, and the hiding comes
                // before the map entry is replaced. The new obstacle is shown again only if the
                // old one was.
                const bool shown = hide_obstacle(name.value());
                dynamic_obstacles_[name.value()] = obstacle;
                if (shown)
                    show_obstacle(name.value());
                // Moves a shown obstacle to a second name. With name "log" and removed "stump", a
                // shown log ends up shown as "stump"; a hidden one gets no "stump" entry here. The
                // "log" entry goes either way.
                if (const pugi::xml_attribute removed = child.attribute("removed")) {
                    if (shown) {
                        hide_obstacle(name.value());
                        dynamic_obstacles_[removed.value()] = obstacle;
                        show_obstacle(removed.value());
                    }
                    dynamic_obstacles_.erase(name.value());
                }
            } else if (kind == "well_object") {
                if (const pugi::xml_attribute well = child.attribute("well"))
                    well_name_ = well.value();
                if (const pugi::xml_attribute pail = child.attribute("pail"))
                    pail_name_ = pail.value();
            }
        }
    }
    water_storage_.show_obstacles();
    product_storage_.show_obstacles();
    for (const auto& ridge : installed_ridges_) {
        if (ridge && ridge->obstacle())
            way_map_.occupy(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
    }
    // Has to follow the walk over the document, which may have just set both names.
    if (well_ && !well_name_.empty()) {
        show_obstacle(pail_name_);
        show_obstacle(well_name_);
    }

    // The old grid's registrations are gone: the loaded products and items take new ids on this one, so a later
    // drop can never take a loaded item's key.
    for (FlyingProduct& product : flying_products_) {
        // Without a product the radius is 0, which registers the centre node alone.
        const boost::shared_ptr<Product> kind = product.product();
        const int radius = kind ? kind->radius(kind->name()) : 0;
        // A product still falling is registered where it lands, as when it was dropped.
        const math::Point2<int> point = product.controller()
                                            ? product.controller()->target()
                                            : math::Point2<int>(static_cast<int>(std::lround(product.position().x)),
                                                                static_cast<int>(std::lround(product.position().y)));
        // The id is -1 when the landing node is taken; the product keeps flying in the list all
        // the same.
        product.set_way_map_id(way_map_.add_object(point, radius));
    }
    std::map<std::int32_t, boost::shared_ptr<QuestItem>> items;
    // Emptying the map first keeps old keys from mixing with new ids. If two products took ids 0
    // and 1, items saved under 4 and 9 come back as 2 and 3, provided their nodes are free.
    items.swap(dropped_items_);
    std::int32_t spare_key = -1;
    for (const auto& [key, item] : items) {
        // Each registration blocks its nodes for the next. Of three items on one node, the first
        // gets an id and the others -1, so they are filed under -1 and -2.
        const int id = way_map_.add_object(item->position(), item->pickup_radius());
        // An item whose spot is taken now stays on the field under a key no registration can reach.
        dropped_items_[id >= 0 ? id : spare_key--] = item;
    }
}

} // namespace oxlin::brackenfold
