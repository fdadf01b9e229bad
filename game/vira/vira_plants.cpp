// The farm's plants and fallen products through the day: growing, upgrading and withering plants, products the
// helper picked up leaving the field, the night's clearing, and the queries the quests and the helper ask.
#include <string>

#include "game/items/product.h"
#include "game/vira/vegetation.h"
#include "game/items/farm_game.h"
#include "game/vira/controllers.h"
#include "game/vira/farm_hud.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

void Vira::update_plants(float dt)
{
    // A copy of the list: nothing in a plant's step moves ridges, but a listener of its events might.
    const RidgeList ridges = installed_ridges_;
    for (const boost::shared_ptr<Ridge>& ridge : ridges) {
        if (!ridge)
            continue;
        const boost::shared_ptr<Vegetation> plant = ridge->vegetation();
        if (!plant)
            continue;
        std::string kind;
        if (plant->take_pending_upgrade(kind)) {
            kite::play_sound("data/sounds/vegetation_upgrade", false, true);
            // A plant is a farm item: it is kept by this farm's own inventory.
            InventoryManager* inventory =
                plant->is_vira_item() || !farm_game_ ? &inventory_ : farm_game_->inventory_manager(plant.get());
            InventoryManager::ItemGroup* group = inventory->find_group(plant->type());
            plant->set_kind(kind);
            if (group)
                group->regroup();
        }
        plant->update(dt);
        if (plant->is_dead())
            ridge->clear_vegetation();
    }
}

void Vira::release_flying_product(FlyingProduct& product)
{
    way_map_.release_object(product.way_map_id());
    if (const auto drop = product.controller())
        drop->finish();
}

void Vira::update_flying_products()
{
    for (auto it = flying_products_.begin(); it != flying_products_.end();) {
        const boost::shared_ptr<Product> product = it->product();
        if (product && product->is_gathered()) {
            release_flying_product(*it);
            it = flying_products_.erase(it);
        } else {
            ++it;
        }
    }
}

void Vira::end_day_plants()
{
    for (const boost::shared_ptr<Ridge>& ridge : installed_ridges_) {
        if (!ridge || !ridge->vegetation())
            continue;
        if (ridge->vegetation()->is_removed())
            ridge->clear_vegetation();
        else
            ridge->vegetation()->end_day();
    }
}

void Vira::end_day_flying_products()
{
    for (FlyingProduct& product : flying_products_)
        release_flying_product(product);
    flying_products_.clear();
}

void Vira::show_hunger_progress()
{
    if (!hud_)
        return;
    for (const boost::shared_ptr<Ridge>& ridge : installed_ridges_)
        if (ridge && ridge->vegetation() && ridge->vegetation()->is_hungry())
            hud_->show_hunger_progress(ridge->vegetation().get());
}

bool Vira::has_empty_ridge()
{
    for (const boost::shared_ptr<Ridge>& ridge : installed_ridges_) {
        if (!ridge)
            continue;
        if (ridge->vegetation() && ridge->vegetation()->is_removed())
            ridge->clear_vegetation();
        if (!ridge->vegetation())
            return true;
    }
    return false;
}

bool Vira::has_gatherable() const
{
    if (!flying_products_.empty())
        return true;
    for (const boost::shared_ptr<Ridge>& ridge : installed_ridges_)
        if (ridge && ridge->vegetation() && ridge->vegetation()->has_products())
            return true;
    return false;
}

bool Vira::has_hungry_vegetation() const
{
    for (const boost::shared_ptr<Ridge>& ridge : installed_ridges_)
        if (ridge && ridge->vegetation() && ridge->vegetation()->is_hungry())
            return true;
    return false;
}

} // namespace oxlin::brackenfold
