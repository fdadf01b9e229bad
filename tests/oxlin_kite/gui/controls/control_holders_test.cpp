// The rectangle holders of controls and spots, and the layout binding every control with a path makes.
#include <gtest/gtest.h>

#include "oxlin_kite/gui/controls/basic_spot.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace {

using oxlin::kite::BasicSpot;
using oxlin::kite::Control;
using oxlin::kite::ControlPropertyHolder;
using oxlin::kite::PropertyControlHolder;
using oxlin::kite::PropertySpotHolder;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// The tests also use paths that are absent here, such as "root/fresh", to see what a holder writes
// into a node that has no properties yet.
const char* const holders_common_xml = R"(<root>
  <stored position="10; 20" dimensions="30; 40"/>
  <shared multi_instances="true" position="3; 4" dimensions="5; 6"/>
</root>)";

const char* const holders_lang_xml = R"(<root>
  <panel position="11; 12" dimensions="13; 14"/>
</root>)";

// Each test starts with both documents registered afresh, one for the common manager and one for
// the language manager.
class ControlHolders : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        register_files(holders_common_xml, holders_lang_xml);
    }
    std::string stored(oxlin::kite::KitePropertyManager& manager, const std::string& path, const std::string& name)
    {
        auto* p = manager.find_node(path) ? manager.find_node(path)->own_property(name) : nullptr;
        return p ? p->value() : "<none>";
    }
};

// Counts size notifications, so that a test can tell whether a holder touched the spot's size at
// all.
struct CountingHeldSpot : BasicSpot {
    int resized = 0;
    void on_resized() override { ++resized; }
};

TEST_F(ControlHolders, ControlFollowsItsProperties)
{
    Control parent;
    parent.set_position(Point2<int>(100, 100));
    Control control(parent, "");
    control.set_position(Point2<int>(1, 1));
    control.set_dimensions(Dimensions2<int>(60, 70));
    {
        // Values already in the node win over the control's own: (1, 1) and 60 x 70 are replaced
        // as soon as the holder is constructed.
        PropertyControlHolder holder(&control, "root/stored", true);
        EXPECT_EQ(control.position(), Point2<int>(10, 20));
        EXPECT_EQ(control.dimensions(), Dimensions2<int>(30, 40));

        // A change made through the holder goes both ways, into the property as text and onto the
        // control.
        holder.set_position(Point2<int>(5, 6));
        EXPECT_EQ(stored(common(), "root/stored", "position"), "5; 6");
        EXPECT_EQ(control.position(), Point2<int>(5, 6));
        // The screen position adds the parent's corner: 100 + 5 and 100 + 6.
        EXPECT_EQ(holder.screen_position(), Point2<int>(105, 106));
        EXPECT_FALSE(holder.is_editable()); // no screen on top

        // Text that cannot be read as a size is ignored, and the control keeps its last good 30 x
        // 40.
        common().find_node("root/stored")->own_property("dimensions")->set_value("oops");
        EXPECT_EQ(control.dimensions(), Dimensions2<int>(30, 40));
    }
    // A node without properties takes the control's rectangle, and the control stays put.
    Control other;
    other.set_position(Point2<int>(7, 8));
    other.set_dimensions(Dimensions2<int>(9, 10));
    PropertyControlHolder holder(&other, "root/fresh", true);
    EXPECT_EQ(stored(common(), "root/fresh", "position"), "7; 8");
    EXPECT_EQ(stored(common(), "root/fresh", "dimensions"), "9; 10");
    EXPECT_EQ(other.position(), Point2<int>(7, 8));
}

