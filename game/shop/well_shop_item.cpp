/*
 * Copies a well shop item by building a new one from the same game.
 */
#include "game/shop/well_shop_item.h"

#include <boost/make_shared.hpp>

namespace oxlin::brackenfold {

ShopItemPtr WellShopItem::clone() const
{
    return boost::make_shared<WellShopItem>(game_);
}

} // namespace oxlin::brackenfold
