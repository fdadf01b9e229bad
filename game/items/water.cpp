/*
 * Prices water from the items document and checks the farm's stock against its capacity. The price
 * is shared by all water objects through one cache, filled by the first call to price and emptied
 * by the test hook. Water has no state of its own here, so a clone is simply a new object.
 */
#include "game/items/water.h"

#include <cstdlib>
#include <optional>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "game/services/game_documents.h"
#include "game/items/farm_game.h"
#include "game/items/inventory_manager.h"
#include "oxlin/io/factory.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/xml/pugi_xml_node_reader.h"

OX_FACTORY_NAME(oxlin::brackenfold::Water, "class oxlin::brackenfold::Water")

namespace oxlin::brackenfold {

namespace {

oxlin::Factory<Water, 2> water_factory(oxlin::factory_name<Water>());

std::optional<std::int32_t>& water_price_cache()
{
    static std::optional<std::int32_t> cache;
    return cache;
}

} // namespace

std::int32_t Water::price() const
{
    auto& cache = water_price_cache();
    // An empty cache means not read yet, which differs from a price of 0. A missing attribute is
    // stored as 0, so the document is not asked again.
    if (!cache) {
        const pugi::xml_attribute price = items_document().node("items/water").attribute("price");
        cache = price ? static_cast<std::int32_t>(std::strtol(price.value(), nullptr, 10)) : 0;
    }
    return *cache;
}

boost::shared_ptr<kite::AnimationSpot> Water::create_icon()
{
    auto icon = boost::make_shared<kite::AnimationSpot>();
    icon->set_animation(kite::get_skin().find_image("root/shop_items/water"));
    return icon;
}

InventoryItemPtr Water::clone() const { return boost::make_shared<Water>(); }

// Without a game the answer is not full. At a capacity of 5, four units leave room and five do
// not.
bool Water::is_full(FarmGame* game)
{
    if (!game)
        return false;
    InventoryManager* manager = game->inventory_manager(this);
    return manager->count(this) >= game->current_water_capacity();
}

namespace testing {

void reset_water_price() { water_price_cache().reset(); }

} // namespace testing

} // namespace oxlin::brackenfold