TEST_F(ControlHolders, SpotHolders)
{
    Control control;
    control.set_position(Point2<int>(50, 60));
    CountingHeldSpot spot;
    spot.set_dimensions(Dimensions2<int>(5, 5));
    // Setting the size above may already have raised the counter, so later checks compare with
    // this value and not with zero.
    const int resized = spot.resized;
    // This holder binds the position alone: the spot moves to (10, 20) but keeps its 5 x 5,
    // although the node holds 30 x 40.
    PropertySpotHolder only_position(&spot, &control, "root/stored", true, true);
    EXPECT_EQ(spot.rect().left, 10);
    EXPECT_EQ(spot.rect().top, 20);
    EXPECT_EQ(spot.dimensions(), Dimensions2<int>(5, 5));
    // The new size is not passed on to the spot, so the resize counter stays where it was.
    only_position.set_dimensions(Dimensions2<int>(11, 12));
    EXPECT_EQ(spot.resized, resized);
    // A spot's position is relative to its control, so the screen position is 50 + 10 and 60 + 20.
    EXPECT_EQ(only_position.screen_position(), Point2<int>(60, 80));

    BasicSpot sized;
    // This constructor names the property manager. The node is new and the spot has no size of its
    // own, so the holder stores position 0; 0 and raises the size to 50 x 50.
    PropertySpotHolder both(&sized, &control, "root/spot_new", false, "common_property_manager_id");
    EXPECT_EQ(stored(common(), "root/spot_new", "position"), "0; 0");
    EXPECT_EQ(sized.dimensions(), Dimensions2<int>(50, 50));
    both.set_position(Point2<int>(5, 6));
    EXPECT_EQ(sized.rect().left, 5);
    // Moving keeps the size, so the bottom edge is 6 + 50 = 56.
    EXPECT_EQ(sized.rect().bottom, 56);
}

TEST_F(ControlHolders, LayoutBindingCreatesAndFollows)
{
    // A fresh node gets the present position; the rectangle holder raises an empty size to its minimum of 50.
    Control fresh("root/fresh_control");
    ASSERT_NE(fresh.property_holder(), nullptr);
    EXPECT_EQ(fresh.property_holder()->path(), "root/fresh_control");
    // A control created with just a path is bound to the language manager, so the new node appears
    // there and not in the common file.
    EXPECT_EQ(stored(lang(), "root/fresh_control", "position"), "0; 0");
    EXPECT_EQ(stored(lang(), "root/fresh_control", "dimensions"), "50; 50");
    EXPECT_EQ(fresh.dimensions(), Dimensions2<int>(50, 50));

    Control panel("root/panel");
    EXPECT_EQ(panel.position(), Point2<int>(11, 12));
    EXPECT_EQ(panel.dimensions(), Dimensions2<int>(13, 14));
    // Writing to the property moves the control directly, with no call on the control or its
    // holder.
    lang().find_node("root/panel")->own_property("position")->set_value("21; 22");
    // The negative width is raised to 0 while the height of 9 is taken, so one bad component does
    // not discard the other.
    lang().find_node("root/panel")->own_property("dimensions")->set_value("-5; 9");
    EXPECT_EQ(panel.position(), Point2<int>(21, 22));
    EXPECT_EQ(panel.dimensions(), Dimensions2<int>(0, 9));

    ControlPropertyHolder* holder = panel.property_holder();
    EXPECT_EQ(holder->dimensions(), Dimensions2<int>(0, 9));
    // Without a parent, the screen position equals the control's own position.
    EXPECT_EQ(holder->screen_position(), Point2<int>(21, 22));
    panel.set_layout_editable(true);
    EXPECT_FALSE(holder->is_editable()); // visible and editable, but on no screen

    // No path, no binding.
    Control none("");
    EXPECT_EQ(none.property_holder(), nullptr);
}

TEST_F(ControlHolders, MultiInstancesIsNeverSaved)
{
    // The language manager's controls look for the mark in the common file.
    Control shared("root/shared");
    // The control above is bound to the language manager, yet the mark it finds and sets to
    // no_save belongs to the common file's node.
    EXPECT_TRUE(common().find_node("root/shared")->own_property("multi_instances")->no_save());
    // Naming the common manager makes the control read its rectangle from the same file as the
    // mark.
    Control in_common("root/shared", oxlin::kite::common_property_manager_id);
    EXPECT_EQ(in_common.position(), Point2<int>(3, 4));
    // The lookup finds nothing on a node that was not marked, so the mark is not handed to others.
    EXPECT_FALSE(common().find_node("root/stored")->property("multi_instances"));
}

} // namespace
