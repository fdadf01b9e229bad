/*
 * Tests the bridge between the program and the property window library: when it loads and unloads,
 * which calls reach the window, and how the callback keeps its list of nodes. The first use of the
 * bridge loads the library and hands the window its callback. Showing the window refreshes the
 * callback's node list, and from then on changes in the property managers update the list and are
 * forwarded. The fake window's log is the main evidence, so tests clear it after setup calls or
 * include those calls in the expected log.
 */
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "oxlin_kite/editor/property_wnd_hints.h"
#include "kite_base/properties/kite_property_holder.h"
#include "tests/oxlin_kite/editor/editor_test_support.h"

namespace {

using editor_test::FakeWindow;
using editor_test::Log;
using oxlin::kite::property_wnd;
using oxlin::kite::PropertyWndCallback;
using oxlin::properties::Properties;

// The nodes a and f are in both files, while only, fx and g are in this one alone. The name fx
// begins like f, so a copy of f that matched paths by bare prefix would wrongly take it along.
const char* const editor_common_xml = R"(<root>
  <a x="1"/>
  <only c="1"/>
  <f v="1"><a w="2"/></f>
  <fx c="3"/>
  <g v="old"/>
</root>)";
const char* const editor_lang_xml = R"(<root>
  <a t="A"/>
  <f><l t="x"/></f>
</root>)";

class PropertyWndTest : public editor_test::WithPropertyWnd {
protected:
    void SetUp() override
    {
        WithPropertyWnd::SetUp();
        register_files(editor_common_xml, editor_lang_xml);
    }
    PropertyWndCallback& callback() { return property_wnd().callback(); }
    // Keeps the callback's order and repeats a path that is listed for both files, as root/a is.
    std::vector<std::string> listed_paths()
    {
        std::vector<std::string> paths;
        for (int i = 0; i < callback().node_count(); ++i)
            paths.push_back(callback().node_at(static_cast<unsigned>(i))->path());
        return paths;
    }
    // A missing node and a missing property give the same marker, so expected values cannot
    // confuse absence with an empty value.
    std::string value(bool common_file, const std::string& path, const std::string& name)
    {
        Properties* n = node(path, common_file);
        oxlin::properties::Property* p = n ? n->own_property(name) : nullptr;
        return p ? p->value() : "<none>";
    }
};

// Without the library, or with an entry point that gives no window, the bridge is inert.
TEST_F(PropertyWndTest, WithoutAWindowEveryOperationDoesNothing)
{
    // The first pass has no library at all. In the second it loads, but its entry point returns
    // null.
    for (const bool library_off : {true, false}) {
        SCOPED_TRACE(library_off ? "library off" : "entry gives null");
        oxlin::kite::testing::reset_property_wnd();
        platform::testing::set_library_enabled("property_wnd", !library_off);
        editor_test::window_missing = !library_off;
        window.log.clear();

        auto& bridge = property_wnd();
        EXPECT_FALSE(bridge.is_available());
        bridge.show();
        EXPECT_FALSE(bridge.is_shown());
        bridge.select(node("root/a"));
        bridge.add_to_selection(node("root/a"));
        bridge.offer(node("root/a"), 1, 2);
        bridge.clear_selection();
        bridge.hide();
        std::list<Properties*> out;
        EXPECT_FALSE(bridge.selection(out));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(callback().node_count(), 0); // never refreshed
        selecter.register_property_manager("extra", "");
        EXPECT_TRUE(window.log.empty());
        oxlin::kite::testing::reset_property_wnd();
        // After the reset no load is left over, even where the library was loaded and gave no
        // window.
        EXPECT_EQ(platform::testing::library_load_count("property_wnd"), 0);
    }
}

