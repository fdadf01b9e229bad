#pragma once
// The game application over the framework application's test set-up (headless window, recording drawing
// interface, manual clock, scratch folder as the program folder), with counters of the screen-mode switches and
// the cursor selections, a fresh game image cache per test and flat PNG pictures written into the folder.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "appframework/codecs/image_files.h"
#include "game/app/brackenfold_app.h"
#include "game/services/resource_manager.h"
#include "kite_base/files/application_paths.h"
#include "tests/oxlin_kite/app/app_fixture.h"

namespace game_app_test {

class GameApp : public oxlin::brackenfold::App {
public:
    void SwitchScreenMode(bool windowed, bool is_3d, bool force) override
    {
        ++screen_mode_switches;
        App::SwitchScreenMode(windowed, is_3d, force);
    }
    using App::SwitchScreenMode;
    void ApplyCursor() override
    {
        selected_cursors.push_back(CurrentCursor());
        App::ApplyCursor();
    }

    int screen_mode_switches = 0;
    std::vector<int> selected_cursors;
};

class GameAppTest : public kite_app_test::KiteAppTest {
protected:
    void SetUp() override
    {
        KiteAppTest::SetUp();
        oxlin::brackenfold::ResourceManager::set_instance(nullptr);
    }

    void TearDown() override
    {
        oxlin::brackenfold::ResourceManager::set_instance(nullptr);
        KiteAppTest::TearDown();
    }

    // A w x h picture of one colour (0xAARRGGBB) at the path, relative to the program folder.
    void write_png(const std::string& path, int w, int h, std::uint32_t colour)
    {
        const std::filesystem::path file = dir.path() / path;
        std::filesystem::create_directories(file.parent_path());
        ImageLib::Image picture;
        picture.width = w;
        picture.height = h;
        picture.pixels = new std::uint32_t[static_cast<std::size_t>(w) * static_cast<std::size_t>(h)];
        std::fill(picture.pixels, picture.pixels + static_cast<std::size_t>(w) * h, colour);
        ASSERT_TRUE(ImageLib::WritePNGImage(file.string(), picture));
    }

    // Configured and initialised, 800 x 600.
    void start(GameApp& app)
    {
        configure(app);
        app.init();
    }
};

} // namespace game_app_test
