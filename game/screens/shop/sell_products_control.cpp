#include "game/screens/shop/sell_products_control.h"

#include <boost/pointer_cast.hpp>

#include "game/items/product.h"
#include "game/session/game.h"
#include "game/vira/vira.h"

namespace oxlin::brackenfold {

SellProductsControl::SellProductsControl(Game* game, const OnSold& on_sold) : game_(game), on_sold_(on_sold) {}

SellProductsControl::~SellProductsControl() = default;

void SellProductsControl::rebuild_slots()
{
    ++rebuilds_;
    slots_.clear();
    InventoryManager::ItemGroup* products = game_->current_vira()->inventory_manager().find_group("product");
    if (!products)
        return;
    for (const auto& [name, items] : products->items())
        for (const InventoryItemPtr& item : items)
            if (auto product = boost::dynamic_pointer_cast<Product>(item))
                if (!product->is_removed())
                    slots_.push_back(product);
}

} // namespace oxlin::brackenfold