TEST_F(PropertyWndTest, LoadsOnceShowsAfterRefreshAndUnloadsCleanly)
{
    auto& bridge = property_wnd();
    selecter.register_property_manager("early", ""); // before the library is loaded: not told
    EXPECT_TRUE(window.log.empty());

    bridge.show();
    bridge.hide();
    bridge.show();
    EXPECT_TRUE(bridge.is_shown());
    // Showing twice sets the callback once, because the library and its window are kept between
    // calls.
    EXPECT_EQ(window.log, (Log{"set_callback", "show", "hide", "show"}));
    EXPECT_EQ(window.callback, &callback());
    EXPECT_EQ(platform::testing::library_load_count("property_wnd"), 1);
    // The common file's nodes, then the language file's (managers in the order of their ids).
    EXPECT_EQ(listed_paths(), (std::vector<std::string>{"root/a", "root/f", "root/f/a", "root/fx", "root/g",
                                                        "root/only", "root/a", "root/f/l"}));
    bridge.hide();
    EXPECT_FALSE(bridge.is_shown());

    oxlin::kite::testing::reset_property_wnd();
    // The window is told to drop its callback before the library goes, so it is not left holding a
    // pointer to it.
    EXPECT_EQ(window.log.back(), "set_callback(null)");
    EXPECT_EQ(platform::testing::library_load_count("property_wnd"), 0);
    // The callback stopped listening: a change is reported to nobody.
    window.log.clear();
    common().create_node("root/after");
    EXPECT_TRUE(window.log.empty());
}

TEST_F(PropertyWndTest, NodesGoWithTheirCounterpartInTheOtherFile)
{
    auto& bridge = property_wnd();
    bridge.offer(node("root/a"), 5, 6);
    bridge.select(node("root/a", false));
    bridge.add_to_selection(node("root/only"));
    // The node passed in comes first and its counterpart second, whichever file it belongs to. A
    // node without a counterpart goes alone.
    EXPECT_EQ(window.log, (Log{"set_callback", "offer root/a@common root/a@lang at 5,6",
                               "select root/a@lang root/a@common", "add root/only@common"}));
}

