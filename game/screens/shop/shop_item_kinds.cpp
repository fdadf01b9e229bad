// The kinds of shop entry, entered in the shop's catalogue before main under the keys the farms' shop lists name.
// A prototype is a clone of an entry made for the game: the entry a constructor leaves is never listed itself.
#include "game/screens/shop/product_storage_shop_item.h"
#include "game/screens/shop/ridges_shop_item.h"
#include "game/screens/shop/water_storage_shop_item.h"
#include "game/screens/shop/well_shop_item.h"
#include "game/shop/shop_catalogue.h"

namespace oxlin::brackenfold {

namespace {

template <class Item>
ShopItemPtr prototype(Game* game)
{
    const Item temporary(game);
    return temporary.clone();
}

bool add_kinds()
{
    ShopCatalogue::add_kind("well", &prototype<WellShopItem>);
    ShopCatalogue::add_kind("water_storage", &prototype<WaterStorageShopItem>);
    ShopCatalogue::add_kind("product_storage", &prototype<ProductStorageShopItem>);
    ShopCatalogue::add_kind("ridges", &prototype<RidgesShopItem>);
    return true;
}

const bool g_kinds = add_kinds();

} // namespace

} // namespace oxlin::brackenfold
