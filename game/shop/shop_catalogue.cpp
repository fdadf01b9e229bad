#include "game/shop/shop_catalogue.h"

#include "game/shop/product_storage_shop_item.h"
#include "game/shop/ridges_shop_item.h"
#include "game/shop/water_storage_shop_item.h"
#include "game/shop/well_shop_item.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"

namespace oxlin::brackenfold {

namespace {

template <class Item>
ShopItemPtr prototype(Game* game)
{
    const Item temporary(game);
    return temporary.clone();
}

} // namespace

ShopCatalogue::ShopCatalogue(Game* game)
{
    prototypes_["well"] = prototype<WellShopItem>(game);
    prototypes_["water_storage"] = prototype<WaterStorageShopItem>(game);
    prototypes_["product_storage"] = prototype<ProductStorageShopItem>(game);
    prototypes_["ridges"] = prototype<RidgesShopItem>(game);
}

std::vector<std::string> ShopCatalogue::keys() { return {"well", "water_storage", "product_storage", "ridges"}; }

ShopItemPtr ShopCatalogue::make(const std::string& key) const
{
    const auto found = prototypes_.find(key);
    if (found == prototypes_.end()) {
        kite::note_missing_table_entry("shop catalogue", "prototypes", "shop item", key);
        return ShopItemPtr();
    }
    ShopItemPtr item = found->second->clone();
    item->refresh();
    return item;
}

} // namespace oxlin::brackenfold