TEST_F(PropertyWndTest, SelectionAppendsWhatTheWindowHolds)
{
    auto& bridge = property_wnd();
    std::list<Properties*> out{node("root/g")};
    // The result says whether the window had anything selected. What the caller's list already
    // held stays in it, here and when the window has no vector at all.
    EXPECT_FALSE(bridge.selection(out)); // an empty vector
    window.selection = {node("root/a"), node("root/fx")};
    EXPECT_TRUE(bridge.selection(out));
    EXPECT_EQ(out, (std::list<Properties*>{node("root/g"), node("root/a"), node("root/fx")}));
    window.no_vector = true;
    EXPECT_FALSE(bridge.selection(out));
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(PropertyWndTest, ManagerEventsAreCountedAndForwarded)
{
    auto& bridge = property_wnd();
    bridge.show();
    window.log.clear();
    {
        // The holder lives just for this scope, so its creation, a change of value and its end
        // each leave one line in the log.
        oxlin::kite::KitePropertyHolder holder("root/fx", true);
        EXPECT_TRUE(callback().has_holders(node("root/fx")));
        node("root/fx")->own_property("c")->set_value("4");
    }
    EXPECT_FALSE(callback().has_holders(node("root/fx")));
    common().create_node("root/new");
    EXPECT_EQ(listed_paths().back(), "root/new");
    common().remove_node("root/new");
    const std::vector<std::string> after = listed_paths();
    EXPECT_EQ(std::count(after.begin(), after.end(), "root/new"), 0);
    // A holder whose node was never counted is not reported.
    oxlin::properties::PropertyHolder stray(nullptr, "root/none");
    // Nothing was counted for root/none, so the call must not produce a holder_removed line. The
    // full log below confirms it.
    callback().on_holder_removed(&stray);
    EXPECT_EQ(window.log, (Log{"holder_added root/fx", "changed c", "holder_removed root/fx", "node_added root/new",
                               "node_removed root/new"}));
}

TEST_F(PropertyWndTest, AManagerRegisteredAfterTheRefreshIsNotListened)
{
    auto& bridge = property_wnd();
    bridge.show();
    const int listed = callback().node_count();
    window.log.clear();
    // The window hears of the new manager, but the callback attaches to managers during a refresh.
    // Until then a node created there is neither listed nor forwarded.
    selecter.register_property_manager("extra", "");
    oxlin::kite::properties_of_manager("extra")->create_node("root/late");
    EXPECT_EQ(callback().node_count(), listed);
    EXPECT_EQ(window.log, (Log{"manager_registered"}));

    callback().refresh();
    EXPECT_EQ(callback().node_count(), listed + 1);
    // An unregistered manager takes its nodes out of the list before they go.
    selecter.unregister_property_manager(oxlin::kite::lang_property_manager_id);
    // The refresh added root/late. The language file takes two entries away, root/a and root/f/l.
    EXPECT_EQ(callback().node_count(), listed - 2 + 1);
    EXPECT_EQ(window.log.back(), "manager_unregistered");
    for (const std::string& path : listed_paths())
        EXPECT_NE(path, "root/f/l");
}

TEST_F(PropertyWndTest, CopyTakesTheNodeAndItsSubtreeIntoTheTargetFile)
{
    callback().refresh();
    // The property v replaces g's old value, and the children a and l arrive as g/a and g/l, each
    // in the file it came from. Were fx treated as part of f, it would appear as gx.
    callback().copy_nodes("root/f", "root/g");
    EXPECT_EQ(value(true, "root/g", "v"), "1"); // an existing property takes the value
    EXPECT_EQ(value(true, "root/g/a", "w"), "2");
    EXPECT_EQ(value(false, "root/g/l", "t"), "x"); // language nodes stay in the language file
    EXPECT_EQ(node("root/g/l"), nullptr);
    EXPECT_EQ(node("root/gx"), nullptr);
    EXPECT_EQ(value(true, "root/f", "v"), "1");

    // No node under the target outside the language file: the node is copied into its own file.
    callback().copy_nodes("root/fx", "root/h");
    EXPECT_EQ(value(true, "root/h", "c"), "3");
    EXPECT_EQ(node("root/h", false), nullptr);
}

TEST_F(PropertyWndTest, RemoveSaveAndTheExtensionFunctions)
{
    callback().refresh();
    // Removal by path takes the node out of both files and out of the list.
    callback().remove_node("root/a");
    EXPECT_EQ(node("root/a"), nullptr);
    EXPECT_EQ(node("root/a", false), nullptr);
    for (const std::string& path : listed_paths())
        EXPECT_NE(path, "root/a");

    callback().set_value(node("root/g")->own_property("v"), "saved");
    // A null property is accepted and ignored.
    callback().set_value(nullptr, "ignored");
    // Saving is checked by reading the file back from disk, not through the property tree.
    callback().save_all();
    std::ifstream in(common_file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("saved"), std::string::npos);

    // The caller gets an empty vector and not null, so it may use the result without a check.
    std::vector<std::string>* strings = callback().query_strings("key");
    ASSERT_NE(strings, nullptr);
    EXPECT_TRUE(strings->empty());
    callback().send_strings("a", "b");

    EXPECT_NO_THROW(callback().node_at(static_cast<unsigned>(callback().node_count() - 1)));
    try {
        // The count itself is the first invalid index. The exception is caught by hand because its
        // text is checked as well as its type.
        callback().node_at(static_cast<unsigned>(callback().node_count()));
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
}

TEST_F(PropertyWndTest, HintsAnswerNullWithoutTheirHolders)
{
    EXPECT_EQ(callback().value_selecter("p", "n"), nullptr);
    EXPECT_EQ(callback().property_view("p", "n"), nullptr);
    EXPECT_EQ(callback().style("s"), nullptr);
    EXPECT_EQ(callback().sub_style("s", "t"), nullptr);
    EXPECT_EQ(callback().info_holder(), nullptr);
    EXPECT_FALSE(callback().has_holders(nullptr));
}

TEST(PropertyWndInfoHolder, MadeOnceAndReleasedToNull)
{
    using namespace oxlin::properties;
    release_property_wnd_info_holder(); // nothing held: nothing happens
    create_property_wnd_info_holder();
    PropertyWndInfoHolder* first = property_wnd_info_holder();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->image(), nullptr);
    // A second creation keeps the existing object, so pointers handed out earlier stay valid until
    // the release.
    create_property_wnd_info_holder();
    EXPECT_EQ(property_wnd_info_holder(), first);
    EXPECT_EQ(property_wnd().callback().info_holder(), first);
    release_property_wnd_info_holder();
    EXPECT_EQ(property_wnd_info_holder(), nullptr);
    EXPECT_EQ(property_wnd().callback().info_holder(), nullptr);
    // This test does not use the fixture, so it resets the bridge it touched through the callback
    // itself.
    oxlin::kite::testing::reset_property_wnd();
}

} // namespace
