/*
 * Exercises an in-memory property tree: nodes hold named text values and inherit further values
 * through links to other nodes. A change to a value travels from its node through the inheriting
 * nodes to the updaters registered there, and the recorders keep what arrives in order. The
 * StyleTree fixture builds a button linked to one of two styles, while the plain tests build their
 * own small managers. Manager listeners here are locals, so they are removed again before they go
 * out of scope.
 */
#include <gtest/gtest.h>

#include <memory>

#include <boost/make_shared.hpp>

#include "kite_base/properties/property_holder.h"
#include "kite_base/properties/property_manager.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace {

using oxlin::properties::Properties;
using oxlin::properties::Property;
using oxlin::properties::PropertyHolder;
using oxlin::properties::PropertyManager;
using oxlin::properties::PropertyManagerEvents;
using properties_test::recorder;

// The node keeps the shared pointer; the raw one returned is good only as long as the property
// stays in its node.
Property* add(Properties* node, const std::string& name, const std::string& value)
{
    auto p = boost::make_shared<Property>(name, value);
    node->add_property(p);
    return p.get();
}

// A button node linked through "button_style" to one of two style nodes.
class StyleTree : public ::testing::Test {
protected:
    StyleTree()
    {
        normal = manager.create_node("root/button_styles/normal");
        add(normal, "font", "normal_font");
        add(normal, "color", "1; 2; 3");
        shop = manager.create_node("root/button_styles/shop");
        add(shop, "font", "shop_font");
        add(shop, "color", "4; 5; 6");
        button = manager.create_node("root/screen/button");
        style = add(button, "button_style", "root/button_styles/normal");
        // Marked as a link, the property moves the node's link whenever its value is set to
        // another path.
        style->set_link(true);
        // add_link resolves the path at the call, so the style nodes have to be created before
        // this point.
        button->add_link(style->value());
    }

    PropertyManager manager;
    Properties* normal;
    Properties* shop;
    Properties* button;
    Property* style;
};

TEST_F(StyleTree, LookupFindsOwnBeforeInherited)
{
    // Pointers are compared: lookup through a link yields the style's own Property object, not a
    // copy of it.
    EXPECT_EQ(button->property("font"), normal->property("font"));
    add(button, "font", "own_font");
    EXPECT_EQ(button->property("font")->value(), "own_font");
    EXPECT_EQ(button->property("missing"), nullptr);

    // A property found through the link belongs to the style: changing it changes the style.
    button->property("color")->set_value("9; 9; 9");
    EXPECT_EQ(normal->own_property("color")->value(), "9; 9; 9");
}

TEST_F(StyleTree, MovingTheLinkAnnouncesTheNewStyle)
{
    PropertyHolder holder(&manager, "root/screen/button");
    auto font = recorder();
    // Registers the recorder and hands it the current value at once, here the inherited
    // "normal_font", so the list does not start empty.
    holder.get_string("font", "x", font);
    ASSERT_EQ(font->values, (std::vector<std::string>{"normal_font"}));

    // A node inheriting from the button hears the new style's values too.
    Properties* child = manager.create_node("root/screen/child");
    ASSERT_EQ(child->add_link("root/screen/button"), button);
    auto child_font = recorder();
    // The holder serves here only as the key under which the updater is registered on the child;
    // it is itself bound to the button.
    child->add_value_listener("font", &holder, child_font);

    // One assignment has to do it all: take the button off the list of inheritors of normal, put
    // it on that of shop, keep its link count at one, and pass "shop_font" to the button's updater
    // and on to the child's.
    style->set_value("root/button_styles/shop");
    EXPECT_EQ(button->property("font")->value(), "shop_font");
    EXPECT_EQ(font->values.back(), "shop_font");
    EXPECT_EQ(child_font->values.back(), "shop_font");
    EXPECT_EQ(normal->inheritors().size(), 0u);
    ASSERT_EQ(shop->inheritors().size(), 1u);
    EXPECT_EQ(button->links().size(), 1u);

    // Registered by hand on a node the holder is not bound to, so it is also taken off by hand
    // while the holder still exists.
    child->remove_value_listeners(&holder);
}

TEST_F(StyleTree, StyleChangesReachEveryInheritorAndOnlyRealChangesNotify)
{
    struct Changes : PropertyManagerEvents {
        void on_changed(Property* p) override { names.push_back(p->name()); }
        std::vector<std::string> names;
    } changes;
    manager.add_listener(&changes);

    add(button, "color", "7; 7; 7"); // an own property does not stop the notification
    PropertyHolder holder(&manager, "root/screen/button");
    auto color = recorder();
    // Unlike get_string, add_value_listener does not deliver the current value, so the list
    // checked below holds nothing from before the change.
    button->add_value_listener("color", &holder, color);

    // The updater receives the style's new value, "8; 8; 8", although the button's own color is
    // "7; 7; 7".
    normal->own_property("color")->set_value("8; 8; 8");
    EXPECT_EQ(color->values, (std::vector<std::string>{"8; 8; 8"}));

    // Setting the same text again must add neither a value to the recorder nor a call to
    // on_changed, so both counts are compared with those from before.
    const std::size_t told = changes.names.size();
    normal->own_property("color")->set_value("8; 8; 8");
    EXPECT_EQ(color->values.size(), 1u);
    EXPECT_EQ(changes.names.size(), told);
    // The manager belongs to the fixture and outlives this local listener.
    manager.remove_listener(&changes);
}

