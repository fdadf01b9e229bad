#pragma once
// The shop tests' fixture: a game on location_1 with a selected profile, the location's farm document with two
// barrel and two box slots and the shop's key list, the storages' pictures, and the shop panel in the root control
// of a basic screen of the framework's screen system over an 800 x 600 widget manager. Input goes through the
// input processor and the screen system's dispatch; drawing goes into a memory image.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "appframework/app/kite_app_base.h"
#include "appframework/codecs/image_files.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "game/services/resource_manager.h"
#include "game/screens/farm/item_stat_control.h"
#include "game/screens/shop/shop_control.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/game_session_testing.h"
#include "game/session/saved_games.h"
#include "game/session/users.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "tests/support/test_font.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "tests/game/session/profiles_support.h"

namespace shop_test {

using oxlin::math::Point2;

// The farm shop screen's stand-in: a basic screen with its own root control.
class ShopScreen : public oxlin::kite::BasicScreen {
public:
    ShopScreen() : BasicScreen(nullptr, std::string(), new oxlin::kite::ScreenControl(std::string(), this)) {}
};

class Shop : public profiles_test::Profiles {
protected:
    void SetUp() override
    {
        Profiles::SetUp();
        app.mWidth = 800;
        app.mHeight = 600;
        app.mFrameTime = 20;
        // A fresh image cache per test, loading through this test's application.
        oxlin::brackenfold::ResourceManager::set_instance(nullptr);
        oxlin::brackenfold::ResourceManager::instance().set_application(&app);
        write_properties(common_properties(), lang_properties());
        write_default_items();
        // The default items and the location's well.
        write_document("locations/items.xml", R"(<weapons><simple_sword attack="1.5" price="0"/></weapons>
<items><water price="3"/><wells><well_1 pail="pail_1" pail_height="50" price="200"/></wells></items>)");
        write_farm("well; water_storage; product_storage; ridges");
        // The shop panel builds the statistics panel and the weather dial.
        add_hud_images();
        oxlin::kite::testing::record_played_sounds(true);
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        tables.set_text("root/delimiter/@text", L",");
        // The buy dialog's buttons are drawn in the normal button style's font.
        tables.add_font("root/button/normal/font", std::make_shared<test_support::TestFont>());
        tables.set_text("root/shop_screen_vira/buy_item_price/@text", L"Price: %price%");
        tables.set_text("root/shop_screen_vira/price/@text", L"%price%$");
        tables.set_text("root/item_names/@box", L"Box");
        tables.set_text("root/item_names/@barrel", L"Barrel");
        before_game();
        session = std::make_unique<oxlin::brackenfold::GameSession>(nullptr);
        oxlin::brackenfold::testing::set_screen_system(*session, &system);
        user = session->users().create_user("anna");
        session->select_user(user);
        // The session's own game, as the bouquets screen finds it.
        session->saved_games()->new_game("adventure");
        game = session->game();
        game->attach_session(session.get());
        game->set_location("location_1");
    }
    void TearDown() override
    {
        shop.reset();
        screen.reset();
        system_reset();
        game = nullptr;
        session.reset();
        oxlin::brackenfold::ResourceManager::set_instance(nullptr);
        Profiles::TearDown();
    }

    // Data the game and its first farm read when they are made.
    virtual void before_game() {}
    // The common property file's body, read when the game and its first farm are made.
    virtual std::string common_properties() { return std::string(); }
    // The language property file's body.
    virtual std::string lang_properties() { return std::string(); }

