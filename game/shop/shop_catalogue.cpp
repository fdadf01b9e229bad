/*
 * Keeps a shared table of makers by key and, per game, builds one prototype for each known key
 * that has a maker. make() clones and refreshes a prototype, so callers never change it.
 */
#include "game/shop/shop_catalogue.h"

#include "oxlin_kite/gui/skins/missing_lookups.h"

namespace oxlin::brackenfold {

namespace {

std::map<std::string, ShopCatalogue::Maker>& makers()
{
    // Built on first use, so kinds can register during static initialisation in any order.
    static std::map<std::string, ShopCatalogue::Maker> map;
    return map;
}

} // namespace

void ShopCatalogue::add_kind(const std::string& key, Maker maker) { makers()[key] = std::move(maker); }

bool ShopCatalogue::has_kind(const std::string& key)
{
    const auto found = makers().find(key);
    // A key registered with an empty function counts as missing, as calling it would throw.
    return found != makers().end() && found->second;
}

ShopCatalogue::ShopCatalogue(Game* game)
{
    for (const std::string& key : keys())
        if (has_kind(key))
            prototypes_[key] = makers()[key](game);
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
