#pragma once
// Pieces shared by the editor tests: a property window library that records what the program asks of it (it
// keeps the selection as a real window would), and a fixture with the common and the language property files,
// an 800 x 600 application with its widget manager, and the library switched on for the test only.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appframework/app/kite_app_base.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/editor/editor_testing.h"
#include "oxlin_kite/editor/property_wnd.h"
#include "oxlin_kite/editor/property_wnd_interface.h"
#include "kite_base/properties/property_holder.h"
#include "kite_base/properties/property_tree.h"
#include "platform/module/loader.h"
#include "platform/module/loader_testing.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace editor_test {

using Log = std::vector<std::string>;
using oxlin::properties::Properties;

class FakeWindow final : public oxlin::prop_wnd::PropertyWndInterface {
public:
    void reserved_slot_0() override { log.push_back("reserved"); }
    void set_callback(oxlin::prop_wnd::PropertyWndCallback* c) override
    {
        callback = c;
        log.push_back(c ? "set_callback" : "set_callback(null)");
    }
    void reserved_slot_2() override { log.push_back("reserved"); }
    void offer_nodes(const oxlin::prop_wnd::NodeList& nodes, int x, int y) override
    {
        offered.assign(nodes.begin(), nodes.end());
        log.push_back("offer " + paths(nodes) + " at " + std::to_string(x) + "," + std::to_string(y));
    }
    oxlin::prop_wnd::NodeVector* selected_nodes() override { return no_vector ? nullptr : &selection; }
    void select_nodes(const oxlin::prop_wnd::NodeList& nodes) override
    {
        selection.assign(nodes.begin(), nodes.end());
        log.push_back("select " + paths(nodes));
    }
    void add_to_selection(const oxlin::prop_wnd::NodeList& nodes) override
    {
        selection.insert(selection.end(), nodes.begin(), nodes.end());
        log.push_back("add " + paths(nodes));
    }
    void clear_selection() override
    {
        selection.clear();
        log.push_back("clear");
    }
    void show() override { log.push_back("show"); }
    void hide() override { log.push_back("hide"); }
    void reserved_slot_10() override { log.push_back("reserved"); }
    void reserved_slot_11(int) override { log.push_back("reserved"); }
    void property_changed(oxlin::properties::Property* p) override { log.push_back("changed " + p->name()); }
    void node_added(Properties* node) override { log.push_back("node_added " + node->path()); }
    void node_removed(Properties* node) override { log.push_back("node_removed " + node->path()); }
    void holder_added(oxlin::properties::PropertyHolder* h) override { log.push_back("holder_added " + h->path()); }
    void holder_removed(oxlin::properties::PropertyHolder* h) override { log.push_back("holder_removed " + h->path()); }
    void manager_registered(oxlin::kite::KitePropertyManager*) override { log.push_back("manager_registered"); }
    void manager_unregistered(oxlin::kite::KitePropertyManager*) override { log.push_back("manager_unregistered"); }
    void reserved_slot_19(int) override { log.push_back("reserved"); }

    template <class Nodes>
    static std::string paths(const Nodes& nodes)
    {
        std::string text;
        for (Properties* node : nodes)
            text += (text.empty() ? "" : " ") + node->path() + "@" + (node->manager() ? manager_name(node) : "?");
        return text;
    }
    static std::string manager_name(Properties* node)
    {
        return node->manager() == oxlin::kite::common_properties() ? "common" : "lang";
    }

    Log log;
    oxlin::prop_wnd::PropertyWndCallback* callback = nullptr;
    oxlin::prop_wnd::NodeVector selection;
    std::vector<Properties*> offered;
    bool no_vector = false;
};

// The library's one window; the entry point answers null while `window_missing` is set.
FakeWindow& fake_window();
extern bool window_missing;

// Holds the keys "asked of the system".
struct SystemKeys {
    SystemKeys()
    {
        oxlin::kite::testing::set_system_key_query([this](int key) { return held.count(key) != 0; });
    }
    ~SystemKeys() { oxlin::kite::testing::set_system_key_query(nullptr); }
    std::set<int> held;
};

class WithPropertyWnd : public properties_test::SelecterTest {
protected:
    WithPropertyWnd();
    void SetUp() override;
    void TearDown() override;
    // The node of the path in the common (else the language) file.
    Properties* node(const std::string& path, bool common = true);

    Kite::KiteAppBase app;
    Kite::WidgetManager& manager;
    FakeWindow& window;
};

} // namespace editor_test
