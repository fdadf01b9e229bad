#pragma once
// The shop's catalogue: one prototype per kind of shop entry ("well", "water_storage", "product_storage",
// "ridges"), made for one game. The shop panel asks it for a fresh, refreshed entry by key each time it rebuilds
// its list; the prototypes themselves are never handed out.
#include <map>
#include <string>
#include <vector>

#include "game/shop/shop_item.h"

namespace oxlin::brackenfold {

class Game;

namespace testing {
struct ShopCatalogueAccess;
}

class ShopCatalogue {
public:
    explicit ShopCatalogue(Game* game);

    // The keys every catalogue holds, for the data that names them.
    static std::vector<std::string> keys();

    // A fresh entry, refreshed; an empty handle for a key the catalogue does not hold.
    ShopItemPtr make(const std::string& key) const;
    bool has(const std::string& key) const { return prototypes_.count(key) != 0; }

private:
    friend struct testing::ShopCatalogueAccess;

    std::map<std::string, ShopItemPtr> prototypes_;
};

} // namespace oxlin::brackenfold
