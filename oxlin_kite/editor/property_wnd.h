#pragma once
// The program's side of the external property window: `PropertyWnd` loads the library "property_wnd" once and
// calls the window it supplies, and `PropertyWndCallback` is what the window calls back to read the property
// nodes, ask for editor hints and change the property files. The callback also listens to the property managers
// and forwards their events to the window.
//
// Without the library (always so on Linux, where nothing registers it) every operation does nothing and answers
// false or null, and the game runs unchanged. Main thread only.
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxlin_kite/editor/property_wnd_interface.h"
#include "kite_base/properties/property_manager.h"
#include "platform/win32.h"

namespace oxlin::kite {

class KitePropertyManager;

class PropertyWndCallback : public prop_wnd::PropertyWndCallback, public properties::PropertyManagerEvents {
public:
    using QueryFunction = std::function<void(const std::string& key, std::vector<std::string>& strings)>;
    using SendFunction = std::function<void(const std::string& a, const std::string& b)>;

    PropertyWndCallback();
    ~PropertyWndCallback() override;

    int node_count() override;
    properties::Properties* node_at(unsigned index) override;
    bool has_holders(properties::Properties* node) override;
    bool saves_window_pos() override;
    bool is_widescreen() override;
    properties::PropertyValueSelecter* value_selecter(const std::string& path, const std::string& name) override;
    properties::PropertyView* property_view(const std::string& path, const std::string& name) override;
    properties::PropertyWndInfoHolder* info_holder() override;
    const prop_wnd::StyleValue* style(const std::string& name) override;
    const prop_wnd::StyleValue* sub_style(const std::string& name, const std::string& sub_name) override;
    void set_value(properties::Property* property, const std::string& value) override;
    // Copies the node of the path and the nodes below it to the other path: language nodes within the language
    // file, the others into the manager of the first non-language node under the target path (or, with none,
    // into their own manager).
    void copy_nodes(const char* from, const char* to) override;
    void remove_node(const char* path) override;
    std::vector<std::string>* query_strings(const std::string& key) override;
    void send_strings(const std::string& a, const std::string& b) override;
    void save_all() override;
    // Lists the nodes of every registered manager anew, counts their holders and starts listening to them.
    void refresh() override;

    void on_added(properties::Properties* node) override;
    void on_removed(properties::Properties* node) override;
    void on_changed(properties::Property* property) override;
    void on_holder_added(properties::PropertyHolder* holder) override;
    void on_holder_removed(properties::PropertyHolder* holder) override;

    // Events are forwarded to the window while it is set.
    void set_window(prop_wnd::PropertyWndInterface* window) { window_ = window; }
    prop_wnd::PropertyWndInterface* window() const { return window_; }
    void set_extension_functions(QueryFunction query, SendFunction send);
    // A manager going away takes its nodes with it: they leave the list and the counts.
    void forget_manager(KitePropertyManager* manager);
    // Stops listening to every registered manager.
    void stop_listening();

private:
    std::vector<properties::Properties*> nodes_;
    std::map<properties::Properties*, int> holder_counts_;
    prop_wnd::PropertyWndInterface* window_ = nullptr;
    QueryFunction query_;
    SendFunction send_;
    std::vector<std::string> strings_;
};

class PropertyWnd {
public:
    class Impl;

    PropertyWnd();
    // Tells the window to drop the callback and frees the library.
    ~PropertyWnd();
    PropertyWnd(const PropertyWnd&) = delete;
    PropertyWnd& operator=(const PropertyWnd&) = delete;

    // At most once per process: a failed load is not tried again.
    void load_library();
    bool is_shown() const;
    bool is_available();
    void show();
    void hide();
    // Appends the window's selected nodes; true when there was at least one.
    bool selection(std::list<properties::Properties*>& out);
    // Each passes the node with its counterpart in the other of the common and the language files.
    void select(properties::Properties* node);
    void add_to_selection(properties::Properties* node);
    void offer(properties::Properties* node, int x, int y);
    void clear_selection();
    // Only once the library is loaded.
    void on_manager_registered(KitePropertyManager* manager);
    void on_manager_unregistered(KitePropertyManager* manager);

    PropertyWndCallback& callback();

private:
    std::unique_ptr<Impl> impl_;
};

// The one bridge, made on first use.
PropertyWnd& property_wnd();
// The framework application's destructor ends it; the next property_wnd() makes a new one.
void destroy_property_wnd();

} // namespace oxlin::kite
