#pragma once
// The quest manager and town tests' fixture: a new game standing in the first location, whose farm has three
// installed ridges, two barrel and two box slots, with quest files and an English text document written by the
// test, and quest elements made by hand.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include <boost/shared_ptr.hpp>

#include "game/vira/vegetation.h"
#include "game/session/game.h"
#include "game/towns/simple_town.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin_kite/quests/quest_element.h"
#include "platform/ui/message_box_testing.h"
#include "tests/game/towns/towns_support.h"

namespace towns_test {

using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

inline oxlin::kite::quests::QuestElement element(const std::string& name, Attributes attributes = {})
{
    oxlin::kite::quests::QuestElement e;
    e.name = name;
    for (const auto& [key, value] : attributes)
        e.attributes[key] = value;
    return e;
}

class QuestTown : public TownsData {
protected:
    void SetUp() override
    {
        TownsData::SetUp();
        write_properties("", R"(<common gold_at_start="100" water_at_start="5"/>)");
        write_skills("", "", "");
        write_location_1();
        set_skin_text_path("xml/en/en.xml");
        platform::testing::clear_shown_message_boxes();
        rose_.set_kind("rose");
    }
    void TearDown() override
    {
        town_.reset();
        game_.reset();
        set_skin_text_path("");
        platform::testing::clear_shown_message_boxes();
        TownsData::TearDown();
    }

    // "xml/locations/<town>_quests.xml" around the quests given.
    void write_quests(const std::string& town, const std::string& body)
    {
        write_document("locations/" + town + "_quests.xml",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<quests>" + body + "</quests>");
    }
    // The English text document, a "<root>" around the body.
    void write_texts(const std::string& root_body)
    {
        write_document("en/en.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>" + root_body + "</root>");
    }

    // A new game in the first location, whose town is made now (after the quest files were written).
    oxlin::brackenfold::Game& game()
    {
        if (!game_) {
            game_.reset(new oxlin::brackenfold::Game("adventure"));
            game_->set_location("location_1");
            game_->item_creator().add_prototype(&rose_);
        }
        return *game_;
    }
    oxlin::brackenfold::SimpleTown& town()
    {
        if (!town_)
            town_ = game().town("location_1");
        return *town_;
    }
    oxlin::brackenfold::QuestManager& manager() { return *town().quest_manager(); }
    oxlin::brackenfold::Vira& farm() { return *game().current_vira(); }

    bool check(const std::string& name, Attributes attributes = {})
    {
        return manager().check_condition(element(name, attributes));
    }
    void act(const std::string& name, Attributes attributes = {}) { manager().on_action(element(name, attributes)); }

    // A plant of the kind "rose" on every installed ridge that has none.
    void plant_everywhere()
    {
        for (const auto& ridge : farm().installed_ridges()) {
            if (ridge->vegetation())
                continue;
            auto plant = boost::dynamic_pointer_cast<oxlin::brackenfold::Vegetation>(rose_.clone());
            game().add_item(plant);
            ridge->set_vegetation(plant);
            plant->set_ridge(ridge.get());
        }
    }

    oxlin::brackenfold::Vegetation rose_;

private:
    boost::shared_ptr<oxlin::brackenfold::Game> game_;
    boost::shared_ptr<oxlin::brackenfold::SimpleTown> town_;
};

} // namespace towns_test
