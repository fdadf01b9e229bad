#pragma once
// The saved-game tests' field: the bug field's data (bugs, a vegetation table, pictures for the bugs) with the
// first location's full farm document (obstacles, storages, the well object), the HUD pictures a well needs, and
// helpers that write a game or a farm to bytes and read them back through the same code the ".game" file uses.
// A script plays a new game from a seed: days of 0.032 s steps with clicks over ridges, bugs and items.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include <boost/make_shared.hpp>

#include "game/helper/helper.h"
#include "game/items/product.h"
#include "game/session/game.h"
#include "game/session/saved_games.h"
#include "game/vira/controllers.h"
#include "game/vira/flying_product.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "game/vira/vira_testing.h"
#include "oxlin/io/stream.h"
#include "platform/win32/crt.h"
#include "tests/game/bugs/bug_support.h"

namespace saves_test {

using oxlin::brackenfold::Game;
using oxlin::brackenfold::Vira;
using oxlin::math::Point2;

// The writer's bytes of one record.
template <class Save>
std::string bytes_of(Save save)
{
    std::stringbuf buffer;
    oxlin::io::OStream stream;
    stream.init(&buffer);
    save(stream);
    return buffer.str();
}

// Reads bytes into a record with a stream that throws on failure, as the saved games read; the stream must end
// exactly where the bytes end.
template <class Load>
void read_bytes(const std::string& bytes, Load load)
{
    std::stringbuf buffer(bytes);
    oxlin::io::IStream stream;
    stream.init(&buffer);
    stream.exceptions(oxlin::io::state_failed | oxlin::io::state_short);
    load(stream);
    EXPECT_EQ(stream.tell(), static_cast<std::int64_t>(bytes.size()));
}

// Where two byte strings first differ (their size when one is a prefix of the other), to keep failures short.
inline std::size_t first_difference(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return i;
    return a.size() == b.size() ? std::string::npos : n;
}

#define EXPECT_SAME_BYTES(a, b) EXPECT_EQ(saves_test::first_difference((a), (b)), std::string::npos)

inline std::string game_file_bytes(const Game& game)
{
    return bytes_of([&](oxlin::io::OStream& s) {
        s.write_header();
        oxlin::brackenfold::write_game(s, game);
    });
}

inline std::unique_ptr<Game> game_from_file_bytes(const std::string& bytes)
{
    auto game = std::make_unique<Game>();
    read_bytes(bytes, [&](oxlin::io::IStream& s) {
        s.read_header();
        oxlin::brackenfold::read_game(s, *game);
    });
    return game;
}

inline std::string farm_bytes(const Vira& farm)
{
    return bytes_of([&](oxlin::io::OStream& s) { Vira::save(s, farm); });
}

class SaveField : public bug_test::BugField {
protected:
    void SetUp() override
    {
        BugField::SetUp();
        write_location_1();
        add_hud_images();
        write_table("vegetation", "<vegetations><romashka life=\"10\"/><carrot life=\"10\"/></vegetations>");
        write_table("product", "<products/>");
        write_properties("", R"(<common gold_at_start="100" water_at_start="2"/>)");
        write_document("locations/skills.xml", R"(<exp_levels><level l="100"/><level l="200"/></exp_levels>)");
    }
    void TearDown() override
    {
        played_.reset();
        BugField::TearDown();
    }

    // A new game on the first farm, played from the seed: a bug walks, a well stands, a product falls and a quest
    // item lies on the field; then `days` farm days (the last one only up to half when `mid_day`) of 0.032 s
    // steps, clicking on a bug, on a ridge and somewhere in turn.
    Game& play(unsigned seed, int days, bool mid_day)
    {
        srand(seed);
        played_ = std::make_unique<Game>("adventure");
        Game& game = *played_;
        game.set_location("location_1");
        game.next_day();
        auto farm = game.enter_vira();
        farm->create_well("pail_1", 2, 5, 10, 40);
        game.set_helper(boost::make_shared<oxlin::brackenfold::Helper>());
        game.add_bug_item("horn", 3);
        for (int day = 0; day < days; ++day) {
            farm->add_bug("beetle", Point2<int>(300 + static_cast<int>(seed % 7) * 10, 250));
            farm->drop_bug_items({"horn"}, Point2<int>(420, 330));
            auto product = boost::make_shared<oxlin::brackenfold::Product>();
            product->set_kind("romashka");
            const int id = farm->way_map().add_object(Point2<int>(200, 420), 10);
            auto flight = boost::make_shared<oxlin::brackenfold::DropProductController>(Point2<int>(200, 300),
                                                                                        Point2<int>(200, 420));
            farm->add_flying_product(oxlin::brackenfold::FlyingProduct(id, flight, product, nullptr));
            const int steps = mid_day && day == days - 1 ? 200 : 100000;
            for (int step = 0; step < steps && !farm->is_day_over(); ++step) {
                farm->update(0.032f);
                // In turn: attack the first bug, gather or pour on the first ridge, click somewhere.
                if (step % 75 == 0 && !farm->bugs().empty()) {
                    const auto at = farm->bugs().front()->position();
                    farm->click(Point2<int>(static_cast<int>(at.x), static_cast<int>(at.y)));
                } else if (step % 75 == 25 && !farm->installed_ridges().empty()) {
                    farm->click(farm->installed_ridges().front()->position());
                } else if (step % 75 == 50) {
                    farm->click(Point2<int>(150 + rand() % 500, 150 + rand() % 300));
                }
            }
            if (!(mid_day && day == days - 1)) {
                farm->end_day();
                game.next_day();
            }
        }
        return game;
    }

    std::unique_ptr<Game> played_;
};

} // namespace saves_test
