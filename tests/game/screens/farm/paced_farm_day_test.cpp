// The first farm days on our own data, played headless by a player who looks at the field only now and then: at
// each look every bug in sight is hit until it dies and every thirsty plant is watered; between looks the farm is
// left alone. Such a player keeps most of the plants of the first location's first day, and the later days and
// locations cost them more.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/bugs/bug.h"
#include "game/vira/vegetation.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/saved_games.h"
#include "game/session/users.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
using oxlin::math::Point2;

#ifdef OX_BRACKENFOLD_PATH

class PacedFarmDay : public oxlin::brackenfold::testing::OurDataHarness {
protected:
    void SetUp() override
    {
        OurDataHarness::SetUp();
        session = start_anna_game("paced_farm_day");
        new_game();
    }
    void TearDown() override
    {
        game = nullptr;
        session.reset();
        OurDataHarness::TearDown();
    }

    // A new game of the same player, for the next case.
    void new_game()
    {
        session->saved_games()->new_game("adventure");
        game = session->game();
        ASSERT_NE(game, nullptr);
        game->attach_session(session.get());
        // The game spares the first plant that withers until its hint has been shown, which no screen shows here:
        // as if it had been.
        session->user()->add_flag("first_vegetation_dead");
    }

    // The farm of the location with a daisy on each of its first ridges, the new game's own daisy among them.
    Vira& farm_with_daisies(const std::string& location, int daisies)
    {
        game->set_location(location);
        Vira& farm = *game->current_vira();
        while (farm.planted_ridge_count() < daisies && farm.has_free_ridge()) {
            auto seedling = boost::make_shared<Vegetation>();
            seedling->set_kind("romashka");
            game->add_item(seedling);
            EXPECT_TRUE(farm.plant_on_free_ridge(seedling));
        }
        return farm;
    }

    static std::vector<boost::shared_ptr<Vegetation>> plants(Vira& farm)
    {
        std::vector<boost::shared_ptr<Vegetation>> all;
        for (const auto& ridge : farm.installed_ridges())
            if (ridge && ridge->vegetation())
                all.push_back(ridge->vegetation());
        return all;
    }

    // One day, a look every `every` seconds; the plants alive when the day's time has run out (what became of the
    // others told).
    int play_day(Vira& farm, float every)
    {
        const auto planted = plants(farm);
        const float dt = 0.032f;
        float next_look = every;
        for (float t = 0; !farm.is_day_over() && t < 600; t += dt) {
            farm.update(dt);
            if (t < next_look)
                continue;
            next_look += every;
            for (int blow = 0; blow < 40 && farm.has_bugs(); ++blow) {
                const auto bug = farm.bugs().front();
                const Point2<float> at = bug->position();
                farm.hit_bugs_at(Point2<int>(static_cast<int>(at.x), static_cast<int>(at.y)));
                farm.update_objects(0.0f); // the dead leave the list
            }
            for (const auto& ridge : farm.installed_ridges())
                if (ridge && ridge->vegetation() && ridge->vegetation()->is_hungry())
                    farm.click(ridge->position());
        }
        int kept = 0, eaten = 0, withered = 0;
        for (const auto& plant : planted)
            (!plant->is_dead() ? kept : plant->life_left() <= 0 ? eaten : withered) += 1;
        std::cerr << farm.name() << " day " << game->day() << ", a look every " << every << " s: " << kept << " of "
                  << planted.size() << " kept, " << eaten << " eaten, " << withered << " withered" << std::endl;
        return kept;
    }

    std::unique_ptr<GameSession> session;
    Game* game = nullptr;
};

TEST_F(PacedFarmDay, ALookEveryTenToFifteenSecondsKeepsMostPlantsOnTheFirstDay)
{
    for (const float every : {10.0f, 12.5f, 15.0f}) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE("a look every " + std::to_string(every) + " s, seed " + std::to_string(seed));
            new_game();
            srand(seed);
            Vira& farm = farm_with_daisies("location_1", 3);
            ASSERT_EQ(farm.planted_ridge_count(), 3);
            EXPECT_GE(play_day(farm, every), 2) << "of 3 daisies";
        }
    }
}

// The same player on the later farms, each as it comes with its own first ridges of daisies: the farther the
// farm, the more plants it costs.
TEST_F(PacedFarmDay, TheLaterFarmsCostTheSamePlayerMore)
{
    std::vector<double> share;
    for (const char* location : {"location_1", "location_2", "location_3", "location_4"}) {
        int kept = 0, planted = 0;
        for (unsigned seed = 1; seed <= 4; ++seed) {
            new_game();
            srand(seed);
            Vira& farm = farm_with_daisies(location, 3);
            planted += farm.planted_ridge_count();
            kept += play_day(farm, 12.5f);
        }
        share.push_back(static_cast<double>(kept) / planted);
    }
    for (std::size_t i = 1; i < share.size(); ++i)
        EXPECT_LE(share[i], share[0]) << "location_" << i + 1;
    EXPECT_LT(share.back(), share.front());
}

#endif

} // namespace
