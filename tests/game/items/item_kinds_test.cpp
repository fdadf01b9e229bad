/*
 * Covers the concrete item kinds: water, storage upgrades, weapons, wells, farm upgrades and quest
 * items. Each test takes items from the items document or the game's item creator, adds them to a
 * game where that matters and checks the effect on the farm. It then compares the saved record
 * byte for byte with one put together by hand. The fixture writes the documents before a game is
 * made, because the game takes its locations, kinds and prices from them.
 */
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/pointer_cast.hpp>
#include <gtest/gtest.h>

#include "appframework/image/graphics.h"
#include "game/services/game_documents_testing.h"
#include "game/vira/farm_items.h"
#include "game/items/quest_item.h"
#include "game/vira/storage_items.h"
#include "game/items/water.h"
#include "game/items/weapon.h"
#include "game/vira/well.h"
#include "game/session/game.h"
#include "game/vira/storages.h"
#include "game/vira/vira.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/items/item_bytes.h"
#include "tests/game/support/game_data.h"

namespace {

using namespace item_bytes;
using oxlin::brackenfold::Game;
using oxlin::brackenfold::InventoryItemPtr;
using oxlin::brackenfold::ProductStorageItem;
using oxlin::brackenfold::QuestItem;
using oxlin::brackenfold::UpgradeViraItem;
using oxlin::brackenfold::Water;
using oxlin::brackenfold::WaterStorageItem;
using oxlin::brackenfold::Weapon;
using oxlin::brackenfold::WellItem;

// Some entries leave attributes out on purpose to reach the defaults: the stick has neither
// attack, price nor cursor, and dry_well has just a price.
const char* const items_xml = R"(<weapons>
  <simple_sword attack="1.5" price="0"/>
  <axe attack="3" price="40" cursor="axe_cursor"/>
  <stick/>
</weapons>
<items>
  <water price="3"/>
  <wells>
    <well_1 price="100" delay="5" fill_time="7" water_capacity="8" pail="pail_1" pail_height="30"/>
    <dry_well price="50"/>
  </wells>
  <upgrade_vira_items><scarecrow price="25"/></upgrade_vira_items>
</items>)";

// The message of what the call throws, empty when it throws nothing.
template <class F>
std::string thrown(F&& call)
{
    // Catches runtime_error and what derives from it; another exception type escapes and fails the
    // test.
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

class ItemKinds : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        write_properties("", R"(<common gold_at_start="100" water_at_start="5"/>)");
        write_location_1();
        // The wells' and pail's places on the first farm.
        const std::string path = (dir.path() / "xml/locations/location_1.xml").string();
        // The location file has to exist already, since it is read back here, extended and written
        // again.
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::string doc = text.str();
        // Replacing zero characters inserts the obstacles before the element. If the element were
        // not in the text, replace would throw rather than put them in a wrong place.
        doc.replace(doc.find("<water_storage>"), 0,
                    R"(<dynamic_obstacle name="well_1" position="300 300" dimensions="40 40"/>
  <dynamic_obstacle name="pail_1" position="350 300" dimensions="20 20"/>
  <dynamic_obstacle name="dry_well" position="400 300" dimensions="40 40"/>
  )");
        write_document("locations/location_1.xml", doc);
        write_document("locations/items.xml", items_xml);
    }

    // A new game standing on its first farm.
    std::unique_ptr<Game> new_game()
    {
        auto game = std::make_unique<Game>("adventure");
        game->set_location("location_1");
        return game;
    }

    // The farm knows all declared obstacles by name, but its obstacle list holds those standing on
    // it now. An undeclared name throws from at() instead of giving false.
    static bool shown(Game& game, const std::string& obstacle)
    {
        auto farm = game.current_vira();
        const auto& obstacles = farm->obstacles();
        return std::find(obstacles.begin(), obstacles.end(), farm->dynamic_obstacles().at(obstacle)) != obstacles.end();
    }
};

TEST_F(ItemKinds, WaterCostsNothingWithoutItsEntry)
{
    write_document("locations/items.xml", "<weapons/>");
    EXPECT_EQ(Water().price(), 0);
}

