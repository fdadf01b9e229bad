#include <gtest/gtest.h>

#include "oxlin/kite/properties/basic_spot.h"
#include "oxlin/kite/properties/control.h"
#include "oxlin/kite/properties/rect_property_holder.h"
#include "oxlin/kite/properties/visual_holders_manager.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace {

using oxlin::kite::BasicSpot;
using oxlin::kite::Control;
using oxlin::kite::KiteVisualHoldersManager;
using oxlin::kite::PropertyControlHolder;
using oxlin::kite::PropertySpotHolder;
using oxlin::kite::RectanglePropertyHolder;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

const char* const common_xml = R"(<root>
  <stored position="10; 20" dimensions="30; 40"/>
  <styles><panel position="1; 2"/></styles>
  <styled style="root/styles/panel"/>
</root>)";

class RectHolders : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        register_files(common_xml, "");
    }
    std::string stored(const std::string& path, const std::string& name)
    {
        auto* p = common().find_node(path) ? common().find_node(path)->own_property(name) : nullptr;
        return p ? p->value() : "<none>";
    }
};

struct CountingSpot : BasicSpot {
    int resized = 0;
    void on_resized() override { ++resized; }
};

TEST_F(RectHolders, RectangleDefaultsAndEdits)
{
    RectanglePropertyHolder holder("root/new", Point2<int>(3, 4), Dimensions2<int>(0, 20), true);
    EXPECT_EQ(stored("root/new", "position"), "3; 4");
    EXPECT_EQ(stored("root/new", "dimensions"), "50; 20");
    EXPECT_EQ(holder.dimensions(), Dimensions2<int>(50, 20));

    RectanglePropertyHolder plain("root/plain", true);
    EXPECT_EQ(stored("root/plain", "dimensions"), "50; 50");
    EXPECT_EQ(plain.screen_position(), Point2<int>(0, 0));
    EXPECT_TRUE(plain.is_editable());

    RectanglePropertyHolder existing("root/stored", "common_property_manager_id");
    EXPECT_EQ(existing.position(), Point2<int>(10, 20));
    existing.set_dimensions(Dimensions2<int>(7, 8));
    EXPECT_EQ(stored("root/stored", "dimensions"), "7; 8");
}

TEST_F(RectHolders, ControlFollowsItsProperties)
{
    Control parent;
    parent.set_position(Point2<int>(100, 100));
    Control control(&parent);
    control.set_position(Point2<int>(1, 1));
    control.set_dimensions(Dimensions2<int>(60, 70));
    {
        PropertyControlHolder holder(&control, "root/stored", true);
        EXPECT_EQ(control.position(), Point2<int>(10, 20));
        EXPECT_EQ(control.dimensions(), Dimensions2<int>(30, 40));

        holder.set_position(Point2<int>(5, 6));
        EXPECT_EQ(stored("root/stored", "position"), "5; 6");
        EXPECT_EQ(control.position(), Point2<int>(5, 6));
        EXPECT_EQ(holder.screen_position(), Point2<int>(105, 106));
        EXPECT_FALSE(holder.is_editable()); // no screen on top

        common().find_node("root/stored")->own_property("dimensions")->set_value("oops");
        EXPECT_EQ(control.dimensions(), Dimensions2<int>(30, 40));
    }
    // A node without properties takes the control's rectangle, and the control stays put.
    Control other;
    other.set_position(Point2<int>(7, 8));
    other.set_dimensions(Dimensions2<int>(9, 10));
    PropertyControlHolder holder(&other, "root/fresh", true);
    EXPECT_EQ(stored("root/fresh", "position"), "7; 8");
    EXPECT_EQ(stored("root/fresh", "dimensions"), "9; 10");
    EXPECT_EQ(other.position(), Point2<int>(7, 8));
}

TEST_F(RectHolders, SpotHolders)
{
    Control control;
    control.set_position(Point2<int>(50, 60));
    CountingSpot spot;
    spot.set_dimensions(Dimensions2<int>(5, 5));
    const int resized = spot.resized;
    PropertySpotHolder only_position(&spot, &control, "root/stored", true, true);
    EXPECT_EQ(spot.rect().left, 10);
    EXPECT_EQ(spot.rect().top, 20);
    EXPECT_EQ(spot.dimensions(), Dimensions2<int>(5, 5));
    only_position.set_dimensions(Dimensions2<int>(11, 12));
    EXPECT_EQ(spot.resized, resized);
    EXPECT_EQ(only_position.screen_position(), Point2<int>(60, 80));

    BasicSpot sized;
    PropertySpotHolder both(&sized, &control, "root/spot_new", false, "common_property_manager_id");
    EXPECT_EQ(stored("root/spot_new", "position"), "0; 0");
    EXPECT_EQ(sized.dimensions(), Dimensions2<int>(50, 50));
    both.set_position(Point2<int>(5, 6));
    EXPECT_EQ(sized.rect().left, 5);
    EXPECT_EQ(sized.rect().bottom, 56);
}

TEST_F(RectHolders, InheritedPositionIsEditedOnTheLinkedNode)
{
    oxlin::kite::KitePropertyHolder styled_node("root/styled", true);
    ASSERT_TRUE(styled_node.linked_node("style", ""));
    RectanglePropertyHolder holder("root/styled", true);
    EXPECT_EQ(holder.position(), Point2<int>(1, 2));
    holder.set_position(Point2<int>(8, 9));
    EXPECT_EQ(stored("root/styles/panel", "position"), "8; 9");
    EXPECT_EQ(stored("root/styled", "position"), "<none>");
}

TEST_F(RectHolders, RegisteredWithTheLayoutEditorWhileAlive)
{
    KiteVisualHoldersManager editor;
    KiteVisualHoldersManager::set_instance(&editor);
    {
        RectanglePropertyHolder a("root/a", true);
        RectanglePropertyHolder b("root/b", true);
        ASSERT_EQ(editor.holders().size(), 2u);
        EXPECT_EQ(editor.holders().back(), &b);
        editor.add_holder(&a);
        EXPECT_EQ(editor.holders().back(), &a);
        EXPECT_EQ(editor.holders().size(), 2u);
    }
    EXPECT_TRUE(editor.holders().empty());
    KiteVisualHoldersManager::set_instance(nullptr);
    EXPECT_FALSE(KiteVisualHoldersManager::is_editing());
}

} // namespace
