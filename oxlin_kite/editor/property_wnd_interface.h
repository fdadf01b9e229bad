#pragma once
// The two interfaces between the program and the external property-window library ("property_wnd", entry point
// "property_wnd_interface"). The library's entry point returns the window interface, which the program calls; the
// program hands the library a callback, which the library calls back. Both sides call across the library boundary
// by slot, so the order of the virtual operations is fixed, the operations neither side calls included.
//
// Nodes, properties, holders and managers are shared with the library by address. Main thread only.
#include <list>
#include <string>
#include <vector>

namespace oxlin::properties {
class Properties;
class Property;
class PropertyHolder;
class PropertyValueSelecter;
class PropertyView;
class PropertyWndInfoHolder;
} // namespace oxlin::properties

namespace oxlin::kite {
class KitePropertyManager;
}

namespace oxlin::prop_wnd {

using NodeList = std::list<properties::Properties*>;
using NodeVector = std::vector<properties::Properties*>;
// A style of the window's own: the library gives the texts their meaning.
using StyleValue = std::string;

class PropertyWndCallback;

class PropertyWndInterface {
public:
    // Slot 0; the program never calls it.
    virtual void reserved_slot_0() = 0;
    // Null before the library is freed.
    virtual void set_callback(PropertyWndCallback* callback) = 0;
    // Slot 2; the program never calls it.
    virtual void reserved_slot_2() = 0;
    // The developer clicked these nodes at a point in screen coordinates.
    virtual void offer_nodes(const NodeList& nodes, int x, int y) = 0;
    // Null when the window has no selection to give.
    virtual NodeVector* selected_nodes() = 0;
    virtual void select_nodes(const NodeList& nodes) = 0;
    virtual void add_to_selection(const NodeList& nodes) = 0;
    virtual void clear_selection() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Slots 10 and 11; the program never calls them.
    virtual void reserved_slot_10() = 0;
    virtual void reserved_slot_11(int) = 0;
    virtual void property_changed(properties::Property* property) = 0;
    virtual void node_added(properties::Properties* node) = 0;
    virtual void node_removed(properties::Properties* node) = 0;
    virtual void holder_added(properties::PropertyHolder* holder) = 0;
    virtual void holder_removed(properties::PropertyHolder* holder) = 0;
    virtual void manager_registered(kite::KitePropertyManager* manager) = 0;
    virtual void manager_unregistered(kite::KitePropertyManager* manager) = 0;
    // Slot 19; the program never calls it.
    virtual void reserved_slot_19(int) = 0;

protected:
    // The library owns its window; the program never deletes it.
    ~PropertyWndInterface() = default;
};

class PropertyWndCallback {
public:
    virtual ~PropertyWndCallback() = default;
    virtual int node_count() = 0;
    // Throws std::out_of_range for an index past the end.
    virtual properties::Properties* node_at(unsigned index) = 0;
    virtual bool has_holders(properties::Properties* node) = 0;
    virtual bool saves_window_pos() = 0;
    virtual bool is_widescreen() = 0;
    virtual properties::PropertyValueSelecter* value_selecter(const std::string& path, const std::string& name) = 0;
    virtual properties::PropertyView* property_view(const std::string& path, const std::string& name) = 0;
    virtual properties::PropertyWndInfoHolder* info_holder() = 0;
    virtual const StyleValue* style(const std::string& name) = 0;
    virtual const StyleValue* sub_style(const std::string& name, const std::string& sub_name) = 0;
    virtual void set_value(properties::Property* property, const std::string& value) = 0;
    virtual void copy_nodes(const char* from, const char* to) = 0;
    virtual void remove_node(const char* path) = 0;
    virtual std::vector<std::string>* query_strings(const std::string& key) = 0;
    virtual void send_strings(const std::string& a, const std::string& b) = 0;
    virtual void save_all() = 0;
    virtual void refresh() = 0;
};

// The library's entry point.
using PropertyWndEntry = PropertyWndInterface* (*)();

} // namespace oxlin::prop_wnd
