/*
 * Turns a kind's name into a product whose values stay bound to the property document. Choosing a
 * kind clears the old state before binding, while loading a record restores the name and state
 * first; both end in load_kind. Pictures and node data are fetched on first request and kept in
 * maps of the product until reset. The updaters are given pointers into the object they fill, so
 * that object owns the holder.
 */
#include "game/items/product.h"

#include <boost/make_shared.hpp>

#include "game/services/game_documents.h"
#include "game/items/item_record.h"
#include "game/items/farm_game.h"
#include "game/items/inventory_manager.h"
#include "oxlin/io/factory.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/string_list.h"

OX_FACTORY_NAME(oxlin::brackenfold::Product, "class oxlin::brackenfold::Product")

namespace oxlin::brackenfold {

namespace {

oxlin::Factory<Product, 2> product_factory(oxlin::factory_name<Product>());

const char* const product_document = "product";

} // namespace

Product::Product() = default;
Product::~Product() = default;

void Product::save(io::OStream& stream) const
{
    // load chooses its fields by this number, so a new field goes at the end of the record
    // together with a higher number.
    stream.write_pod(std::uint32_t{1});
    InventoryItem::save(stream);
    io::write_chars(stream, name_);
    records::write_flag(stream, gathered_);
    records::write_flag(stream, has_position_);
    records::write_point(stream, position_);
    records::write_point(stream, bouquet_position_);
}

void Product::load(io::IStream& stream)
{
    const std::uint32_t version = stream.read_pod<std::uint32_t>();
    InventoryItem::load(stream);
    io::read_string(stream, name_);
    gathered_ = records::read_flag(stream);
    has_position_ = records::read_flag(stream);
    position_ = records::read_point(stream);
    // A version 0 record ends at position_, so reading on would take bytes that belong to whatever
    // follows it.
    if (version > 0)
        bouquet_position_ = records::read_point(stream);
    // load_kind builds its paths from name_, so nothing is bound after a failed read.
    if (stream.good())
        load_kind();
}

boost::shared_ptr<kite::AnimationSpot> Product::create_icon()
{
    auto icon = boost::make_shared<kite::AnimationSpot>();
    kite::load_animation_spot(*icon, "root/shop_items/" + name_);
    return icon;
}

// Goes through set_kind so that the copy gets its own holder; copying the members would share one
// whose updaters write into this product.
InventoryItemPtr Product::clone() const
{
    auto copy = boost::make_shared<Product>();
    copy->set_kind(name_);
    return copy;
}

// Without a game the answer is not full; without a product group it is full. At a capacity of 10,
// nine stored products leave room and ten do not.
bool Product::is_full(FarmGame* game)
{
    if (!game)
        return false;
    InventoryManager::ItemGroup* group = game->inventory_manager(this)->find_group("product");
    if (!group)
        return true;
    return group->count_all() >= game->current_product_capacity();
}

void Product::set_kind(const std::string& name)
{
    // reset empties name_, so the name is set after it and before load_kind, which reads it.
    reset();
    name_ = name;
    load_kind();
}

void Product::reset()
{
    name_.clear();
    images_.clear();
    node_data_.clear();
    price_ = 0;
    exp_ = 1;
    bonuses_.clear();
    shooting_ = false;
    gathered_ = false;
    has_position_ = false;
}

void Product::set_bonuses(const std::string& text) { split_list(text, bonuses_); }

void Product::load_kind()
{
    // The old holder goes first, so its updaters never write into a product that moved on to another kind.
    holder_.reset();
    table_has_entry(product_document, "root/products/" + name_, "product", name_);
    holder_ = boost::make_shared<kite::KitePropertyHolder>("root/products/" + name_, product_document);
    holder_->get_int("price", 1, properties::make_value_updater(&price_));
    holder_->get_int("exp", 1, properties::make_value_updater(&exp_));
    holder_->get_string(
        "bonuses", "",
        properties::make_property_value_updater<std::string>([this](const std::string& text) { set_bonuses(text); }));
    holder_->get_bool("shooting", false, properties::make_value_updater(&shooting_));
    holder_->get_float("orientation_to_zero", 0.0f, properties::make_value_updater(&orientation_to_zero_));
    holder_->get_float("orientation_min", 0.0f, properties::make_value_updater(&orientation_min_));
    holder_->get_float("orientation_max", 0.0f, properties::make_value_updater(&orientation_max_));
}

std::shared_ptr<Kite::Image> Product::image(const std::string& name)
{
    const auto it = images_.find(name);
    if (it != images_.end())
        return it->second;
    node_data(name);
    std::shared_ptr<Kite::Image> picture = kite::get_skin().image("root/products/" + name);
    images_[name] = picture;
    return picture;
}

// The path holds both the kind and the name, unlike the picture's: kind "rose" with name "rose_1"
// reads "root/products/rose/rose_1" here and "root/products/rose_1" in image. The map owns the
// data, so the returned pointer is valid only while its entry stays there.
Product::NodeData* Product::node_data(const std::string& name)
{
    const auto it = node_data_.find(name);
    if (it != node_data_.end())
        return it->second.get();
    auto data = boost::make_shared<NodeData>();
    data->holder =
        boost::make_shared<kite::KitePropertyHolder>("root/products/" + name_ + "/" + name, product_document);
    data->offset =
        data->holder->get_position("offset", math::Point2<int>(0, 0), properties::make_value_updater(&data->offset));
    data->holder->get_int("radius", 25, properties::make_value_updater(&data->radius));
    node_data_[name] = data;
    return data.get();
}

} // namespace oxlin::brackenfold
