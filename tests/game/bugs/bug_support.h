#pragma once
// The bug tests' field: the game data fixture with a bugs table ("beetle"; "caterpillar", which turns into "moth";
// "moth"; "husk" without life), each state a strip of four 16 x 16 frames played in 0.1 s ("hit" and "reincorn"
// not looping), pictures made by the image loader for the paths under "data/bugs/", a farm of "location_1"
// without obstacles, and the generator seeded.
#include <algorithm>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/bugs/bug.h"
#include "game/bugs/bug_testing.h"
#include "game/vira/vegetation.h"
#include "game/items/weapon.h"
#include "game/session/game.h"
#include "game/vira/game_events.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "platform/win32/crt.h"
#include "tests/game/support/game_data.h"

namespace bug_test {

using oxlin::brackenfold::Bug;
using oxlin::brackenfold::Game;
using oxlin::brackenfold::Ridge;
using oxlin::brackenfold::Vegetation;
using oxlin::brackenfold::Vira;
using oxlin::brackenfold::WayMap;
using oxlin::math::Point2;

inline std::string anims(const std::string& extra = "")
{
    std::string text = "<anims>";
    for (const char* state : {"move", "stand", "eat", "hit", "reincorn"}) {
        const bool once = std::string(state) == "hit" || std::string(state) == "reincorn";
        text += std::string("<") + state + " anim_cols=\"4\" play_time=\"0.1\" loop=\"" + (once ? "false" : "true") +
                "\"/>";
    }
    return text + extra + "</anims>";
}

inline std::string bugs_table()
{
    return "<bugs>"
           "<beetle speed=\"50\" attack=\"2\" life=\"5\" exp=\"10\" obst_radius=\"1\" click_radius=\"20\" "
           "items=\"horn; shell\">" +
           anims() +
           "</beetle>"
           "<caterpillar speed=\"50\" life=\"3\" exp=\"4\" obst_radius=\"1\" click_radius=\"20\" reincorn=\"moth\" "
           "items=\"silk\">" +
           anims() +
           "</caterpillar>"
           "<moth speed=\"50\" life=\"2\" exp=\"7\" obst_radius=\"1\" click_radius=\"20\" items=\"wing\">" +
           anims() +
           "</moth>"
           "<husk life=\"0\" obst_radius=\"1\">" +
           anims() +
           "</husk>"
           "</bugs>";
}

// The bug events the farm raises.
struct EventLog : oxlin::brackenfold::GameEventsListener {
    void on_bug_hit(Bug* bug, float damage) override { hits.emplace_back(bug, damage); }
    void on_bug_die(Bug* bug) override { deaths.push_back(bug); }
    std::vector<std::pair<Bug*, float>> hits;
    std::vector<Bug*> deaths;
};

// Bytes of a record written by a save function.
template <class Save>
std::string bytes_of(Save save)
{
    std::stringbuf buffer;
    oxlin::io::OStream stream;
    stream.init(&buffer);
    save(stream);
    return buffer.str();
}

class BugField : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        srand(7);
        write_default_items();
        write_document("locations/location_1.xml", "<vira/>");
        write_table("bugs", bugs_table());
        write_table("vegetation", "<vegetations><carrot life=\"10\"/></vegetations>");
        oxlin::kite::testing::set_image_loader([this](const std::string& path) -> std::shared_ptr<Kite::Image> {
            // Only the plain paths: the skin asks for a localised copy first.
            if (path.rfind("data/bugs/", 0) != 0)
                return nullptr;
            std::lock_guard<std::mutex> guard(loads_lock_);
            loaded_paths_.push_back(path);
            auto image = std::make_shared<Kite::MemoryImage>();
            std::vector<std::uint32_t> pixels(64 * 16, 0xFF808080u);
            image->SetBits(pixels.data(), 64, 16, true);
            // As the game's loader does: the skin keeps an image's frames by its path, so that every spot of the
            // picture shares them (without one, each spot got frames of its own).
            image->mPath = path;
            return image;
        });
        oxlin::kite::testing::record_played_sounds(true);
    }
    void TearDown() override
    {
        oxlin::brackenfold::testing::set_failing_bug_kind("");
        farm_.reset();
        game_.reset();
        oxlin::kite::testing::set_image_loader(nullptr);
        GameData::TearDown();
    }

    // The property files, then the game and the farm of "location_1" (its three ridges unless the common body sets
    // its own).
    Vira& start(const std::string& common_body = "", const std::string& lang_body = "")
    {
        write_properties(common_body, lang_body);
        game_ = std::make_unique<Game>();
        game_->set_location("location_1");
        auto weapon = boost::make_shared<oxlin::brackenfold::Weapon>();
        weapon->load_kind("simple_sword");
        game_->set_weapon(weapon);
        farm_.reset(new Vira(game_.get(), "location_1"));
        return *farm_;
    }

    // The farm's grid made anew at columns x rows nodes (25 x 15 pixels), with the installed ridges marked again.
    void small_grid(int columns, int rows)
    {
        farm_->way_map().init((columns - 1) * 25, (rows - 1) * 15, 25, 15);
        for (const auto& ridge : farm_->installed_ridges())
            farm_->way_map().occupy(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
    }

    boost::shared_ptr<Vegetation> plant(Ridge& ridge)
    {
        auto plant = boost::make_shared<Vegetation>();
        plant->set_kind("carrot");
        ridge.set_vegetation(plant);
        plant->set_ridge(&ridge);
        return plant;
    }

    // A set-up bug of the kind at the point, on the farm's list.
    boost::shared_ptr<Bug> add(const std::string& kind, float x, float y)
    {
        const auto bug = boost::make_shared<Bug>(kind, x, y, farm_.get());
        bug->init();
        farm_->bugs().push_back(bug);
        return bug;
    }

    int count_sound(const std::string& path) const
    {
        const auto& sounds = oxlin::kite::testing::played_sounds();
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), path));
    }

    std::unique_ptr<Game> game_;
    std::unique_ptr<Vira> farm_;
    std::mutex loads_lock_;
    std::vector<std::string> loaded_paths_;
};

} // namespace bug_test