TEST_F(ItemKinds, StorageUpgradesCostTheNextSlotUntilAllAreInstalled)
{
    auto game = new_game();
    // The item has no fixed price: it asks the farm which slot comes next, so the same object
    // changes its price as slots are installed.
    const InventoryItemPtr barrels = game->item_creator().create("water_storage");
    ASSERT_TRUE(barrels);
    EXPECT_STREQ(barrels->type(), "water_storage_inventory");
    EXPECT_TRUE(barrels->is_storage_item());
    EXPECT_TRUE(barrels->is_vira_item());
    ASSERT_EQ(game->current_vira()->water_storage().installed_count(), 1);
    EXPECT_EQ(barrels->price(), 200) << "the second of two slots";
    EXPECT_FALSE(barrels->is_full(game.get()));
    // Adding installs the second and last slot, after which the item is full and its price falls
    // to 0.
    game->add_item(barrels);
    EXPECT_EQ(game->current_vira()->water_storage().installed_count(), 2);
    EXPECT_TRUE(barrels->is_full(game.get()));
    EXPECT_EQ(barrels->price(), 0);
    EXPECT_EQ(game->current_vira()->inventory_manager().count(barrels.get()), 1) << "kept as the record";

    const InventoryItemPtr boxes = game->item_creator().create("product_storage");
    ASSERT_TRUE(boxes);
    EXPECT_STREQ(boxes->type(), "product_storage_inventory");
    const int installed = game->current_vira()->product_storage().installed_count();
    // Makes sure a slot is still free, so that the price below is that of a real next slot: 50 for
    // the first, 80 for the second.
    ASSERT_LT(installed, 2);
    EXPECT_EQ(boxes->price(), installed == 0 ? 50 : 80);
    game->add_item(boxes);
    EXPECT_EQ(game->current_vira()->product_storage().installed_count(), installed + 1);

    // Clones share the game's holder; the record carries it as a counted reference.
    const auto clone = boost::dynamic_pointer_cast<WaterStorageItem>(barrels->clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->game_holder(), game->holder());
    // The holder is saved to a stream of its own. It must be a new one, because a stream that had
    // already written the holder would give a back reference instead of the full record that the
    // clone's own new stream gets.
    std::stringbuf holder_buffer;
    oxlin::io::OStream holder_stream;
    holder_stream.init(&holder_buffer);
    game->holder().save(holder_stream);
    EXPECT_EQ(record(*clone), u32(0) + u32(0) + u8(0) + holder_buffer.str());
    // Reads the record of a water storage item into a product storage item, which works because
    // both kinds have the same body.
    ProductStorageItem back;
    ASSERT_TRUE(load(record(*clone), back));
    ASSERT_TRUE(back.game_holder());
    EXPECT_EQ(back.game_holder()->game(), nullptr) << "the game points its holder at itself after loading";
    // Without a game behind the holder there is no farm to ask, and the price is 0.
    EXPECT_EQ(back.price(), 0);
}

TEST_F(ItemKinds, UpgradesSavedTogetherShareOneHolderWhenRead)
{
    auto game = new_game();
    const InventoryItemPtr barrels = game->item_creator().create("water_storage");
    const InventoryItemPtr boxes = game->item_creator().create("product_storage");
    std::stringbuf buffer;
    oxlin::io::OStream out;
    out.init(&buffer);
    // Both go into one stream, since sharing is tracked for each stream; two streams would each
    // hold a full holder.
    oxlin::io::write_shared_ptr(out, barrels);
    oxlin::io::write_shared_ptr(out, boxes);
    ASSERT_TRUE(out.good());
    const std::string bytes = buffer.str();
    const std::string name = "class oxlin::brackenfold::GameHolder";
    // The first and the last place of the name being equal means it occurs once.
    EXPECT_EQ(bytes.find(name), bytes.rfind(name)) << "the holder is written once";

    std::stringbuf in_buffer(bytes);
    oxlin::io::IStream in;
    in.init(&in_buffer);
    InventoryItemPtr first, second;
    oxlin::io::read_shared_ptr(in, first);
    oxlin::io::read_shared_ptr(in, second);
    ASSERT_TRUE(in.good());
    const auto a = boost::dynamic_pointer_cast<WaterStorageItem>(first);
    const auto b = boost::dynamic_pointer_cast<ProductStorageItem>(second);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->game_holder());
    EXPECT_EQ(a->game_holder().get(), b->game_holder().get());
    // Just the two items own the holder; the stream, still alive here, keeps no share.
    EXPECT_EQ(a->game_holder().use_count(), 2);
}

