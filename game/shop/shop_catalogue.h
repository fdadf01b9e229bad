#pragma once
// The shop's catalogue: one prototype per kind of shop entry ("well", "water_storage", "product_storage",
// "ridges"), made for one game. The shop panel asks it for a fresh, refreshed entry by key each time it rebuilds
// its list; the prototypes themselves are never handed out.
//
// The kinds are controls of the shop's screens, which register a maker per key before main; the catalogue knows
// them only as ShopItem, so that the shop stands on no screen.
#include <functional>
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
    // The prototype of one kind for a game.
    using Maker = std::function<ShopItemPtr(Game* game)>;
    // Stores or replaces the maker of the key's kind.
    static void add_kind(const std::string& key, Maker maker);
    static bool has_kind(const std::string& key);

    // A prototype of every kind of keys() that has a maker, made in the order keys() gives.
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
