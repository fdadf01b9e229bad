// The farm's bouquet slots: the recipes of the location's bouquet set, and the orders filled from them.
#include <cstdio>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "game/items/product.h"
#include "game/items/farm_game.h"
#include "game/vira/bouquet_data.h"
#include "game/vira/bouquet_recipe.h"
#include "game/vira/vira.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/sound/sound_api.h"
#include "oxlin/utils/string_list.h"

namespace oxlin::brackenfold {

namespace {

// Caps the slots that recipe texts can open. Recipes may outnumber slots; the surplus is reached
// through recipe_cursor_ as orders are filled.
const int most_slots = 4;

} // namespace

void Vira::init_bouquet_set(bool loaded)
{
    // A farm read from a saved game has its slots already: binding must not add more each time it is loaded.
    binding_loaded_set_ = loaded;
    bouquet_set_ = boost::make_shared<kite::KitePropertyHolder>("root/locations/" + name_ + "/bouquet_set", true);
    bouquet_set_->get_int("bouquet_count", 0, properties::make_property_value_updater<int>([this](int count) {
                              on_bouquet_count_changed(count);
                          }));
    // Recipe texts that arrive after this point count as new ones and may open slots up to the
    // cap.
    binding_loaded_set_ = false;
}

// Rebuilds the whole recipe list, dropping the old recipes. The slots in bouquets_ are left alone,
// so their current orders outlive the recipes they came from.
void Vira::on_bouquet_count_changed(std::int32_t count)
{
    bouquet_recipes_.clear();
    if (count <= 0)
        return;
    bouquet_recipes_.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 1; i <= count; ++i) {
        auto recipe = boost::make_shared<BouquetRecipe>();
        char digits[16];
        // Recipes are numbered from 1 and padded to five digits, so the twelfth is read from
        // bouquet.00012.
        std::snprintf(digits, sizeof(digits), "%05d", static_cast<int>(i));
        recipe->holder =
            boost::make_shared<kite::KitePropertyHolder>(bouquet_set_->path() + "/bouquet." + digits, true);
        // The recipe joins the list before its text is bound, because on_recipe_changed can lead
        // to fill_bouquet_slot, which reads this list.
        bouquet_recipes_.push_back(recipe);
        // The lambda takes a plain pointer: the recipe owns the holder, and a shared pointer kept
        // on the holder's side would keep the recipe alive through itself.
        BouquetRecipe* raw = recipe.get();
        recipe->holder->get_string("bouquet", "",
                                   properties::make_property_value_updater<const std::string&>(
                                       [this, raw](const std::string& text) { on_recipe_changed(raw, text); }));
    }
}

void Vira::on_recipe_changed(BouquetRecipe* recipe, const std::string& text)
{
    // The products are refreshed even when no slot is opened, so later fills use the new text.
    split_list(text, recipe->products);
    if (text.empty() || binding_loaded_set_ || bouquets_.size() >= most_slots)
        return;
    bouquets_.emplace_back();
    fill_bouquet_slot(static_cast<int>(bouquets_.size()) - 1);
}

// Takes the recipe at the cursor, whichever slot is being filled. Past the end, the cursor returns
// to the middle, not the start: with 6 recipes it runs 0 to 5, then repeats 3, 4, 5.
void Vira::fill_bouquet_slot(int index)
{
    if (bouquet_recipes_.empty())
        return;
    // A slot that does not exist is refused before the cursor moves on.
    BouquetData& slot = bouquets_.at(static_cast<std::size_t>(index));
    const auto recipes = static_cast<std::int32_t>(bouquet_recipes_.size());
    if (recipe_cursor_ >= recipes || recipe_cursor_ < 0)
        recipe_cursor_ = recipes / 2;
    const BouquetRecipe& recipe = *bouquet_recipes_[static_cast<std::size_t>(recipe_cursor_)];
    // Advances before the size test, so a recipe without exactly three products is passed over
    // next time; on this call the slot keeps what it had.
    ++recipe_cursor_;
    if (recipe.products.size() != 3)
        return;
    BouquetData order;
    for (const std::string& name : recipe.products) {
        auto product = boost::make_shared<Product>();
        product->set_kind(name);
        order.add_item(boost::make_shared<ProductBouquetItem>(product));
    }
    // The position belongs to the slot, so it is copied into the new order before the assignment
    // below overwrites the slot.
    order.set_position(slot.position());
    order.arrange();
    slot = order;
}

// The pointer must be the address of a slot, as obtained through bouquet(); an equal copy is not
// found and is ignored.
void Vira::submit_bouquet(const BouquetData* order)
{
    const int index = bouquet_index(order);
    if (index < 0)
        return;
    kite::play_sound("data/sounds/bouquet_submited", false, true);
    const float price = static_cast<float>(bouquets_[static_cast<std::size_t>(index)].price());
    // Adding 0.5 before the cast rounds a positive sum to the nearest whole: a price of 30 with a
    // factor of 1.25 gives 37.5 and pays 38. This has to happen before the refill, which replaces
    // the priced order.
    farm_game_->change_money(static_cast<std::int32_t>(price * farm_game_->skill_factor("sell_goods") + 0.5f));
    fill_bouquet_slot(index);
}

// Restarts from the first recipe. With 2 recipes and 4 slots, the slots get recipes 0, 1, 1, 1,
// because the cursor wraps to 2 / 2 = 1.
void Vira::reset_bouquets()
{
    recipe_cursor_ = 0;
    for (std::size_t i = 0; i < bouquets_.size(); ++i) {
        BouquetData& slot = bouquets_[i];
        // Cleared explicitly because fill_bouquet_slot may leave the old order standing, and its
        // placed marks would then survive the reset.
        for (int k = 0; k < slot.item_count(); ++k)
            slot.clear_placed(k);
        fill_bouquet_slot(static_cast<int>(i));
    }
}

int Vira::bouquet_count() const { return static_cast<int>(bouquets_.size()); }

// An index out of range, negative ones included, throws instead of returning a slot.
Vira::BouquetData& Vira::bouquet(int index) { return bouquets_.at(static_cast<std::size_t>(index)); }

int Vira::bouquet_index(const BouquetData* order) const
{
    for (std::size_t i = 0; i < bouquets_.size(); ++i)
        if (&bouquets_[i] == order)
            return static_cast<int>(i);
    return -1;
}

int Vira::recipe_count() const { return static_cast<int>(bouquet_recipes_.size()); }

const BouquetRecipe& Vira::recipe(int index) const { return *bouquet_recipes_.at(static_cast<std::size_t>(index)); }

} // namespace oxlin::brackenfold
