/*
 * Makes a fresh ridges entry for the same game on request.
 */
#include "game/shop/ridges_shop_item.h"

#include <boost/make_shared.hpp>

namespace oxlin::brackenfold {

ShopItemPtr RidgesShopItem::clone() const
{
    return boost::make_shared<RidgesShopItem>(game_);
}

} // namespace oxlin::brackenfold
