#pragma once
// The plant tests' farm: location_1 with three ridges in a row, a vegetation table (a kind with three nodes that
// upgrades, one whose nodes have their own lists, a kind whose product falls, a kind whose product carries a
// bonus) and a product table, the pictures of every kind in the skin, and a game standing on the farm. A session
// with a user is made on request, for the user's flags.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "appframework/image/memory_image.h"
#include "game/items/product.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "platform/win32/crt.h"
#include "tests/game/session/profiles_support.h"

namespace plant_test {

using oxlin::brackenfold::Game;
using oxlin::brackenfold::Product;
using oxlin::brackenfold::Ridge;
using oxlin::brackenfold::Vegetation;
using oxlin::brackenfold::Vira;
using oxlin::math::Point2;

// Ridge centres: (100, 300), (300, 300), (500, 300), and (700, 300) for sale; most plants is drawn from its centre + (-20, -40).
inline const char* common_xml()
{
    return R"(<locations><location_1><vira><ridges><at_start ridges_count="3">
  <ridge_1 position="75; 275" dimensions="50; 50"/>
  <ridge_2 position="275; 275" dimensions="50; 50"/>
  <ridge_3 position="475; 275" dimensions="50; 50"/>
</at_start><not_installed ridges_count="1"><ridge_1 position="675; 275" dimensions="50; 50"/></not_installed>
</ridges></vira></location_1></locations>)";
}

inline const char* vegetation_xml()
{
    return R"(<vegetations vegetations="romashka; rose_bush">
  <romashka image_offset="-20; -40" upgrade="3" upgrade_to_vegetation="rose_bush" life="10" hunger_min="25"
            hunger_max="70" min_product_delay="5" max_product_delay="25">
    <nodes nodes_count="3"><node_1 offset="5; 5"/><node_2 offset="25; 5"/><node_3 offset="15; 20" base_angle="10"/></nodes>
    <products available_products="1"><product_1 product="daisy"/></products>
  </romashka>
  <rose_bush image_offset="-20; -40" life="20">
    <nodes nodes_count="2">
      <node_1 offset="5; 5" available_products="2"><product_1 product="tulip" probability="1"/>
        <product_2 product="lily" probability="3"/></node_1>
      <node_2 offset="30; 5"/>
    </nodes>
    <products available_products="1"><product_1 product="daisy"/></products>
  </rose_bush>
  <apple_tree image_offset="-20; -40">
    <nodes nodes_count="1"><node_1 offset="10; 10"/></nodes>
    <products available_products="1"><product_1 product="apple"/></products>
  </apple_tree>
  <magic_bush image_offset="-20; -40">
    <nodes nodes_count="1"><node_1 offset="10; 10"/></nodes>
    <products available_products="1"><product_1 product="star"/></products>
  </magic_bush>
  <bare upgrade="-1" upgrade_to_vegetation=""/>
  <weighted><nodes nodes_count="1"><node_1 available_products="2"><product_1 product="tulip" probability="1"/>
    <product_2 product="lily" probability="3"/></node_1></nodes></weighted>
  <zero_weights><nodes nodes_count="1"><node_1 available_products="2"><product_1 product="tulip" probability="0"/>
    <product_2 product="lily" probability="0"/></node_1></nodes></zero_weights>
  <no_products><nodes nodes_count="1"><node_1 offset="1; 1"/></nodes></no_products>
</vegetations>)";
}

inline const char* product_xml()
{
    return R"(<products>
  <daisy price="2" exp="3" orientation_min="-10" orientation_max="20"/>
  <tulip/>
  <lily/>
  <apple shooting="true"/>
  <star bonuses="pour_all"/>
</products>)";
}

class PlantFarm : public profiles_test::Profiles {
protected:
    void SetUp() override
    {
        Profiles::SetUp();
        write_properties(common_xml(), language_xml());
        write_location_1();
        write_table("vegetation", vegetation_xml());
        write_table("product", product_xml());
        for (const char* kind :
             {"romashka", "rose_bush", "apple_tree", "magic_bush", "bare", "weighted", "zero_weights", "no_products"})
            add_picture(std::string("root/vegetations/") + kind, 40, 40, 0xFF00FF00u);
        for (const char* kind : {"daisy", "tulip", "lily", "apple", "star"})
            add_picture(std::string("root/products/") + kind, 10, 10, 0xFFFFFF00u);
        add_picture("root/waterpot", 16, 16, 0xFF0000FFu);
        srand(1);
        rebuild_game();
    }
    // A new game standing on a new farm of location_1, after the documents have changed.
    void rebuild_game()
    {
        farm.reset();
        game.reset();
        oxlin::brackenfold::testing::reset_game_documents();
        game = std::make_unique<Game>();
        game->set_location("location_1");
        farm = game->current_vira();
    }
    // The language file's "<root>" body; the new-game tests give the start values there.
    virtual std::string language_xml() const { return ""; }

    void TearDown() override
    {
        farm.reset();
        game.reset();
        session.reset();
        Profiles::TearDown();
    }

    static std::shared_ptr<Kite::MemoryImage> picture(int w, int h, std::uint32_t colour)
    {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour);
        auto image = std::make_shared<Kite::MemoryImage>();
        image->SetBits(pixels.data(), w, h, true);
        return image;
    }
    void add_picture(const std::string& id, int w, int h, std::uint32_t colour)
    {
        oxlin::kite::testing_tables(oxlin::kite::get_skin()).add_image(id, picture(w, h, colour));
    }

    boost::shared_ptr<Ridge> ridge(int index) const
    {
        auto it = farm->installed_ridges().begin();
        std::advance(it, index);
        return *it;
    }
    // A plant of the kind in the farm's inventory, standing on the ridge.
    boost::shared_ptr<Vegetation> plant(int ridge_index, const std::string& kind)
    {
        auto plant = boost::make_shared<Vegetation>();
        plant->set_kind(kind);
        game->add_item(plant);
        const boost::shared_ptr<Ridge> bed = ridge(ridge_index);
        bed->set_vegetation(plant);
        plant->set_ridge(bed.get());
        return plant;
    }
    // The first seed whose first draws are the values (-1 takes any value, -2 any even one).
    static unsigned seed_giving(std::vector<int> draws)
    {
        for (unsigned seed = 0; seed < (1u << 27); ++seed) {
            srand(seed);
            bool fits = true;
            for (int draw : draws) {
                const int r = rand();
                if (draw >= 0 ? r != draw : (draw == -2 && r % 2 != 0)) {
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
    void add_water(int n)
    {
        for (int i = 0; i < n; ++i)
            game->add_item(boost::make_shared<oxlin::brackenfold::Water>());
    }
    std::int32_t water_count() { return game->inventory_manager(&water_kind_)->count(&water_kind_); }
    // A session with a user, attached to the game; the user's flags decide the tutorials.
    oxlin::brackenfold::User* attach_user()
    {
        session = std::make_unique<oxlin::brackenfold::GameSession>(nullptr);
        session->select_user(session->users().create_user("tester"));
        game->attach_session(session.get());
        return session->user();
    }

    std::unique_ptr<oxlin::brackenfold::GameSession> session;
    std::unique_ptr<Game> game;
    boost::shared_ptr<Vira> farm;

private:
    oxlin::brackenfold::Water water_kind_;
};

} // namespace plant_test
