#pragma once
// Test hooks of the shop: a prototype of the test's own under a key of a game's catalogue, so the shop panel's
// handling of entries (availability, overlapping hit areas, prices) can be shown with entries made for the test.
#include <string>

#include "game/shop/shop_catalogue.h"

namespace oxlin::brackenfold::testing {

struct ShopCatalogueAccess {
    static void set_prototype(ShopCatalogue& catalogue, const std::string& key, const ShopItemPtr& item)
    {
        catalogue.prototypes_[key] = item;
    }
};

inline void set_prototype(ShopCatalogue& catalogue, const std::string& key, const ShopItemPtr& item)
{
    ShopCatalogueAccess::set_prototype(catalogue, key, item);
}

} // namespace oxlin::brackenfold::testing