TEST_F(ItemKinds, WeaponsFromTheDocumentOnceAndTheirRecords)
{
    auto game = new_game();
    // A new game already has a weapon, the simple_sword of the document.
    ASSERT_NE(game->weapon(), nullptr);
    EXPECT_STREQ(game->weapon()->name(), "simple_sword");
    EXPECT_FLOAT_EQ(game->weapon()->attack(), 1.5f);

    // With no attributes given, the stick gets attack 1 and the cursor "attack".
    const auto stick = boost::dynamic_pointer_cast<Weapon>(game->item_creator().create("stick"));
    ASSERT_TRUE(stick);
    EXPECT_EQ(stick->cursor(), "attack");
    EXPECT_FLOAT_EQ(stick->attack(), 1.0f);
    EXPECT_FALSE(stick->is_vira_item());
    const auto axe = boost::dynamic_pointer_cast<Weapon>(game->item_creator().create("axe"));
    ASSERT_TRUE(axe);
    EXPECT_EQ(axe->cursor(), "axe_cursor");
    EXPECT_FLOAT_EQ(axe->attack(), 3.0f);
    EXPECT_EQ(axe->price(), 40);
    EXPECT_EQ(axe->sell_price(), 40);

    // The newest weapon added is the current one.
    game->add_item(axe);
    // Compares addresses: the game uses the very object that was added, not a clone.
    EXPECT_EQ(game->weapon(), axe.get());
    EXPECT_EQ(game->inventory().count(axe.get()), 1);

    // Once read, a weapon comes from the cache even when its entry left the document.
    write_document("locations/items.xml", "<weapons/>");
    // Makes later lookups see the rewritten document, where the axe is gone. Its attack of 3 can
    // then come from nowhere but the cache.
    oxlin::brackenfold::testing::reset_game_documents();
    const auto again = boost::dynamic_pointer_cast<Weapon>(axe->clone());
    ASSERT_TRUE(again);
    EXPECT_FLOAT_EQ(again->attack(), 3.0f);
    // A name that is neither in the cache nor in the document throws.
    Weapon unknown;
    EXPECT_EQ(thrown([&] { unknown.load_kind("club"); }), "Can't find product: club");

    // The first word is 1 here, and the cursor follows the price at the end.
    const std::string expected = u32(1) + u32(0) + u8(0) + str("axe") + f32(3.0f) + i32(40) + str("axe_cursor");
    EXPECT_EQ(record(*axe), expected);
    Weapon back;
    ASSERT_TRUE(load(expected, back));
    EXPECT_STREQ(back.name(), "axe");
    EXPECT_EQ(back.cursor(), "axe_cursor");
    EXPECT_EQ(back.price(), 40);
    Weapon old;
    // A record that starts with 0 ends after the price, so the cursor takes its default, "attack".
    // The byte after the two words is the removed mark, set here.
    ASSERT_TRUE(load(u32(0) + u32(0) + u8(1) + str("axe") + f32(2.0f) + i32(5), old));
    EXPECT_EQ(old.cursor(), "attack");
    EXPECT_FLOAT_EQ(old.attack(), 2.0f);
    EXPECT_TRUE(old.is_removed());
}

TEST_F(ItemKinds, AWellPlacesItselfAndItsPail)
{
    add_hud_images();
    {
        auto game = new_game();
        // The item stands for two obstacles: one with its own name and one named by its pail
        // attribute. Adding the item puts both on the farm.
        const InventoryItemPtr well = game->item_creator().create("well_1");
        ASSERT_TRUE(well);
        EXPECT_STREQ(well->type(), "add_water_per_day");
        EXPECT_STREQ(well->unique_key(), "well_1");
        EXPECT_EQ(well->price(), 100);
        game->add_item(well);
        EXPECT_TRUE(shown(*game, "well_1"));
        EXPECT_TRUE(shown(*game, "pail_1"));
        auto* control = game->current_vira()->well();
        ASSERT_NE(control, nullptr);
        // The well control goes by the pail's name, not the well's; its numbers are those of the
        // document entry.
        EXPECT_EQ(control->name(), "pail_1");
        EXPECT_EQ(control->delay(), 5);
        EXPECT_EQ(control->fill_time(), 7);
        EXPECT_EQ(control->water_capacity(), 8);
        EXPECT_EQ(control->pail_height(), 30);
        // The same well again replaces the stored one and builds the well anew.
        game->add_item(game->item_creator().create("well_1"));
        // The unique key is the well's own name, so the second well_1 takes the place of the first
        // and the count stays 1.
        EXPECT_EQ(game->current_vira()->inventory_manager().count(well.get()), 1);
        EXPECT_NE(game->current_vira()->well(), nullptr);
    }
    {
        auto game = new_game();
        // Without a pail attribute the well is placed as an obstacle, but no well control is
        // built.
        game->add_item(game->item_creator().create("dry_well"));
        EXPECT_TRUE(shown(*game, "dry_well"));
        EXPECT_FALSE(shown(*game, "pail_1"));
        EXPECT_EQ(game->current_vira()->well(), nullptr);
    }
    WellItem unknown;
    EXPECT_EQ(thrown([&] { unknown.load_kind("x"); }), "Can't find WellItem: x");

    WellItem well;
    well.load_kind("well_1");
    // After the name and the pail come pail height 30, price 100, delay 5, fill time 7 and
    // capacity 8. This order differs from that of the attributes in the document.
    const std::string expected =
        u32(0) + u32(0) + u8(0) + str("well_1") + str("pail_1") + i32(30) + i32(100) + i32(5) + i32(7) + i32(8);
    EXPECT_EQ(record(well), expected);
    WellItem back;
    ASSERT_TRUE(load(expected, back));
    // Saving the loaded item again and comparing the bytes checks all fields at once.
    EXPECT_EQ(record(back), expected);
    WellItem dry;
    // Delay and fill time are missing from this entry and both default to 10.
    dry.load_kind("dry_well");
    EXPECT_EQ(dry.delay(), 10);
    EXPECT_EQ(dry.fill_time(), 10);
    EXPECT_TRUE(dry.pail().empty());
}

