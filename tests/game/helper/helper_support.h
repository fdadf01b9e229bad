#pragma once
// The helper tests' farm: the plant farm of location_1 (three ridges at (100, 300), (300, 300), (500, 300)) under
// a manual clock, with the helper's settings in the language file, a bug table holding "beetle" and the helper's
// "move" and "stand" strips (four 16 x 16 frames), pictures for every path under "data/bugs/", and the game's
// helper on the farm. A task with a fixed path stands in for the brain's choice where a test walks the helper.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/bugs/bug.h"
#include "game/helper/helper.h"
#include "game/helper/helper_target.h"
#include "game/helper/helper_testing.h"
#include "game/vira/game_events.h"
#include "game/towns/skills.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "platform/core/clock.h"
#include "tests/game/items/plant_fixture.h"

namespace helper_test {

using oxlin::brackenfold::Bug;
using oxlin::brackenfold::Helper;
using oxlin::brackenfold::HelperTarget;
using oxlin::brackenfold::WayMap;
using oxlin::math::Point2;
using oxlin::math::Vector2;
using Access = oxlin::brackenfold::testing::HelperAccess;

// A task that walks a given path and never finishes; its icon is given too.
class FixedPath : public HelperTarget {
public:
    explicit FixedPath(const WayMap::Path& nodes, float factor = 1.0f, std::shared_ptr<Kite::Image> picture = nullptr)
        : factor_(factor), icon_(std::move(picture))
    {
        path_ = nodes;
    }
    float speed_factor() override { return factor_; }
    std::shared_ptr<Kite::Image> icon() override { return icon_; }

private:
    float factor_;
    std::shared_ptr<Kite::Image> icon_;
};

struct BugLog : oxlin::brackenfold::GameEventsListener {
    void on_bug_die(Bug* bug) override { deaths.push_back(bug); }
    void on_product_harvest(oxlin::brackenfold::Vegetation* plant, oxlin::brackenfold::Product* product) override
    {
        harvests.emplace_back(plant, product);
    }
    void on_hunger_period_start(oxlin::brackenfold::Vegetation*, bool by_player) override
    {
        hunger_starts.push_back(by_player);
    }
    std::vector<Bug*> deaths;
    std::vector<std::pair<oxlin::brackenfold::Vegetation*, oxlin::brackenfold::Product*>> harvests;
    std::vector<bool> hunger_starts;
};

inline std::string strips()
{
    return R"(<anims><move anim_cols="4" play_time="0.1"/><stand anim_cols="4" play_time="0.1"/>)"
           R"(<eat anim_cols="4"/><hit anim_cols="4" loop="false"/></anims>)";
}

class HelperFarm : public plant_test::PlantFarm {
protected:
    void SetUp() override
    {
        platform::set_clock(&clock);
        PlantFarm::SetUp();
        write_table("bugs", "<bugs><beetle speed=\"50\" life=\"3\" exp=\"10\" obst_radius=\"1\" click_radius=\"20\">" +
                                strips() + "</beetle><helper folder=\"helper\">" + strips() + "</helper></bugs>");
        oxlin::kite::testing::set_image_loader([](const std::string& path) -> std::shared_ptr<Kite::Image> {
            if (path.rfind("data/bugs/", 0) != 0)
                return nullptr;
            return picture(64, 16, 0xFF808080u);
        });
        oxlin::kite::testing::record_played_sounds(true);
        game->set_helper(boost::make_shared<Helper>());
        game->events().add_listener(&log);
        // Every stopwatch ready.
        clock.advance(60000);
    }
    void TearDown() override
    {
        game->events().remove_listener(&log);
        game->set_helper(nullptr);
        PlantFarm::TearDown();
        oxlin::kite::testing::set_image_loader(nullptr);
        platform::set_clock(nullptr);
    }

    std::string language_xml() const override
    {
        return R"(<common><helper speed="100" radius="5" attack="1" attack_period="0.5" attack_range="75"
            start_skill_prob="0.1" per_level_skill_prob="0.1" icon_offset="3; -47" click_radius="25"/></common>)";
    }

    Helper& helper() { return *game->helper(); }
    WayMap& map() { return farm->way_map(); }
    // The farm's grid made anew at 21 x 21 nodes of 10 x 10 pixels, nothing on it; the helper stands at the node.
    void open_grid(int x = 0, int y = 0)
    {
        map().init(200, 200, 10, 10);
        helper().set_vira(farm.get());
        Access::set_position(helper(), static_cast<float>(x * 10), static_cast<float>(y * 10));
    }
    void block(int x, int y) { map().occupy(Point2<int>(x * 10, y * 10), oxlin::math::Dimensions2<int>(0, 0)); }
    static WayMap::Path path(std::initializer_list<std::pair<int, int>> nodes)
    {
        WayMap::Path p;
        for (const auto& [x, y] : nodes)
            p.emplace_back(x, y);
        return p;
    }
    void walk(const WayMap::Path& nodes, float factor = 1.0f)
    {
        Access::set_target(helper(), new FixedPath(nodes, factor));
    }
    // Skill levels taken through the skills, as the level-up dialog takes them.
    void take_levels(const std::string& skill, int n)
    {
        oxlin::brackenfold::SkillChoice choice;
        choice.name = skill;
        for (int i = 0; i < n; ++i)
            game->skills().level_up(choice);
    }
    boost::shared_ptr<Bug> add_bug(float x, float y)
    {
        boost::shared_ptr<Bug> bug(new Bug("beetle", x, y, farm.get()));
        bug->init();
        farm->bugs().push_back(bug);
        return bug;
    }
    // The first seed whose first draws lie in the closed ranges, in order.
    static unsigned seed_for(const std::vector<std::pair<int, int>>& ranges)
    {
        for (unsigned seed = 0; seed < (1u << 24); ++seed) {
            srand(seed);
            bool fits = true;
            for (const auto& [low, high] : ranges) {
                const int r = rand();
                if (r < low || r > high) {
                    fits = false;
                    break;
                }
            }
            if (fits)
                return seed;
        }
        ADD_FAILURE() << "no seed found";
        return 0;
    }
    int count_sound(const std::string& path) const
    {
        const auto& sounds = oxlin::kite::testing::played_sounds();
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), path));
    }

    platform::ManualClock clock;
    BugLog log;
};

} // namespace helper_test
