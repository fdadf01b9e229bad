#pragma once
// A property manager owns the nodes of one property file: it loads them, saves them back, and keeps the file open
// for reading while it holds it. Observers (the external property window) hear about nodes, values and holders.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kite_base/properties/property_tree.h"
#include "platform/win32.h"

namespace oxlin::properties {

// Every operation does nothing here.
class PropertyManagerEvents {
public:
    virtual ~PropertyManagerEvents() = default;
    virtual void on_added(Properties*) {}
    virtual void on_removed(Properties*) {}
    virtual void on_changed(Property*) {}
    virtual void on_holder_added(PropertyHolder*) {}
    virtual void on_holder_removed(PropertyHolder*) {}
};

class PropertyManager {
public:
    using NodeMap = std::map<std::string, boost::shared_ptr<Properties>>;

    PropertyManager();
    // Closes the file and releases every node; holders still bound become unbound and forget the manager.
    virtual ~PropertyManager();
    PropertyManager(const PropertyManager&) = delete;
    PropertyManager& operator=(const PropertyManager&) = delete;

    // Drops every node (holders bound to them become unbound) and reads the file. Errors of the reader go on to
    // the caller.
    void load(const std::string& file_name);
    // Writes the file when the manager was modified since the last load or save, is not closed and has a name.
    void save();
    // Releases the file for good: the manager never saves again.
    void close_file();
    void set_modified() { modified_ = true; }

    bool is_modified() const { return modified_; }
    bool is_closed() const { return closed_; }
    bool has_file_handle() const { return file_ != INVALID_HANDLE_VALUE; }
    const std::string& file_name() const { return file_name_; }

    // Exact path; no lock.
    Properties* find_node(const std::string& path) const;
    Properties* create_node(const std::string& path);
    // Adopts the node (taking it from the manager it was in); a node stored under the same path is removed.
    void add_node(const boost::shared_ptr<Properties>& node);
    void remove_node(const std::string& path);
    const NodeMap& nodes() const { return nodes_; }

    void add_holder(PropertyHolder* holder);
    void remove_holder(PropertyHolder* holder);
    const std::set<PropertyHolder*>& holders() const { return holders_; }
    void add_listener(PropertyManagerEvents* listener);
    void remove_listener(PropertyManagerEvents* listener);

    // A property of one of the nodes changed.
    void on_property_changed(Property* property);

protected:
    // The file format; the base has none.
    virtual void read_file(const std::string& file_name);
    // False when the file could not be written (the manager then stays modified).
    virtual bool write_file(const std::string& file_name);

private:
    void open_file();
    void close_handle();
    void drop_nodes();
    // The listeners as they are now: a listener may unregister itself while it is told.
    std::vector<PropertyManagerEvents*> listeners_now() const;

    NodeMap nodes_;
    bool modified_ = false;
    bool closed_ = false;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::string file_name_;
    std::set<PropertyManagerEvents*> listeners_;
    std::set<PropertyHolder*> holders_;
    std::recursive_mutex lock_;
};

} // namespace oxlin::properties
