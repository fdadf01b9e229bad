#pragma once
// The farm shop on the real game application and our own data set, the fixture its tests share: a game on
// location_1 under the town's stand-in, the shop screen over it, input as window messages.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <boost/make_shared.hpp>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_reader.h"
#include "game/services/user_options.h"
#include "game/items/product.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/screens/common/message_screen.h"
#include "game/services/game_documents.h"
#include "game/screens/common/tutorial_screen.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/farm/item_stat_control.h"
#include "game/screens/shop/bouquets_screen.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/shop/buy_vegetation_control.h"
#include "game/screens/shop/buy_water_control.h"
#include "game/screens/shop/shop_control.h"
#include "game/screens/shop/shop_screen_vira.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/saved_games.h"
#include "game/session/users.h"
#include "game/screens/shop/product_storage_shop_item.h"
#include "game/vira/bouquet_data.h"
#include "game/screens/shop/bouquet_items.h"
#include "game/shop/shop_catalogue.h"
#include "game/screens/shop/ridges_shop_item.h"
#include "game/screens/shop/water_storage_shop_item.h"
#include "game/screens/shop/well_shop_item.h"
#include "game/vira/obstacle.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/app_paths_testing.h"
#include "kite_base/config/config.h"
#include "kite_base/config/config_values.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "oxlin/utils/path_utils.h"
#include "oxlin/utils/string_list.h"
#include "tests/game/readable/support/readable_check.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace fs = std::filesystem;
using oxlin::math::Point2;

#ifdef OX_BRACKENFOLD_PATH

class ShopOnOurData : public oxlin::brackenfold::testing::OurDataHarness {
protected:
    // The enabled buttons of the shop panel outside its dialog, groups and all.
    int enabled_buttons_beside_dialog()
    {
        int count = 0;
        const std::function<void(Kite::WidgetContainer&, bool)> walk = [&](Kite::WidgetContainer& c, bool open) {
            for (Kite::Widget* w : c.mWidgets) {
                oxlin::kite::Control* control = oxlin::kite::Control::from_widget(w);
                if (control != nullptr && control == panel().dialog())
                    continue;
                const bool enabled = open && (control == nullptr || control->is_enabled());
                if (enabled && dynamic_cast<oxlin::kite::BasicButton*>(control) != nullptr)
                    ++count;
                walk(*w, enabled);
            }
        };
        walk(*panel().widget(), true);
        return count;
    }
    void SetUp() override
    {
        OurDataHarness::SetUp();
        set_game_warnings_option(true);
        start_on_our_data();
    }
    void TearDown() override
    {
        shop.reset();
        system().reset();
        game = nullptr;
        session.reset();
        set_cheats(false);
        OurDataHarness::TearDown();
    }

    // The program's start-up on the harness's application, then a game of "anna" on location_1.
    void start_on_our_data()
    {
        session = start_anna_game("shop_on_our_data");
        game = session->game();
        ASSERT_NE(game, nullptr);
    }

    // The shop over the town's stand-in, pushed, grown in and taking input.
    ShopScreenVira& open_shop()
    {
        if (!test_screen)
            push_test_screen();
        shop = std::make_shared<ShopScreenVira>(session.get(), [this] { ++days_started; });
        system().push(shop);
        steps(20);
        // A tutorial hint the shop queues on its first showing is taken as read.
        for (int i = 0; i < 5 && system().top() != shop; ++i)
            if (auto hint = std::dynamic_pointer_cast<TutorialScreen>(system().top())) {
                hint->request_close();
                steps(20);
            }
        EXPECT_EQ(system().top(), shop) << stack_of(system());
        return *shop;
    }
    // The shop of the first day with a product in the first box and the right to buy water, which bring the sell
    // and buy-water balloons beside the first seedling's.
    ShopScreenVira& open_first_day_shop()
    {
        auto product = boost::make_shared<Product>();
        product->set_kind("p_romashka_1");
        game->add_item(product);
        session->user()->add_flag("can_buy_water");
        return open_shop();
    }
    Vira& farm() { return *game->current_vira(); }
    ShopControl& panel() { return *shop->shop_control(); }

    static Point2<int> centre(const oxlin::kite::Control& c)
    {
        const auto at = c.absolute_position();
        return Point2<int>(at.x + c.dimensions().width / 2, at.y + c.dimensions().height / 2);
    }
    void click_on(const oxlin::kite::Control& c)
    {
        const auto at = centre(c);
        click(at.x, at.y);
    }
    // The first window point, on a grid of 4, where the panel's entry under the mouse passes the test.
    bool find_point(const std::function<bool(ShopItem*, Point2<int>)>& wanted, Point2<int>& out)
    {
        for (int y = 2; y < 600; y += 4)
            for (int x = 2; x < 800; x += 4)
                if (ShopItem* item = panel().item_at(Point2<int>(x, y)); item && wanted(item, Point2<int>(x, y))) {
                    out = Point2<int>(x, y);
                    return true;
                }
        return false;
    }

    // A data set without the box's layout leaves its two buttons on top of each other: they are set apart, so
    // that each click reaches its own button.
    static void set_apart(MessageScreen& box)
    {
        auto& yes = box.yes_button();
        auto& no = box.no_button();
        if (yes.position() == no.position())
            no.set_position(Point2<int>(yes.position().x + yes.dimensions().width + 20, yes.position().y));
    }
    void fill_product_storage()
    {
        for (int i = 0; i < farm().product_capacity(); ++i) {
            auto product = boost::make_shared<Product>();
            product->set_kind("p_romashka_1");
            game->add_item(product);
        }
    }
    // The readable check over the window now: its failures, one a line; the frame is kept as a screenshot, and a
    // look that fails also with its boxes marked.
    std::string read(const std::string& name)
    {
        namespace readable = oxlin::brackenfold::readable;
        const readable::Look look = readable::take_look(*app.mWidgetManager, &system(), name);
        const auto failures = readable::check(look);
        std::string found;
        for (const auto& f : failures)
            found += readable::describe(name, f) + "\n";
        screenshot(name);
        if (!failures.empty())
            readable::write_marked(fs::path(OX_SCREENSHOT_DIR) / (name + "_marked.png"), look, failures);
        return found;
    }
    void set_water(int n)
    {
        farm().inventory_manager().reset_group("water");
        for (int i = 0; i < n; ++i)
            game->add_item(boost::make_shared<Water>());
    }
    void plant_every_ridge()
    {
        for (const auto& ridge : farm().installed_ridges()) {
            auto plant = boost::make_shared<Vegetation>();
            ridge->set_vegetation(plant);
            plant->set_ridge(ridge.get());
        }
    }
    static void set_cheats(bool on)
    {
        oxlin::kite::app_config().set_bool("debug/@cheats_enabled", on);
        oxlin::kite::settings::cheats_enabled.register_default();
    }
    static std::string stack_of(oxlin::kite::ScreenSystem& screens)
    {
        std::string text;
        for (const auto& s : screens.screens())
            text += std::string(typeid(*s).name()) + "; ";
        return text;
    }

    std::unique_ptr<GameSession> session;
    Game* game = nullptr;
    std::shared_ptr<ShopScreenVira> shop;
    int days_started = 0;
};

#endif

} // namespace
