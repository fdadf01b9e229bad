/*
 * Turns bonus names into effects on the current farm. apply_bonuses asks the game's registry for
 * each name, the registry clones the stored prototype, and the clone acts through the game.
 */
#include "game/vira/bonuses.h"

#include <boost/make_shared.hpp>

#include "game/items/water.h"
#include "game/items/farm_game.h"
#include "game/vira/storages.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"

namespace oxlin::brackenfold {

void AddWaterBonus::apply(FarmGame* game)
{
    if (!game)
        return;
    const auto water = boost::make_shared<Water>();
    // With no room left the bonus is spent without effect.
    if (water->is_full(game))
        return;
    game->add_item(water);
    // Runs after the unit was added, so that the storage's fill is updated with it.
    game->current_vira()->water_storage().update_fill();
}

boost::shared_ptr<Bonus> AddWaterBonus::clone() const { return boost::make_shared<AddWaterBonus>(); }

void NewProductAllBonus::apply(FarmGame* game)
{
    if (game)
        if (const boost::shared_ptr<Vira> farm = game->current_vira())
            farm->new_product_all();
}

boost::shared_ptr<Bonus> NewProductAllBonus::clone() const { return boost::make_shared<NewProductAllBonus>(); }

void PourAllBonus::apply(FarmGame* game)
{
    if (game)
        if (const boost::shared_ptr<Vira> farm = game->current_vira())
            farm->pour_all();
}

boost::shared_ptr<Bonus> PourAllBonus::clone() const { return boost::make_shared<PourAllBonus>(); }

BonusRegistry::BonusRegistry()
{
    const PourAllBonus pour_all;
    const NewProductAllBonus new_product_all;
    const AddWaterBonus add_water;
    add(&pour_all);
    add(&new_product_all);
    add(&add_water);
}

void BonusRegistry::add(const Bonus* bonus)
{
    // Stores a clone, not the pointer, which is why the constructor can pass objects that live
    // only on its stack.
    if (bonus)
        prototypes_[bonus->name()] = bonus->clone();
}

boost::shared_ptr<Bonus> BonusRegistry::create(const std::string& name) const
{
    const auto it = prototypes_.find(name);
    // An entry may be empty if a bonus's clone returned nothing; it is noted and handled like an
    // unknown name.
    if (it == prototypes_.end() || !it->second) {
        kite::note_missing_table_entry("bonuses", "prototypes", "bonus", name);
        return boost::shared_ptr<Bonus>();
    }
    return it->second->clone();
}

void apply_bonuses(FarmGame* game, const std::vector<std::string>& names)
{
    if (!game)
        return;
    // Each mention gets its own clone, so "add_water" listed twice adds two units if there is
    // room.
    for (const std::string& name : names)
        if (const boost::shared_ptr<Bonus> bonus = game->bonuses().create(name))
            bonus->apply(game);
}

} // namespace oxlin::brackenfold