TEST_F(ItemKinds, FarmUpgradesAndQuestItems)
{
    UpgradeViraItem scarecrow;
    scarecrow.load_kind("scarecrow");
    EXPECT_EQ(scarecrow.price(), 25);
    EXPECT_EQ(scarecrow.sell_price(), 0);
    EXPECT_STREQ(scarecrow.type(), "upgrade_vira");
    EXPECT_TRUE(scarecrow.is_vira_item());
    // Must cope with a null game, as no farm is asked here.
    EXPECT_FALSE(scarecrow.is_full(nullptr));
    const std::string upgrade = u32(0) + u32(0) + u8(0) + str("scarecrow") + i32(25);
    EXPECT_EQ(record(scarecrow), upgrade);
    UpgradeViraItem back;
    ASSERT_TRUE(load(upgrade, back));
    EXPECT_EQ(record(back), upgrade);
    UpgradeViraItem unknown;
    EXPECT_EQ(thrown([&] { unknown.load_kind("plough"); }), "Can't find product: plough");

    QuestItem key("key");
    key.set_position({11, -12});
    // Marked so that the record below carries a 1 in its mark byte.
    key.mark_removed();
    EXPECT_FALSE(key.is_ordinary());
    EXPECT_FALSE(key.is_vira_item());
    EXPECT_FALSE(key.create_icon());
    EXPECT_EQ(key.price(), 0);
    EXPECT_EQ(key.pickup_radius(), 20);
    const auto copy = boost::dynamic_pointer_cast<QuestItem>(key.clone());
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->name(), "key");
    EXPECT_EQ(copy->position().x, 0) << "a clone copies the name only";
    // Coordinates are signed words: -12 is written as F4 FF FF FF.
    const std::string quest = u32(0) + u32(0) + u8(1) + str("key") + i32(11) + i32(-12);
    EXPECT_EQ(record(key), quest);
    QuestItem loaded;
    ASSERT_TRUE(load(quest, loaded));
    EXPECT_EQ(record(loaded), quest);
}

TEST_F(ItemKinds, AQuestItemIsDrawnCentredOnItsPosition)
{
    using field_test::argb;
    QuestItem feather("feather");
    feather.set_position({4, 4});
    auto screen = field_test::flat_image(10, 10, argb(255, 0, 0, 0));
    Kite::Graphics graphics(screen.get());
    // Has to run before the picture is added below; drawing without it throws and names the full
    // resource path.
    EXPECT_NE(thrown([&] { feather.draw(&graphics); }).find("Image resource not found: root/quest_items/feather"),
              std::string::npos);

    const std::uint32_t white = argb(255, 255, 255, 255);
    // The picture goes into the shared skin, where draw looks it up by the item's name.
    oxlin::kite::testing_tables(oxlin::kite::get_skin())
        .add_image("root/quest_items/feather", field_test::flat_image(3, 3, white));
    feather.draw(&graphics);
    // A 3 x 3 picture at (4, 4) starts at (4 - 1, 4 - 1).
    EXPECT_EQ(field_test::pixel_at(*screen, 2, 2), argb(255, 0, 0, 0));
    // Half of 3 is 1 in whole numbers, so the picture covers 3 to 5 in both directions, and the
    // pixels at 2 and 6 keep the black background.
    EXPECT_EQ(field_test::pixel_at(*screen, 3, 3), white);
    EXPECT_EQ(field_test::pixel_at(*screen, 5, 5), white);
    EXPECT_EQ(field_test::pixel_at(*screen, 6, 6), argb(255, 0, 0, 0));
}

} // namespace
