#pragma once
// The farm HUD tests' fixture: the game data folder with location_1, a new game standing on that farm, the HUD's
// skin pictures, an application with its widget manager (so hand cursors reach a real cursor), a root control,
// and drawing into a memory image.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "appframework/app/kite_app_base.h"
#include "appframework/codecs/image_files.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "game/services/resource_manager.h"
#include "game/vira/item_creator.h"
#include "game/items/water.h"
#include "game/session/game.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "game/session/game_session.h"
#include "game/session/game_session_testing.h"
#include "game/session/users.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "tests/game/session/profiles_support.h"
#include "tests/support/test_font.h"

namespace hud_test {

// An application whose pictures come from the test's table instead of files.
class HudApp : public Kite::KiteAppBase {
public:
    std::shared_ptr<Kite::Image> GetImage(const std::string& path, bool* loaded) override
    {
        const auto it = images.find(path);
        if (loaded != nullptr)
            *loaded = it != images.end();
        return it != images.end() ? it->second : nullptr;
    }
    std::map<std::string, std::shared_ptr<Kite::Image>> images;
};

class Hud : public profiles_test::Profiles {
protected:
    Hud() : manager(*app.mWidgetManager) { app.mFrameTime = 32; }

    void SetUp() override
    {
        Profiles::SetUp();
        oxlin::brackenfold::ResourceManager::set_instance(nullptr);
        oxlin::brackenfold::ResourceManager::instance().set_application(&app);
        write_location_1();
        add_hud_images();
        tables().set_text("root/delimiter/@text", L",");
        for (const char* font : {"root/time/font", "root/font/default", "root/button/shop/font", "root/level/font"})
            tables().add_font(font, font_);
        oxlin::kite::testing::record_played_sounds(true);
    }
    void TearDown() override
    {
        root.reset();
        own_game.reset();
        session.reset();
        screens.reset();
        oxlin::brackenfold::ResourceManager::set_instance(nullptr);
        Profiles::TearDown();
    }

    // The language property file's body (under "<root>") and a new game on location_1; call once per test.
    void start(const std::string& lang_root_body = "")
    {
        write_properties("", lang_root_body);
        own_game = std::make_unique<oxlin::brackenfold::Game>("adventure");
        game = own_game.get();
        stand_on_the_farm();
    }
    // The same with the game of a session whose user "anna" started it.
    void start_session(const std::string& lang_root_body = "")
    {
        write_properties("", lang_root_body);
        session = start_anna_session(screens);
        game = session->game();
        ASSERT_NE(game, nullptr);
        stand_on_the_farm();
    }
    void stand_on_the_farm()
    {
        game->set_location("location_1");
        farm = game->current_vira().get();
        root = std::make_unique<oxlin::kite::Control>();
        root->set_dimensions(oxlin::math::Dimensions2<int>(800, 600));
        manager.AddWidget(root->widget());
    }

    static oxlin::kite::testing::SkinTables& tables() { return oxlin::kite::testing_tables(oxlin::kite::get_skin()); }
    void add_common_image(const std::string& path, const std::shared_ptr<Kite::Image>& image)
    {
        // The game's image cache and the skin's paths both find it.
        app.images[path] = image;
        tables().path_images[path] = image;
    }

    // Water items in the farm's stock.
    int water_in_stock()
    {
        const oxlin::brackenfold::Water water;
        return game->inventory_manager(&water)->count(&water);
    }
    void empty_water()
    {
        const oxlin::brackenfold::Water water;
        game->remove_items(&water, water_in_stock());
        game->purge_removed_items();
    }
    void add_water(int n)
    {
        for (int i = 0; i < n; ++i)
            game->add_item(game->item_creator().create("water"));
    }

    // The control drawn at its position on a cleared picture of w x h.
    static std::shared_ptr<Kite::MemoryImage> draw(oxlin::kite::Control& control, int w, int h)
    {
        auto picture = std::make_shared<Kite::MemoryImage>();
        picture->Create(w, h);
        picture->GetBits();
        Kite::Graphics g(picture.get());
        control.draw_at(g, control.position().x, control.position().y);
        return picture;
    }
    static std::uint32_t pixel(Kite::MemoryImage& image, int x, int y)
    {
        return image.GetBits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.GetWidth()) + x];
    }
    // Every channel within 3 of the expected one: blending rounds by a step or two.
    static bool near(std::uint32_t actual, std::uint32_t expected)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((actual >> shift) & 0xFF);
            const int e = static_cast<int>((expected >> shift) & 0xFF);
            if (a - e > 3 || e - a > 3)
                return false;
        }
        return true;
    }
    // Written as a screenshot into the build folder ("screenshots/game.screens/<name>.png").
    static void screenshot(Kite::MemoryImage& image, const std::string& name)
    {
        const std::filesystem::path folder = std::filesystem::path(OX_SCREENSHOT_DIR);
        std::filesystem::create_directories(folder);
        ImageLib::Image out;
        out.width = image.GetWidth();
        out.height = image.GetHeight();
        out.pixels = new std::uint32_t[static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height)];
        std::copy(image.GetBits(), image.GetBits() + static_cast<std::size_t>(out.width) * out.height, out.pixels);
        EXPECT_TRUE(ImageLib::WritePNGImage((folder / (name + ".png")).string(), out));
    }

    HudApp app;
    Kite::WidgetManager& manager;
    std::shared_ptr<test_support::TestFont> font_ = std::make_shared<test_support::TestFont>();
    oxlin::kite::ScreenSystem screens{&manager};
    std::unique_ptr<oxlin::brackenfold::GameSession> session;
    std::unique_ptr<oxlin::brackenfold::Game> own_game;
    oxlin::brackenfold::Game* game = nullptr;
    oxlin::brackenfold::Vira* farm = nullptr;
    std::unique_ptr<oxlin::kite::Control> root;
};

} // namespace hud_test
