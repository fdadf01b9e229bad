/*
 * Checks the holders that keep a rectangle's position and dimensions as text properties of a node.
 * The fixture registers common_xml as the common file, the holders work on its nodes, and the
 * results are read back as raw text from the tree, so that writing is tested apart from the
 * holder's own getters. The last test follows holders into and out of a globally installed
 * registry.
 */
#include <gtest/gtest.h>

#include "kite_base/properties/rect_property_holder.h"
#include <list>

#include "kite_base/properties/rect_holder_registry.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace {

using oxlin::kite::RectanglePropertyHolder;
using oxlin::kite::RectanglePropertyHolderBase;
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
        // Overriding SetUp replaces the base version, which installs the global selecter, so it
        // has to be called explicitly.
        SelecterTest::SetUp();
        register_files(common_xml, "");
    }
    std::string stored(const std::string& path, const std::string& name)
    {
        auto* p = common().find_node(path) ? common().find_node(path)->own_property(name) : nullptr;
        return p ? p->value() : "<none>";
    }
};

TEST_F(RectHolders, RectangleDefaultsAndEdits)
{
    // The width of 0 is replaced by the default of 50 while the given height stays, so (0, 20) is
    // stored as "50; 20".
    RectanglePropertyHolder holder("root/new", Point2<int>(3, 4), Dimensions2<int>(0, 20), true);
    EXPECT_EQ(stored("root/new", "position"), "3; 4");
    EXPECT_EQ(stored("root/new", "dimensions"), "50; 20");
    EXPECT_EQ(holder.dimensions(), Dimensions2<int>(50, 20));

    RectanglePropertyHolder plain("root/plain", true);
    EXPECT_EQ(stored("root/plain", "dimensions"), "50; 50");
    EXPECT_EQ(plain.screen_position(), Point2<int>(0, 0));
    EXPECT_TRUE(plain.is_editable());

    // The position already in the node, "10; 20", is what the holder reports, and a setter writes
    // through to the node.
    RectanglePropertyHolder existing("root/stored", "common_property_manager_id");
    EXPECT_EQ(existing.position(), Point2<int>(10, 20));
    existing.set_dimensions(Dimensions2<int>(7, 8));
    EXPECT_EQ(stored("root/stored", "dimensions"), "7; 8");
}

TEST_F(RectHolders, InheritedPositionIsEditedOnTheLinkedNode)
{
    oxlin::kite::KitePropertyHolder styled_node("root/styled", true);
    // Done before the rectangle holder is made, so that it finds the panel's "1; 2" through the
    // link.
    ASSERT_TRUE(styled_node.linked_node("style", ""));
    RectanglePropertyHolder holder("root/styled", true);
    EXPECT_EQ(holder.position(), Point2<int>(1, 2));
    // The edit goes to the node that owns the position; the styled node gets no copy of its own,
    // and others using the panel would see the change too.
    holder.set_position(Point2<int>(8, 9));
    EXPECT_EQ(stored("root/styles/panel", "position"), "8; 9");
    EXPECT_EQ(stored("root/styled", "position"), "<none>");
}

// Stands in for the layout editor, which keeps its holders in the same way.
class Registry : public oxlin::kite::RectangleHolderRegistry {
public:
    void add_holder(RectanglePropertyHolderBase* holder) override
    {
        // Removing first keeps each pointer in the list once: a repeated registration moves the
        // holder to the end.
        holders.remove(holder);
        holders.push_back(holder);
    }
    void remove_holder(RectanglePropertyHolderBase* holder) override { holders.remove(holder); }
    std::list<RectanglePropertyHolderBase*> holders;
};

TEST_F(RectHolders, RegisteredWithTheLayoutEditorWhileAlive)
{
    Registry editor;
    oxlin::kite::set_rectangle_holder_registry(&editor);
    {
        RectanglePropertyHolder a("root/a", true);
        RectanglePropertyHolder b("root/b", true);
        ASSERT_EQ(editor.holders.size(), 2u);
        // Holders register on construction, so the one made last is at the back.
        EXPECT_EQ(editor.holders.back(), &b);
    }
    EXPECT_TRUE(editor.holders.empty());
    // The global pointer refers to a local, so it is cleared before editor goes out of scope.
    // Holders made afterwards must work without a registry.
    oxlin::kite::set_rectangle_holder_registry(nullptr);
    RectanglePropertyHolder unregistered("root/c", true);
    EXPECT_TRUE(editor.holders.empty());
}

} // namespace
