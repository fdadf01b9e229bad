// The game's own readers take the shipped documents from the paks: the experience levels, the item prototypes
// and the farm documents come out as the data set means them.
#include <gtest/gtest.h>

#include "appframework/resources/resource_host.h"
#include "appframework/sound/dsound_manager.h"
#include "appframework/resources/resource_manager.h"
#include "game/services/game_documents.h"
#include "game/services/game_documents_testing.h"
#include "game/vira/item_creator.h"
#include "game/session/exp_table.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "tests/data/support/data_set.h"

namespace {

class GameReaders : public ::testing::Test {
protected:
    void SetUp() override { oxlin::brackenfold::testing::reset_game_documents(); }
    void TearDown() override { oxlin::brackenfold::testing::reset_game_documents(); }
    data_test::DataSet data{OX_DATA_BIN_DIR, OX_DATA_LOOSE_BUILD != 0};
};

TEST_F(GameReaders, TakeTheShippedDocuments)
{
    const oxlin::brackenfold::ExpTable levels;
    EXPECT_EQ(levels.thresholds(), (std::vector<std::int32_t>{30, 110, 260, 460, 760, 1160}));

    oxlin::brackenfold::ItemCreator creator;
    creator.init(oxlin::brackenfold::GameHolderPtr());
    for (const char* item : {"simple_sword", "iron_sword", "water", "well_1", "upgrade_vira"})
        EXPECT_TRUE(creator.has(item)) << item;

    for (const char* location : {"location_1", "location_2", "location_3", "location_4"}) {
        const pugi::xml_node vira = oxlin::brackenfold::location_document(location).node("vira");
        EXPECT_GT(vira.attribute("time").as_int(0), 0) << location;
        EXPECT_TRUE(vira.child("well_object")) << location;
    }
}

} // namespace

namespace {

// The built-in host with a sound manager on the null output, so that the manifest's sounds load too.
class HostWithSound : public Kite::ResourceHost {
public:
    oxlin::resources::ResourceManager* GetResourceRegistry() override { return base_->GetResourceRegistry(); }
    bool GetPurgeImageBits() override { return base_->GetPurgeImageBits(); }
    Kite::SoundManager* GetSoundManager() override { return &sounds_; }
    Kite::MemoryImageHost* GetMemoryImageHost() override { return base_->GetMemoryImageHost(); }
    Kite::FontHost* GetFontHost() override { return base_->GetFontHost(); }

private:
    Kite::ResourceHost* base_ = Kite::GetGlobalResourceHost();
    Kite::DSoundManager sounds_{reinterpret_cast<HWND>(static_cast<UINT_PTR>(1)), false};
};

// The framework's manifest catalogue reads the shipped manifest and loads each of its groups without an error.
TEST(ManifestGroups, LoadWithoutAnError)
{
    data_test::DataSet data{OX_DATA_BIN_DIR, OX_DATA_LOOSE_BUILD != 0};
    HostWithSound host;
    Kite::ResourceManager manager(&host);
    EXPECT_TRUE(manager.ParseManifestFile("xml/resource.xml")) << manager.GetErrorMessage();
    for (const char* group : {"Common", "MainMenu"}) {
        EXPECT_GT(manager.CountGroupResources(group), 0) << group;
        EXPECT_TRUE(manager.LoadResources(group)) << group << ": " << manager.GetErrorMessage();
    }
    EXPECT_TRUE(manager.GetFont("FONT_TITLE_24"));
    EXPECT_TRUE(manager.GetImage("IMAGE_MAIN_MENU_LOGO"));
}

} // namespace
