/*
 * Checks which prototypes the item creator registers from the game documents, and that the
 * factories know the item types by their saved names. The fixture writes empty properties and no
 * vegetation table, so the names that appear come from the items document each test writes and
 * from the creator's own defaults.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/vira/item_creator.h"
#include "game/vira/storage_items.h"
#include "game/items/game_holder.h"
#include "oxlin/io/factory.h"
#include "tests/game/support/game_data.h"

namespace {

using oxlin::brackenfold::GameHolder;
using oxlin::brackenfold::GameHolderPtr;
using oxlin::brackenfold::ItemCreator;
using Names = std::vector<std::string>;

Names names_of(const ItemCreator& creator)
{
    Names names;
    // The prototypes come in name order, so the expected lists below are sorted.
    for (const auto& [name, prototype] : creator.prototypes())
        names.push_back(name);
    return names;
}

class Creator : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        write_properties("", "");
    }
};

TEST_F(Creator, InitRegistersTheItemsDocumentsKinds)
{
    // Each kind's element name becomes a prototype name; the pail, being an attribute, adds none.
    write_document("locations/items.xml", R"(<weapons><sword attack="2"/><bow/></weapons>
<items><water price="2"/><wells><well_1 pail="pail_1"/></wells>
<upgrade_vira_items><scarecrow price="5"/><fence/></upgrade_vira_items></items>)");
    GameHolderPtr holder(new GameHolder);
    ItemCreator creator;
    creator.init(holder);
    // Without a vegetation table the default kind list gives "romashka".
    EXPECT_EQ(names_of(creator), (Names{"bow", "fence", "product_storage", "romashka", "scarecrow", "sword", "water",
                                        "water_storage", "well_1"}));
    // The holder passed to init must reach the clones as the same object, not as a copy.
    const auto boxes =
        boost::dynamic_pointer_cast<oxlin::brackenfold::ProductStorageItem>(creator.create("product_storage"));
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->game_holder(), holder);
}

TEST_F(Creator, AbsentElementsAddNothing)
{
    // Empty and absent elements are treated alike. Four names remain, water among them although it
    // has no entry.
    write_document("locations/items.xml", "<weapons/><other/>");
    ItemCreator creator;
    // A null holder is enough for registering.
    creator.init(GameHolderPtr());
    EXPECT_EQ(names_of(creator), (Names{"product_storage", "romashka", "water", "water_storage"}));
}

TEST(GameFactories, EveryItemKindAndTheHolderResolve)
{
    // The names carry the "class " prefix because the factories are looked up by the full string.
    for (const char* name :
         {"class oxlin::brackenfold::Product", "class oxlin::brackenfold::Weapon", "class oxlin::brackenfold::Water",
          "class oxlin::brackenfold::WellItem", "class oxlin::brackenfold::UpgradeViraItem",
          "class oxlin::brackenfold::WaterStorageItem", "class oxlin::brackenfold::ProductStorageItem",
          "class oxlin::brackenfold::QuestItem", "class oxlin::brackenfold::GameHolder",
          "class oxlin::brackenfold::Vegetation", "class oxlin::brackenfold::DropProductController",
          "class oxlin::brackenfold::DropBugItemController", "class oxlin::brackenfold::GatherProductEffectController"})
        EXPECT_NE(oxlin::AbstractFactory::find(name), nullptr) << name;
    EXPECT_EQ(oxlin::AbstractFactory::find("class oxlin::brackenfold::Nothing"), nullptr);
}

} // namespace
