/*
 * Turns a purchase into one more box or barrel on the current farm, with the storage itself
 * keeping the count and the prices. An item finds its price through its own holder, whereas
 * on_added and is_full work on the game passed to them.
 */
#include "game/vira/storage_items.h"

#include <boost/make_shared.hpp>

#include "game/items/farm_game.h"
#include "game/vira/storages.h"
#include "game/vira/vira.h"
#include "oxlin/io/factory.h"
#include "oxlin_kite/gui/controls/animation_spot.h"

OX_FACTORY_NAME(oxlin::brackenfold::ProductStorageItem, "class oxlin::brackenfold::ProductStorageItem")
OX_FACTORY_NAME(oxlin::brackenfold::WaterStorageItem, "class oxlin::brackenfold::WaterStorageItem")

namespace oxlin::brackenfold {

namespace {

// Nothing refers to these two objects by name; they exist for what their constructors do at
// program start with the names given above.
oxlin::Factory<ProductStorageItem, 2> product_storage_item_factory(oxlin::factory_name<ProductStorageItem>());
oxlin::Factory<WaterStorageItem, 2> water_storage_item_factory(oxlin::factory_name<WaterStorageItem>());

boost::shared_ptr<kite::AnimationSpot> icon_at(const char* path)
{
    auto icon = boost::make_shared<kite::AnimationSpot>();
    kite::load_animation_spot(*icon, path);
    return icon;
}

} // namespace

void StorageItem::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    InventoryItem::save(stream);
    game_holder_.save(stream);
}

void StorageItem::load(io::IStream& stream)
{
    // The version is read only to move past it; the base record and the holder must then follow in
    // the order save wrote them.
    stream.read_pod<std::uint32_t>();
    InventoryItem::load(stream);
    game_holder_.load(stream);
}

std::int32_t ProductStorageItem::price() const
{
    // Asked anew each time, so the same item quotes the following slot once a box has been added.
    FarmGame* game = holder_game();
    return game ? game->current_vira()->product_storage().next_box_price() : 0;
}

boost::shared_ptr<kite::AnimationSpot> ProductStorageItem::create_icon()
{
    return icon_at("root/shop_items/product_storage");
}

// The copy shares this item's holder and so prices against the same game; nothing else is carried
// over.
InventoryItemPtr ProductStorageItem::clone() const { return boost::make_shared<ProductStorageItem>(game_holder()); }

void ProductStorageItem::on_added(FarmGame* game)
{
    if (game)
        game->current_vira()->product_storage().add_box();
}

bool ProductStorageItem::is_full(FarmGame* game)
{
    // Without a game the answer is "not full", just as price then gives 0.
    return game && !game->current_vira()->product_storage().can_add_box();
}

std::int32_t WaterStorageItem::price() const
{
    FarmGame* game = holder_game();
    return game ? game->current_vira()->water_storage().next_barrel_price() : 0;
}

boost::shared_ptr<kite::AnimationSpot> WaterStorageItem::create_icon()
{
    return icon_at("root/shop_items/water_storage");
}

InventoryItemPtr WaterStorageItem::clone() const { return boost::make_shared<WaterStorageItem>(game_holder()); }

void WaterStorageItem::on_added(FarmGame* game)
{
    // Room is not tested here; is_full answers that question beforehand.
    if (game)
        game->current_vira()->water_storage().add_barrel();
}

bool WaterStorageItem::is_full(FarmGame* game)
{
    return game && !game->current_vira()->water_storage().can_add_barrel();
}

} // namespace oxlin::brackenfold