TEST_F(StyleTree, RemovingAPropertyDropsItsUpdaters)
{
    PropertyHolder holder(&manager, "root/button_styles/normal");
    auto font = recorder();
    holder.get_string("font", "x", font);
    normal->remove_property("font");
    EXPECT_EQ(normal->own_property("font"), nullptr);
    EXPECT_TRUE(normal->value_listeners().empty());

    // A new property under the old name does not bring the dropped updater back: the recorder
    // still holds only the value it got at registration.
    Property* again = add(normal, "font", "new");
    again->set_value("newer");
    EXPECT_EQ(font->values, (std::vector<std::string>{"normal_font"}));
    normal->remove_property("never_there");
}

TEST(PropertyTree, LinkToAMissingPathStaysUnlinked)
{
    PropertyManager manager;
    Properties* node = manager.create_node("root/a");
    EXPECT_EQ(node->add_link("root/style"), nullptr);
    Properties* style = manager.create_node("root/style");
    add(style, "x", "1");
    // The failed link is not remembered, so a node created later under that path is not inherited
    // from, and remove_link finds nothing to remove.
    EXPECT_EQ(node->property("x"), nullptr);
    EXPECT_EQ(node->remove_link("root/style"), nullptr);
}

TEST(PropertyTree, LinksThatWouldCloseACycleAreRefused)
{
    PropertyManager manager;
    Properties* a = manager.create_node("root/a");
    Properties* b = manager.create_node("root/b");
    Properties* c = manager.create_node("root/c");
    // A link to itself is the shortest cycle. The next two links build the chain a, b, c, which a
    // link from c back to a would close.
    EXPECT_EQ(a->add_link("root/a"), nullptr);
    EXPECT_EQ(a->add_link("root/b"), b);
    EXPECT_EQ(b->add_link("root/c"), c);
    EXPECT_EQ(c->add_link("root/a"), nullptr);
    EXPECT_TRUE(c->links().empty());

    // With the cycle refused, a lookup miss and a change both end.
    EXPECT_EQ(a->property("nothing"), nullptr);
    Property* link = add(c, "style", "root/b");
    link->set_link(true);
    // Moving a link through its property is held to the same check as add_link. Both "root/b" and
    // "root/a" lead back to c, so c ends up with no link.
    link->set_value("root/a");
    EXPECT_TRUE(c->links().empty());
    add(c, "x", "1")->set_value("2");
    // The lookup crosses two links, from a over b to c, where "x" was changed from "1" to "2".
    EXPECT_EQ(a->property("x")->value(), "2");
}

TEST(PropertyTree, RemovedOrDestroyedNodesLeaveNoLinksBehind)
{
    PropertyManager manager;
    manager.create_node("root/style");
    Properties* a = manager.create_node("root/a");
    ASSERT_TRUE(a->add_link("root/style"));
    // Removing the node at the far end must also clear the link held by a, which would otherwise
    // point to a node that is gone.
    manager.remove_node("root/style");
    EXPECT_TRUE(a->links().empty());

    // A whole tree going at once (the manager destroyed) unlinks as it goes.
    auto other = std::make_unique<PropertyManager>();
    Properties* x = other->create_node("root/x");
    Properties* y = other->create_node("root/y");
    ASSERT_TRUE(x->add_link("root/y"));
    // "root/a" exists only in the first manager; a path is looked up in the node's own manager, so
    // the link fails.
    ASSERT_TRUE(y->add_link("root/a") == nullptr);
    other.reset();
}

TEST(PropertyTree, ManagerTellsItsListeners)
{
    struct Events : PropertyManagerEvents {
        void on_added(Properties* n) override { seen.push_back("added " + n->path()); }
        void on_removed(Properties* n) override { seen.push_back("removed " + n->path()); }
        void on_holder_added(PropertyHolder*) override { seen.push_back("holder added"); }
        void on_holder_removed(PropertyHolder*) override { seen.push_back("holder removed"); }
        std::vector<std::string> seen;
    } events;
    PropertyManager manager;
    manager.add_listener(&events);
    {
        // Binding to a path without a node creates the node, hence "added" comes before "holder
        // added".
        PropertyHolder holder(&manager, "root/n");
        // The holder is still in scope when its node goes, yet the expected list has "holder
        // removed" just once, after "removed".
        manager.remove_node("root/n");
    }
    manager.remove_listener(&events);
    manager.create_node("root/unheard");
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"added root/n", "holder added", "removed root/n", "holder removed"}));
}

TEST(PropertyTree, ManagerTracksModificationsAndReplacesNodesCleanly)
{
    PropertyManager manager;
    EXPECT_FALSE(manager.is_modified());
    Properties* first = manager.create_node("root/n");
    EXPECT_TRUE(manager.is_modified());
    PropertyHolder holder(&manager, "root/n");
    ASSERT_EQ(holder.properties(), first);

    // A node added under a taken path replaces the old one; the holder of the old one is unbound.
    manager.add_node(boost::make_shared<Properties>("root/n"));
    // The new node was allocated while the old one still existed, so the addresses must differ.
    // After the replacement, first is only compared, not dereferenced.
    EXPECT_NE(manager.find_node("root/n"), first);
    EXPECT_EQ(holder.properties(), nullptr);
    EXPECT_EQ(holder.path(), "");
    // An unbound holder answers with the default passed in.
    EXPECT_EQ(holder.get_int("x", 5), 5);
}

} // namespace
