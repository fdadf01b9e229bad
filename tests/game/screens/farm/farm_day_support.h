#pragma once
// The farm-day tests' fixture, over the farm HUD's: the game's own application (focus-lost flag, cursor manager,
// music player) headless at 800 x 600, a session of user "anna" on location_1 with three ridges, the manual
// clock, the fonts and texts of the hint layer, and helpers that plant, make events and push screens.
#include <cstring>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "game/app/brackenfold_app.h"
#include "game/vira/vegetation.h"
#include "game/screens/farm/farm_screen_hud.h"
#include "game/screens/farm/field_control.h"
#include "game/screens/farm/hint_layer.h"
#include "game/screens/farm/hint_layer_impl.h"
#include "game/vira/ridge.h"
#include "game/vira/vira_testing.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/input.h"
#include "platform/core/clock.h"
#include "tests/game/screens/farm/hud_support.h"

namespace farm_day_test {

// Ridge positions: (75, 275), (275, 275), (475, 275).
inline const char* ridges_xml()
{
    return R"(<locations><location_1><vira><ridges><at_start ridges_count="3">
  <ridge_1 position="75; 275" dimensions="50; 50"/>
  <ridge_2 position="275; 275" dimensions="50; 50"/>
  <ridge_3 position="475; 275" dimensions="50; 50"/>
</at_start></ridges></vira></location_1></locations>)";
}

class FarmDay : public hud_test::Hud {
protected:
    FarmDay()
    {
        game_app.mWidth = 800;
        game_app.mHeight = 600;
        game_app.mFrameTime = 32;
    }

    void SetUp() override
    {
        Hud::SetUp();
        platform::set_clock(&clock);
        for (const char* font : {"root/float_points/font", "root/bonus_events_white/font", "root/button/normal/font"})
            tables().add_font(font, font_);
        for (const char* rank : {"fast_gather_best", "fast_gather_good", "fast_gather", "fast_pour_best",
                                 "fast_pour_good", "fast_pour", "econom_pour"})
            tables().set_text(std::string("root/bonus_events/@") + rank, std::wstring(rank, rank + strlen(rank)));
        tables().set_text("root/events/@no_room", L"no room");
        tables().set_text("root/events/@no_water", L"no water");
        tables().set_text("root/events/@gather_quest_item", L"%current% of %total%");
    }
    void TearDown() override
    {
        field = nullptr;
        if (farm != nullptr)
            farm->release_hud();
        // The pictures were made while the game's application was the framework's: they go before it does.
        app.images.clear();
        Hud::TearDown();
        platform::set_clock(nullptr);
    }

    // A session on the location (its document is written when it is not location_1), with the farm's screen
    // controls under the HUD's root control unless the test makes a screen itself.
    void start_farm(const std::string& lang_root_body = "", const std::string& location = "location_1",
                    bool controls = true, const std::string& player = "anna")
    {
        write_properties(ridges_xml(), lang_root_body);
        if (location != "location_1")
            write_document("locations/" + location + ".xml", R"(<vira time="30"/>)");
        session = std::make_unique<oxlin::brackenfold::GameSession>(&game_app);
        oxlin::brackenfold::testing::set_screen_system(*session, &screens);
        auto anna = session->users().create_user(player);
        session->users().save_user(anna);
        session->select_user(anna);
        session->start_game("adventure");
        game = session->game();
        ASSERT_NE(game, nullptr);
        game->set_location(location);
        farm = game->current_vira().get();
        root = std::make_unique<oxlin::kite::Control>();
        root->set_dimensions(oxlin::math::Dimensions2<int>(800, 600));
        manager.AddWidget(root->widget());
        if (controls) {
            lay_out_farm_hud(*farm, *root);
            field = farm_screen_hud(*farm)->field_control();
        }
    }
    oxlin::brackenfold::User& user() { return *session->user(); }

    // A plant without a kind on the n-th installed ridge (from 0).
    oxlin::brackenfold::Vegetation* plant_on(int n)
    {
        auto ridge = std::next(farm->installed_ridges().begin(), n);
        auto plant = boost::make_shared<oxlin::brackenfold::Vegetation>();
        (*ridge)->set_vegetation(plant);
        plant->set_ridge(ridge->get());
        return plant.get();
    }

    oxlin::brackenfold::HintLayer::Impl& hints() { return field->hint_layer().impl(); }
    // The texts of the floating spots, in order.
    std::vector<std::wstring> texts()
    {
        std::vector<std::wstring> out;
        for (const auto& text : hints().floating_texts)
            out.push_back(text.spot->text());
        return out;
    }
    // Seconds of hint-layer time in steps of the frame.
    void run(float seconds, float step = 0.05f)
    {
        for (float t = 0.0f; t + 1e-4f < seconds; t += step)
            hints().on_update(step);
    }

    platform::ManualClock clock{1'000'000'000'000ull};
    oxlin::brackenfold::App game_app;
    oxlin::kite::Input input;
    oxlin::brackenfold::FieldControl* field = nullptr;
};

} // namespace farm_day_test
