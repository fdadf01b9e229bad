// Every table the game looks names up in records the names it does not hold, so that a run can name each
// reference of its data that leads nowhere; the names it holds are no miss.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/services/game_documents.h"
#include "game/bugs/bug.h"
#include "game/vira/bonuses.h"
#include "game/vira/farm_items.h"
#include "game/vira/item_creator.h"
#include "game/items/product.h"
#include "game/vira/vegetation.h"
#include "game/items/weapon.h"
#include "game/items/game_holder.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "tests/game/support/game_data.h"

namespace {

using oxlin::kite::MissingLookup;

// Gives each table a small set of known names, so a test can ask for one that is held and one that
// is not. The list of misses is shared by the whole process, so it is cleared on both sides of a
// test.
class MissingTableEntries : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        write_properties("", "");
        write_table("vegetation", R"(<vegetations vegetations="rose"><rose price_buy="3"/></vegetations>)");
        write_table("product", R"(<products><p_rose price="2"/></products>)");
        write_table("bugs", R"(<bugs><snail life="2" items="snail_shell"/></bugs>)");
        write_document("locations/items.xml", R"(<weapons><sword attack="2"/></weapons>
<items><wells><well_1 price="5"/></wells><upgrade_vira_items><fence price="4"/></upgrade_vira_items></items>)");
        write_document("locations/location_1.xml", R"(<vira time="30"/>)");
        // Comes after the documents are written, so that a miss recorded during the set-up does
        // not count against the test.
        oxlin::kite::clear_missing_lookups();
    }
    void TearDown() override
    {
        oxlin::kite::clear_missing_lookups();
        GameData::TearDown();
    }
};

// Looks one name up in one table; a lookup that throws on a miss (the item kinds of the items document) counts as
// having asked.
using Lookup = std::function<void(const std::string& name)>;

template <class Item>
Lookup load_kind()
{
    return [](const std::string& name) {
        // A new item for each call, so nothing from an earlier lookup carries over.
        Item item;
        try {
            item.load_kind(name);
        } catch (const std::runtime_error&) {
        }
    };
}

// One table under test: the held name must leave no record, the missing one must leave exactly the
// recorded text.
struct Case {
    const char* kind;
    Lookup lookup;
    const char* held;
    const char* missing;
    const char* recorded; // the name the miss is kept under
};

TEST_F(MissingTableEntries, EachTableRecordsTheNamesItLacksAndOnlyThose)
{
    // The lambdas in the cases hold the creator and the bonuses by reference, so both must live as
    // long as the cases do.
    oxlin::brackenfold::ItemCreator creator;
    creator.init(oxlin::brackenfold::GameHolderPtr());
    const oxlin::brackenfold::BonusRegistry bonuses;
    // Each recorded text has the kind, the quoted name and, in brackets, the table with the path
    // that was tried. For the weapon "axe" that path is weapons/axe in the items document.
    const std::vector<Case> cases = {
        {"vegetation", [](const std::string& n) { oxlin::brackenfold::Vegetation().set_kind(n); }, "rose", "tulip",
         "vegetation \"tulip\" (vegetation: root/vegetations/tulip)"},
        {"product", [](const std::string& n) { oxlin::brackenfold::Product().set_kind(n); }, "p_rose", "p_tulip",
         "product \"p_tulip\" (product: root/products/p_tulip)"},
        {"bug", [](const std::string& n) { oxlin::brackenfold::Bug(nullptr).set_kind(n); }, "snail", "wasp",
         "bug \"wasp\" (bugs: root/bugs/wasp)"},
        {"weapon", load_kind<oxlin::brackenfold::Weapon>(), "sword", "axe",
         "weapon \"axe\" (xml/locations/items.xml: weapons/axe)"},
        {"well", load_kind<oxlin::brackenfold::WellItem>(), "well_1", "well_9",
         "well \"well_9\" (xml/locations/items.xml: items/wells/well_9)"},
        {"farm upgrade", load_kind<oxlin::brackenfold::UpgradeViraItem>(), "fence", "moat",
         "farm upgrade \"moat\" (xml/locations/items.xml: items/upgrade_vira_items/moat)"},
        {"item", [&](const std::string& n) { creator.create(n); }, "sword", "shield",
         "item \"shield\" (item creator: prototypes)"},
        {"bonus", [&](const std::string& n) { bonuses.create(n); }, "add_water", "add_gold",
         "bonus \"add_gold\" (bonuses: prototypes)"},
        {"location", [](const std::string& n) { oxlin::brackenfold::location_document(n); }, "location_1", "location_9",
         "location \"location_9\" (locations: xml/locations/location_9.xml)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Cleared for each case, so the comparison below sees one table's miss and not those of
        // the cases before.
        oxlin::kite::clear_missing_lookups();
        c.lookup(c.held);
        // Checked before the missing name is asked, which ties a wrong record to the held name.
        EXPECT_EQ(oxlin::kite::missing_lookups(), std::vector<MissingLookup>{});
        // Asked twice on purpose: the list must still hold a single entry.
        c.lookup(c.missing);
        c.lookup(c.missing);
        EXPECT_EQ(oxlin::kite::missing_lookups(), (std::vector<MissingLookup>{{"table entry", c.recorded}}))
            << "a miss is kept once however often it is asked";
    }
}

TEST_F(MissingTableEntries, ItemsThatBecomePrototypesLaterAreNoMiss)
{
    // A product is registered when the first one grows, a bug's drop when a quest enables it.
    oxlin::brackenfold::ItemCreator creator;
    creator.init(oxlin::brackenfold::GameHolderPtr());
    // Nothing is created, yet no miss is kept, because the product table holds p_rose and the
    // snail's items name snail_shell. The "shield" of the test above is in no table and is
    // recorded.
    EXPECT_FALSE(creator.create("p_rose"));
    EXPECT_FALSE(creator.create("snail_shell"));
    EXPECT_EQ(oxlin::kite::missing_lookups(), std::vector<MissingLookup>{});
}

TEST_F(MissingTableEntries, ATableThatIsNotThereIsNotAsked)
{
    // With the table registered, "tulip" is a miss, as the first test shows. Once the table is
    // gone the same lookup records nothing, so a missing table does not fill the list with its
    // names.
    selecter.unregister_property_manager("vegetation");
    oxlin::brackenfold::Vegetation().set_kind("tulip");
    EXPECT_EQ(oxlin::kite::missing_lookups(), std::vector<MissingLookup>{});
}

} // namespace
