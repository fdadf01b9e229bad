/*
 * Grows products on plants of the fixture's farm and checks how they are chosen, hung, dropped,
 * gathered and drawn. A test stands a plant on a ridge, usually calls grow_now, and then reads the
 * plant's products, the farm's controllers and inventory, or the event log. Where a random choice
 * matters, rand is seeded just before growing. Drawing is checked on the pixels of a memory image
 * or on the calls that a recording screen notes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin/utils/matrix.h"
#include "game/vira/product_on_vegetation.h"
#include "game/vira/controllers.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "tests/game/items/plant_events.h"
#include "tests/game/items/plant_fixture.h"

namespace {

using namespace plant_test;
using oxlin::brackenfold::ProductOnVegetation;
using oxlin::math::Vector2;

class HangingProducts : public PlantFarm {
protected:
    void SetUp() override
    {
        PlantFarm::SetUp();
        game->events().add_listener(&log);
    }
    void TearDown() override
    {
        // Must run before the base tear-down, which destroys the game; game->events() would then
        // go through a null pointer.
        game->events().remove_listener(&log);
        PlantFarm::TearDown();
    }
    static std::vector<std::string> hanging_names(Vegetation& plant)
    {
        std::vector<std::string> names;
        for (const auto& product : plant.products().hanging_products())
            names.emplace_back(product->name());
        return names;
    }
    static Point2<int> node_point(const Vegetation& plant, std::size_t i)
    {
        // Node offsets are relative to the plant's origin. For romashka on ridge 0 the origin is
        // (100, 300) + (-20, -40) = (80, 260), so node 0 lies at (85, 265).
        const auto& offset = plant.products().nodes()[i]->offset;
        return plant.origin() + Vector2<int>(offset.x, offset.y);
    }
    std::int32_t stored_products()
    {
        auto* group = farm->inventory_manager().find_group("product");
        return group ? group->count_all() : 0;
    }

    EventLog log;
};

struct ChoiceCase {
    const char* kind;
    int draw; // the second draw of the growth; the first chooses the only node
    const char* product;
};

// With weights 1 and 3 the total is 4 and r = draw / 32767 * 4. Draw 8191 gives about 0.9999,
// still inside tulip's share, while 8192 gives about 1.00003 and falls to lily.
TEST_F(HangingProducts, TheWeightedChoiceTakesTheCandidateWhoseShareHoldsTheDraw)
{
    const ChoiceCase cases[] = {
        {"weighted", 0, "tulip"},    {"weighted", 8191, "tulip"},     // r just below the first weight
        {"weighted", 8192, "lily"},  {"weighted", 32767, "lily"},     // r = total: no share holds it, the last
        {"zero_weights", 0, "lily"}, {"zero_weights", 20000, "lily"}, // all weights 0: the last
    };
    for (const ChoiceCase& c : cases) {
        auto bush = plant(0, c.kind);
        // seed_giving leaves rand advanced past the draws it tested, so the seed it returns has to
        // be set again. The -1 lets the node draw be anything, as these kinds have one node.
        srand(seed_giving({-1, c.draw}));
        bush->grow_now();
        EXPECT_EQ(hanging_names(*bush), std::vector<std::string>{c.product}) << c.kind << " " << c.draw;
        ridge(0)->clear_vegetation();
    }
}

TEST_F(HangingProducts, ANodesOwnListComesBeforeThePlantsAndNoListGrowsNothing)
{
    auto bush = plant(0, "rose_bush");
    srand(seed_giving({1})); // the second node, which has no list of its own
    bush->grow_now();
    EXPECT_EQ(hanging_names(*bush), std::vector<std::string>{"daisy"});
    EXPECT_TRUE(bush->products().node_products()[1]);
    EXPECT_EQ(bush->products().node_states()[1].node, 1);
    // The range comes from daisy's orientation_min and orientation_max in the product table and
    // replaces the -25 to 25 of a new node state.
    EXPECT_FLOAT_EQ(bush->products().node_states()[1].min_angle, -10.0f);
    EXPECT_FLOAT_EQ(bush->products().node_states()[1].max_angle, 20.0f);
    EXPECT_EQ(log.count("appear"), 1);
    EXPECT_TRUE(game->item_creator().has("daisy")) << "the new kind becomes a prototype";

    auto bare = plant(1, "no_products");
    bare->grow_now();
    EXPECT_FALSE(bare->has_products());
    EXPECT_EQ(log.count("appear"), 1) << "nothing raised";
}

TEST_F(HangingProducts, AFallingProductLeavesItsNodeFreeAndDropsACopy)
{
    auto tree = plant(0, "apple_tree");
    tree->grow_now();
    // The apple has shooting="true", so it doesn't stay on the plant: the appear event is still
    // raised, but the product ends up in the farm's flying list and its node is free again.
    EXPECT_FALSE(tree->has_products());
    EXPECT_TRUE(tree->products().has_free_node());
    EXPECT_EQ(log.count("appear"), 1);
    ASSERT_EQ(farm->flying_products().size(), 1u);
    const auto& flying = farm->flying_products().front();
    EXPECT_EQ(std::string(flying.product()->name()), "apple");
    ASSERT_TRUE(flying.source_vegetation());
    EXPECT_NE(flying.source_vegetation(), tree) << "the flying product keeps a copy of the plant";
    EXPECT_EQ(farm->controllers().size(), 1u);
    EXPECT_GE(flying.way_map_id(), 0);
}

// A changed nodes_count reaches the living plant at once: its slots go from 3 to 1, then 4, then
// 0, and the states and hanging products are cut along with them.
TEST_F(HangingProducts, TheNodesFollowTheirCount)
{
    auto bush = plant(0, "romashka");
    for (int i = 0; i < 3; ++i)
        bush->grow_now();
    ASSERT_EQ(bush->products().hanging_products().size(), 3u);
    auto* nodes = oxlin::kite::properties_of_manager("vegetation")->find_node("root/vegetations/romashka/nodes");
    ASSERT_NE(nodes, nullptr);
    nodes->property("nodes_count")->set_value("1");
    EXPECT_EQ(bush->products().hanging_products().size(), 1u) << "products of vanished nodes go";
    EXPECT_EQ(bush->products().node_products().size(), 1u);
    EXPECT_EQ(bush->products().node_states().size(), 1u);

    nodes->property("nodes_count")->set_value("4");
    EXPECT_EQ(bush->products().node_products().size(), 4u);
    EXPECT_EQ(bush->products().nodes().size(), 4u);
    // The table describes only three nodes, so the fourth has no entry of its own and its state
    // starts with the range -25 to 25.
    EXPECT_FLOAT_EQ(bush->products().node_states()[3].min_angle, -25.0f);
    EXPECT_FLOAT_EQ(bush->products().node_states()[3].max_angle, 25.0f);
    EXPECT_TRUE(bush->products().has_free_node());

    nodes->property("nodes_count")->set_value("-2");
    EXPECT_EQ(bush->products().node_products().size(), 0u) << "a negative count is 0";
    EXPECT_FALSE(bush->products().has_free_node());
}

TEST_F(HangingProducts, AProductGrowsIntoViewAndAsksForTheFlowerHint)
{
    oxlin::brackenfold::User* user = attach_user();
    auto bush = plant(0, "romashka");
    bush->grow_now();
    auto product = bush->products().hanging_products().front();
    // A growing product starts at scale 0.2; a negative result means that it has finished growing.
    // After 0.15 it is above 0.9 but not done, so the flag is still unset. The further 0.01
    // completes it, and that step queues the hint and sets the user's flag.
    EXPECT_FLOAT_EQ(bush->products().appear_scale(product.get()), 0.2f);
    bush->products().update(0.15f);
    EXPECT_GT(bush->products().appear_scale(product.get()), 0.9f);
    EXPECT_FALSE(user->has_flag("first_flower"));
    bush->products().update(0.01f);
    EXPECT_LT(bush->products().appear_scale(product.get()), 0.0f) << "full size from now on";
    EXPECT_EQ(game->tutorial_manager().queue("vira_location_1"), std::vector<std::string>{"flower"});
    Point2<int> anchor;
    ASSERT_TRUE(game->tutorial_manager().anchor("vira_location_1", "flower", anchor));
    EXPECT_EQ(anchor, product->position());
    EXPECT_TRUE(user->has_flag("first_flower"));
    EXPECT_EQ(game->tutorial_vegetation(), bush.get());
}

// Relative to the origin the nodes lie at (5, 5), (25, 5) and (15, 20) and the click at (15, 5),
// so the distances are 10, 10 and 15. Two products fill the boxes; the third raises no_room and
// stays on its node.
TEST_F(HangingProducts, OneClickGathersEveryProductInReachUntilTheBoxesAreFull)
{
    auto bush = plant(0, "romashka");
    for (int i = 0; i < 3; ++i)
        bush->grow_now();
    // The middle of the first two nodes is within 25 of all three; the boxes hold 2.
    const Point2<int> between = node_point(*bush, 0) + Vector2<int>(10, 0);
    EXPECT_EQ(bush->products().cursor_kind(between, bush->origin()), 2);
    EXPECT_TRUE(bush->products().gather_at(between, bush->origin()));
    EXPECT_EQ(log.count("harvest"), 2);
    EXPECT_EQ(log.count("no_room"), 1);
    EXPECT_EQ(stored_products(), 2);
    EXPECT_EQ(farm->controllers().size(), 2u) << "one flight into the box per stored product";
    ASSERT_EQ(bush->products().hanging_products().size(), 1u);
    EXPECT_TRUE(bush->products().node_products()[2]) << "the last node's product stays";

    // A product with a bonus is taken even so, and not stored.
    auto magic = plant(1, "magic_bush");
    magic->grow_now();
    ASSERT_TRUE(magic->has_bonus_product());
    EXPECT_TRUE(magic->products().gather_at(node_point(*magic, 0), magic->origin()));
    EXPECT_FALSE(magic->has_products());
    EXPECT_EQ(stored_products(), 2);
    EXPECT_EQ(farm->controllers().size(), 2u);

    EXPECT_EQ(bush->products().cursor_kind(Point2<int>(700, 10), bush->origin()), 0);
}

TEST_F(HangingProducts, ProductsAreDrawnScaledWhileTheyGrowAndWholeAfterwards)
{
    auto bush = plant(0, "no_products");
    auto product = boost::make_shared<Product>();
    product->set_kind("daisy");
    ProductOnVegetation::NodeState state;
    // The 10 x 10 picture shrinks about its centre: at 0.2 it is 2 x 2 and starts at 20 + (10 - 2)
    // / 2 = 24, so pixel (23, 23) stays empty. At full size it covers 20 to 29, which leaves (30,
    // 30) empty.
    const Point2<int> node(20, 20);
    for (const auto& [scale, inside, outside] :
         {std::tuple{0.2f, Point2<int>(24, 24), Point2<int>(23, 23)}, // 2 x 2 at (20 + 4, 20 + 4)
          std::tuple{1.0f, Point2<int>(20, 20), Point2<int>(30, 30)}}) {
        Kite::MemoryImage target;
        target.Create(50, 50);
        Kite::Graphics graphics(&target);
        bush->products().draw_product(&graphics, product.get(), &state, scale, node);
        // The top byte of a pixel is its alpha, so this asks for a nearly opaque pixel, while the
        // one outside must have no bits set.
        EXPECT_GT(target.GetBits()[inside.y * 50 + inside.x] >> 24, 0xF0u) << scale;
        EXPECT_EQ(target.GetBits()[outside.y * 50 + outside.x], 0u) << scale;
    }
}

// A destination that passes for the Direct3D screen and notes the rotated and transformed draws it is asked for.
struct RecordingScreen : Kite::MemoryImage {
    // The flag makes Kite::Graphics take this memory image for the screen. The overrides only take
    // notes, so the draws that reach them leave no pixels.
    RecordingScreen()
    {
        mScreenImage = true;
        Create(800, 600);
    }
    void BltRotated(Kite::Image*, float, float, const Kite::Rect&, const Kite::Rect&, const Kite::Color&, int,
                    double angle, float, float) override
    {
        rotations.push_back(angle);
    }
    void BltMatrix(Kite::Image*, float, float, const Kite::Matrix3x3&, const Kite::Rect&, const Kite::Color&, int,
                   const Kite::Rect&, bool) override
    {
        ++matrices;
    }
    std::vector<double> rotations;
    int matrices = 0;
};

TEST_F(HangingProducts, OnTheScreenEachProductIsDrawnRotatedAtItsNodesAngle)
{
    auto bush = plant(0, "romashka");
    for (int i = 0; i < 3; ++i)
        bush->grow_now();
    // Takes the products past their growing phase; without it they would be drawn scaled, as in
    // the second half of the test.
    bush->products().update(1.0f); // full size
    RecordingScreen screen;
    {
        Kite::Graphics graphics(&screen);
        ASSERT_TRUE(graphics.IsScreenImage());
        bush->products().draw(&graphics, bush->origin());
    }
    ASSERT_EQ(screen.rotations.size(), 3u);
    EXPECT_EQ(screen.matrices, 0);
    // The third node turns its product by 10 degrees; daisy itself by 0.
    EXPECT_NEAR(screen.rotations[0], 0.0, 1e-6);
    EXPECT_NEAR(screen.rotations[1], 0.0, 1e-6);
    EXPECT_NEAR(screen.rotations[2], 10.0 / 180.0 * 3.1415927, 1e-5);

    // While growing, the product is scaled and turned through a transform.
    auto growing = plant(1, "romashka");
    growing->grow_now();
    RecordingScreen second;
    {
        Kite::Graphics graphics(&second);
        growing->products().draw(&graphics, growing->origin());
    }
    // One product must give one draw in total, whichever of the two calls carries it.
    EXPECT_EQ(second.matrices + static_cast<int>(second.rotations.size()), 1);
}

} // namespace
