#include "tests/game/playthrough/script_targets.h"

#include <memory>

#include "game/app/brackenfold_app.h"
#include "game/screens/common/tutorial_screen.h"
#include "game/screens/shop/buy_vegetation_control.h"
#include "game/screens/shop/shop_control.h"
#include "game/screens/town/town_screen.h"
#include "game/shop/ridges_shop_item.h"
#include "game/vira/ridge.h"
#include "oxlin/kite/gui/screens/screen_system.h"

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

Chooser hint_closer()
{
    return []() -> std::optional<Move> {
        App* app = App::instance();
        const auto top = app != nullptr && app->screen_system() != nullptr ? app->screen_system()->top() : nullptr;
        const auto* hint = dynamic_cast<const TutorialScreen*>(top.get());
        if (hint == nullptr || hint->running_show_effect() != nullptr)
            return std::nullopt;
        if (const kite::Control* close = Driver::find_control([](const kite::Control& c) {
                return c.name() == "root/tutorial/close_button" && c.is_on_top_screen();
            })) {
            const auto at = close->absolute_position();
            const auto size = close->dimensions();
            return Move{"balloon closed", at.x + size.width / 2, at.y + size.height / 2, false};
        }
        const math::Point2<int> at = hint->anchor().value_or(math::Point2<int>(400, 300));
        return Move{"hint pressed", at.x, at.y, false};
    };
}

std::function<bool()> stays_on_top(const std::string& skin_path, int looks)
{
    auto seen = std::make_shared<int>(0);
    return [skin_path, looks, seen] {
        *seen = Driver::top_screen() == skin_path ? *seen + 1 : 0;
        return *seen >= looks;
    };
}

Target town_holder(const std::string& name)
{
    return [name]() -> std::optional<std::pair<int, int>> {
        const kite::Control* found = Driver::find_control([&name](const kite::Control& c) {
            const auto* holder = dynamic_cast<const TownScreen::QuestHolderControl*>(&c);
            return holder != nullptr && holder->name() == name && c.is_on_top_screen() && holder->alpha() >= 1.0f;
        });
        if (found == nullptr)
            return std::nullopt;
        const auto at = found->absolute_position();
        const auto size = found->dimensions();
        return std::make_pair(at.x + size.width / 2, at.y + size.height / 2);
    };
}

} // namespace oxlin::brackenfold::playthrough
