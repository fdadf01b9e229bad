#include "tests/game/playthrough/script_targets.h"

#include "game/screens/shop/buy_vegetation_control.h"
#include "game/screens/shop/shop_control.h"
#include "game/shop/ridges_shop_item.h"
#include "game/vira/ridge.h"

namespace oxlin::brackenfold::playthrough {

std::pair<ShopControl*, RidgesShopItem*> shop_ridges(bool on_top)
{
    auto* panel = dynamic_cast<ShopControl*>(Driver::find_control([on_top](const kite::Control& c) {
        return (!on_top || c.is_on_top_screen()) && dynamic_cast<const ShopControl*>(&c) != nullptr;
    }));
    return {panel, panel != nullptr ? panel->ridges_item() : nullptr};
}

Target empty_ridge()
{
    return []() -> std::optional<std::pair<int, int>> {
        const auto [panel, ridges] = shop_ridges();
        if (ridges == nullptr || ridges->seedlings_balloon_is_popup() || !ridges->animations().empty())
            return std::nullopt;
        ShopRidgeNode* node = ridges->first_empty_node();
        if (node == nullptr)
            return std::nullopt;
        const auto at = panel->absolute_position();
        return std::make_pair(at.x + node->centre().x, at.y + node->centre().y);
    };
}

Target first_seedling()
{
    return []() -> std::optional<std::pair<int, int>> {
        const auto [panel, ridges] = shop_ridges();
        if (ridges == nullptr || !ridges->seedlings_balloon_is_popup() || ridges->seedlings_list() == nullptr)
            return std::nullopt;
        const BuyVegetationControl& list = *ridges->seedlings_list();
        if (list.columns().empty() || !list.columns().front().affordable)
            return std::nullopt;
        const BuyVegetationControl::Column& column = list.columns().front();
        const auto at = list.absolute_position();
        return std::make_pair(at.x + column.picture_x() + column.width / 2, at.y + column.y + column.height / 2);
    };
}

int planted_ridges()
{
    const auto [panel, ridges] = shop_ridges(false);
    int planted = 0;
    if (ridges != nullptr)
        for (const auto& node : ridges->nodes())
            if (node->installed() && node->ridge()->vegetation())
                ++planted;
    return planted;
}

} // namespace oxlin::brackenfold::playthrough
