#pragma once
// A property holder binds one node of a property file to an object: the object asks for typed values by name, each
// with a default (created in the node when missing) and an updater that is called at once and on every change.
#include <string>
#include <utility>
#include <vector>

#include "kite_base/properties/property_tree.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::properties {

class PropertyHolder {
public:
    // Binds the manager's node at the path, creating an empty one when there is none. Without a manager the
    // holder is unbound from the start.
    PropertyHolder(PropertyManager* manager, const std::string& path);
    // A linked holder on a node that the parent's link property leads to.
    PropertyHolder(PropertyManager* manager, PropertyHolder* parent, Properties* node);
    virtual ~PropertyHolder();
    PropertyHolder(const PropertyHolder&) = delete;
    PropertyHolder& operator=(const PropertyHolder&) = delete;

    // The bound node; null once the manager has dropped it.
    Properties* properties() const { return node_; }
    // The node's path, empty when unbound.
    const std::string& path() const;
    PropertyManager* manager() const { return manager_; }
    PropertyHolder* parent() const { return parent_; }

    // The value text of the property (created with the default when missing); the updater, when given, is called
    // with it now and on every later change. Unbound: the default, and the updater is not called.
    virtual std::string get_string(const std::string& name, const std::string& default_value,
                                   const UpdaterPtr& updater = UpdaterPtr());
    bool get_bool(const std::string& name, bool default_value, const UpdaterPtr& updater = UpdaterPtr());
    int get_int(const std::string& name, int default_value, const UpdaterPtr& updater = UpdaterPtr());
    float get_float(const std::string& name, float default_value, const UpdaterPtr& updater = UpdaterPtr());

    // Reads the text property as a node path and makes it a link property: the node then inherits what it lacks
    // from that node. Returns the linked node, or null (unbound, or no node at that path).
    Properties* linked_node(const std::string& name, const std::string& default_path);
    // As linked_node, creating an empty node at the path when there is none.
    Properties* linked_node_or_create(const std::string& name, const std::string& default_path);

protected:
    // The property of that name found by the node's lookup, created with the default when missing; registers the
    // updater (a linked holder registers under its parent).
    Property* bind_property(const std::string& name, const std::string& default_value, const UpdaterPtr& updater);
    // Stores the editor type of a read in the property view registry, when there is one.
    void register_view(const std::string& name, const char* editor_type) const;

private:
    friend class PropertyManager;

    // Called by the manager when it drops the node, or when the manager itself goes.
    void unbind() { node_ = nullptr; }
    void forget_manager() { manager_ = nullptr; }
    void drop_linked_registrations();

    PropertyManager* manager_ = nullptr;
    Properties* node_ = nullptr;
    PropertyHolder* parent_ = nullptr;
    // Linked holders made under this one; they forget their parent when it goes.
    std::vector<PropertyHolder*> children_;
    // What this linked holder registered in its parent's node, dropped with it.
    std::vector<std::pair<std::string, UpdaterPtr>> parent_registrations_;
};

} // namespace oxlin::properties
