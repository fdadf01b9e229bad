/*
 * Checks the product item against a small product table: the values of its kind, node data and
 * pictures, the limit on stored products, cloning and the byte record. set_kind binds an item to
 * its table entry, so later changes to the table show in the item. The state of the single item,
 * such as gathered and its positions, travels in the record, while the price comes from the table
 * again after loading.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/items/product.h"
#include "game/session/game.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "tests/game/items/item_bytes.h"
#include "tests/game/support/game_data.h"

namespace {

using namespace item_bytes;
using oxlin::brackenfold::Game;
using oxlin::brackenfold::Product;
using Strings = std::vector<std::string>;

class ProductItem : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        write_properties("", "");
        write_location_1();
        // The kinds cover different cases: rose sets each value read here, tulip has a blank
        // inside its bonus list, daisy has no attributes and shows the defaults, and lily sets
        // only a price.
        write_table("product", R"(<products>
  <rose price="7" exp="3" bonuses="add_water;pour_all" shooting="true" orientation_min="-10" orientation_max="20">
    <rose radius="30" offset="3; 4"/>
  </rose>
  <tulip bonuses="add_water; pour_all"/>
  <daisy/>
  <lily price="4"/>
</products>)");
    }
};

TEST_F(ProductItem, KindValuesFollowTheTable)
{
    // Without a kind the price is 0, while a kind without a price attribute, such as daisy below,
    // costs 1; exp is 1 in both cases.
    const Product bare;
    EXPECT_EQ(bare.price(), 0);
    EXPECT_EQ(bare.exp(), 1);
    EXPECT_STREQ(bare.type(), "product");
    EXPECT_TRUE(bare.is_vira_item());

    Product rose, tulip, daisy;
    rose.set_kind("rose");
    tulip.set_kind("tulip");
    daisy.set_kind("daisy");
    EXPECT_EQ(rose.price(), 7);
    EXPECT_EQ(rose.sell_price(), 7);
    EXPECT_EQ(rose.exp(), 3);
    EXPECT_TRUE(rose.is_shooting());
    EXPECT_FLOAT_EQ(rose.orientation_min(), -10.0f);
    EXPECT_FLOAT_EQ(rose.orientation_max(), 20.0f);
    EXPECT_EQ(rose.bonuses(), (Strings{"add_water", "pour_all"}));
    EXPECT_EQ(tulip.bonuses(), rose.bonuses()) << "a blank after ';' changes nothing";
    EXPECT_EQ(daisy.price(), 1);
    EXPECT_EQ(daisy.exp(), 1);
    EXPECT_TRUE(daisy.bonuses().empty());
    EXPECT_FALSE(daisy.is_shooting());

    // A change at run time replaces the list and the values.
    auto* node = oxlin::kite::properties_of_manager("product")->find_node("root/products/rose");
    ASSERT_NE(node, nullptr);
    node->property("bonuses")->set_value("new_product_all");
    node->property("price")->set_value("9");
    EXPECT_EQ(rose.bonuses(), Strings{"new_product_all"});
    EXPECT_EQ(rose.price(), 9);
}

TEST_F(ProductItem, NodeDataDefaultsAndPicturesFromTheSkin)
{
    Product rose, daisy;
    rose.set_kind("rose");
    daisy.set_kind("daisy");
    // The argument names a child node of the kind. Rose has one called rose, with radius 30 and
    // offset (3, 4); daisy has none and gets 25 and (0, 0).
    EXPECT_EQ(rose.radius("rose"), 30);
    EXPECT_EQ(rose.node_data("rose")->offset.x, 3);
    EXPECT_EQ(rose.node_data("rose")->offset.y, 4);
    EXPECT_EQ(daisy.radius("daisy"), 25);
    EXPECT_EQ(daisy.node_data("daisy")->offset.x, 0);
    EXPECT_EQ(daisy.node_data("daisy")->offset.y, 0);
    EXPECT_EQ(daisy.node_data("daisy"), daisy.node_data("daisy")) << "cached";

    // The call must throw, and the message must hold the full skin path. ADD_FAILURE marks the
    // test as failed if the call returns normally.
    try {
        daisy.image("daisy");
        ADD_FAILURE() << "a missing picture must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Image resource not found: root/products/daisy"), std::string::npos)
            << e.what();
    }
    // Nothing was cached by the failure: the picture added later is found.
    auto picture = flat_png("daisy", 4, 4, 0xFFFFFFFF);
    oxlin::kite::testing_tables(oxlin::kite::get_skin()).add_image("root/products/daisy", picture);
    EXPECT_EQ(daisy.image("daisy"), picture);
    EXPECT_EQ(daisy.image("daisy"), picture);
}

TEST_F(ProductItem, FullAtTheBoxesCapacityOverAllKinds)
{
    Game game;
    game.set_location("location_1");
    const auto farm = game.current_vira();
    const int capacity = farm->product_capacity();
    // At least 2, so that the loop stores a daisy before the lily takes the last place. With 2,
    // one daisy leaves room and the lily fills the boxes.
    ASSERT_GT(capacity, 1);
    Product probe;
    probe.set_kind("daisy");
    for (int i = 0; i + 1 < capacity; ++i)
        game.add_item(probe.clone());
    auto lily = boost::make_shared<Product>();
    lily->set_kind("lily");
    EXPECT_FALSE(probe.is_full(&game));
    game.add_item(lily);
    EXPECT_TRUE(probe.is_full(&game)) << "products of every kind count against the total";
    EXPECT_EQ(game.inventory().count(&probe), 0) << "products are farm items";

    // A missing group reads as full, not as empty boxes.
    farm->inventory_manager().groups().erase("product");
    EXPECT_TRUE(probe.is_full(&game)) << "no product group";
}

TEST_F(ProductItem, AGameRefusesAProductWithBonuses)
{
    Game game;
    game.set_location("location_1");
    auto rose = boost::make_shared<Product>();
    rose->set_kind("rose");
    game.add_item(rose);
    // The refusal is silent: add_item returns normally and only the count of 0 shows it. Kinds
    // without bonuses are stored by the same call in the capacity test.
    EXPECT_EQ(game.current_vira()->inventory_manager().count(rose.get()), 0);
}

// The clone keeps the kind and with it the price, while the gathered flag, the position and the
// removed mark, all set on the source, start unset.
TEST_F(ProductItem, ACloneIsTheKindAfresh)
{
    Product rose;
    rose.set_kind("rose");
    rose.set_gathered(true);
    rose.set_position({10, 20});
    rose.mark_removed();
    const auto copy = boost::dynamic_pointer_cast<Product>(rose.clone());
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->name(), "rose");
    EXPECT_EQ(copy->price(), 7);
    EXPECT_FALSE(copy->is_gathered());
    EXPECT_FALSE(copy->has_position());
    EXPECT_FALSE(copy->is_removed());
}

TEST_F(ProductItem, RecordsAndOlderVersions)
{
    Product rose;
    rose.set_kind("rose");
    rose.set_gathered(true);
    rose.set_position({-5, 6});
    rose.set_bouquet_position({7, 8});
    rose.mark_removed();
    // The version leads, the name has its length in front, and the two coordinate pairs close the
    // record; -5 checks that signed values survive. The price is not written, so the loaded
    // product can get its 7 only from the table.
    const std::string expected =
        u32(1) + u32(0) + u8(1) + str("rose") + u8(1) + u8(1) + i32(-5) + i32(6) + i32(7) + i32(8);
    EXPECT_EQ(record(rose), expected);

    Product back;
    ASSERT_TRUE(load(expected, back));
    EXPECT_STREQ(back.name(), "rose");
    EXPECT_TRUE(back.is_removed());
    EXPECT_TRUE(back.is_gathered());
    EXPECT_EQ(back.position().x, -5);
    EXPECT_EQ(back.bouquet_position().y, 8);
    EXPECT_EQ(back.price(), 7) << "the kind is bound again after loading";

    Product old;
    // A version 0 record ends after the first coordinate pair, so loading must not ask for a
    // second one; the bouquet position stays (0, 0).
    ASSERT_TRUE(load(u32(0) + u32(0) + u8(0) + str("daisy") + u8(0) + u8(1) + i32(1) + i32(2), old));
    EXPECT_EQ(old.bouquet_position().x, 0);
    EXPECT_EQ(old.bouquet_position().y, 0);
    EXPECT_TRUE(old.has_position());
    EXPECT_EQ(old.price(), 1);
}

} // namespace