    // The farm document of location_1 with the shop's key list; the second slots cost 150 (barrel) and 100 (box).
    void write_farm(const std::string& keys)
    {
        write_document("locations/location_1.xml", R"(<vira time="30">
  <dynamic_obstacle name="barrel_1" position="600 400" dimensions="40 40"/>
  <dynamic_obstacle name="barrel_2" position="650 400" dimensions="40 40"/>
  <dynamic_obstacle name="box_1" position="500 500" dimensions="40 40"/>
  <dynamic_obstacle name="box_2" position="550 500" dimensions="40 40"/>
  <dynamic_obstacle name="well_1" position="300 200" dimensions="60 30"/>
  <well_object well="well_1" pail="pail_1"/>
  <water_storage>
    <slot object="barrel_1" position="600 380" progress_height="40" capacity="10" price="100"/>
    <slot object="barrel_2" position="650 380" progress_height="40" capacity="10" price="150"/>
  </water_storage>
  <product_storage>
    <slot object="box_1" position="500 480" progress_height="30" capacity="2" price="50"/>
    <slot object="box_2" position="550 480" progress_height="30" capacity="3" price="100"/>
  </product_storage>
  <shop><buy items=")" + keys + R"("/></shop>
</vira>)");
        // Read again at the next request (the panel asks at each rebuild).
        oxlin::brackenfold::testing::reset_game_documents();
        for (const char* object : {"barrel_1", "barrel_2"})
            add_storage_images("root/water_storage/", object, "/barrel", "/water", 40, 60);
        for (const char* object : {"box_1", "box_2"})
            add_storage_images("root/product_storage/", object, "/storage", "/content", 30, 40);
    }

    oxlin::brackenfold::Vira& farm() { return *game->current_vira(); }

    // The well's and its pail's pictures, and the ridges entry's, for a shop that lists them.
    void add_well_images()
    {
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        tables.add_image("root/obstacles/ridge_00", flat_image(50, 50, 0xFF805020u));
        tables.add_image("root/obstacles/well_1", flat_image(60, 80, 0xFFFFD700u));
        for (const char* part : {"/pail", "/water", "/mask"})
            tables.add_image(std::string("root/pail_1") + part, flat_image(40, 60, 0xFF3070A0u));
    }

    // The screen with the shop panel, pushed and applied.
    oxlin::brackenfold::ShopControl& open_shop()
    {
        screen = std::make_shared<ShopScreen>();
        system.push(screen);
        system.calculate();
        screen->control().set_dimensions(oxlin::math::Dimensions2<int>(800, 600));
        shop = std::make_unique<oxlin::brackenfold::ShopControl>(&screen->control(), &farm());
        // The statistics panel, without a layout here, would lie over the entries' corner.
        shop->stat_panel()->hide();
        return *shop;
    }
    template <class Item>
    Item* item_of_kind()
    {
        for (const auto& item : shop->items())
            if (auto* kind = dynamic_cast<Item*>(item.get()))
                return kind;
        return nullptr;
    }

    void move(int x, int y) { manager.mInputProcessor->MouseMove(x, y); }
    void press(int x, int y)
    {
        move(x, y);
        manager.mInputProcessor->MouseDown(x, y, 1);
        manager.mInputProcessor->MouseUp(x, y, 1);
    }
    std::shared_ptr<Kite::MemoryImage> draw_all()
    {
        auto image = std::make_shared<Kite::MemoryImage>();
        image->Create(800, 600);
        image->Clear();
        Kite::Graphics g(image.get());
        manager.DrawWidgetsTo(&g);
        return image;
    }
    // The widget tree as <build>/screenshots/game.screens/<name>.png.
    void screenshot(const std::string& name)
    {
#ifdef OX_SCREENSHOT_DIR
        const auto image = draw_all();
        std::filesystem::create_directories(OX_SCREENSHOT_DIR);
        ImageLib::Image png;
        png.width = image->GetWidth();
        png.height = image->GetHeight();
        const std::size_t count = static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height);
        png.pixels = new std::uint32_t[count];
        std::copy(image->GetBits(), image->GetBits() + count, png.pixels);
        EXPECT_TRUE(ImageLib::WritePNGImage(std::string(OX_SCREENSHOT_DIR) + "/" + name + ".png", png)) << name;
#else
        (void)name;
#endif
    }
    static const std::vector<std::string>& sounds() { return oxlin::kite::testing::played_sounds(); }

    Kite::KiteAppBase app;
    Kite::WidgetManager& manager{*app.mWidgetManager};
    oxlin::kite::ScreenSystem system{&manager};
    std::unique_ptr<oxlin::brackenfold::GameSession> session;
    boost::shared_ptr<oxlin::brackenfold::User> user;
    oxlin::brackenfold::Game* game = nullptr;
    std::shared_ptr<ShopScreen> screen;
    std::unique_ptr<oxlin::brackenfold::ShopControl> shop;

private:
    void system_reset() { system.reset(); }
};

} // namespace shop_test
