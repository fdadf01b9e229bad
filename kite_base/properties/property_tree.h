#pragma once
// Property trees: the nodes of a property file, each holding named text properties, inheriting what they lack
// from the nodes their link properties name, and telling the bound objects about every change.
//
// A tree is flat in memory: a node knows its full element path ("root/button_styles/normal") but has no parent or
// child pointers; the hierarchy lives in the path texts only.
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace oxlin::properties {

class Properties;
class PropertyManager;
class PropertyHolder;
class PropertyValueUpdaterBase;

using UpdaterPtr = boost::shared_ptr<PropertyValueUpdaterBase>;

// One named text value of a node.
class Property {
public:
    Property(const std::string& name, const std::string& value);
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }
    // Stores the text and, when it differs from the current one, tells the owner's listeners.
    void set_value(const std::string& text);

    // The node that holds the property; null once it was removed from it.
    Properties* owner() const { return owner_; }

    // A property left out when its file is saved.
    bool no_save() const { return no_save_; }
    void set_no_save(bool no_save);

    // The value is the path of a node that the owner inherits from.
    bool is_link() const { return is_link_; }
    void set_link(bool is_link) { is_link_ = is_link; }

private:
    friend class Properties;

    std::string name_;
    std::string value_;
    Properties* owner_ = nullptr;
    bool no_save_ = false;
    bool is_link_ = false;
};

// A node: the properties of one element path.
class Properties {
public:
    friend class Property;

    // Updaters of one name, grouped by the holder that registered them, in order of first registration.
    using HolderUpdaters = std::vector<std::pair<PropertyHolder*, std::list<UpdaterPtr>>>;
    using ValueListeners = std::map<std::string, HolderUpdaters>;

    explicit Properties(const std::string& path);
    // Leaves no other node pointing at this one.
    ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    const std::string& path() const { return path_; }
    PropertyManager* manager() const { return manager_; }

    // The node's own property of that name, else the first found in the nodes it inherits from (searched in the
    // order they were linked, each with its own inheritance); null when none has it.
    Property* property(const std::string& name) const;
    // The node's own property only.
    Property* own_property(const std::string& name) const;

    // Adds a property the node does not hold yet (a property of a name it already holds is refused).
    void add_property(const boost::shared_ptr<Property>& property);
    void remove_property(const std::string& name);
    // The properties in the order they were added: the order in which the file is written.
    const std::list<Property*>& properties_in_order() const { return order_; }

    // Inherits from the manager's node at that path. Returns the linked node, or null when the manager has no
    // node there or when the link would make the node inherit from itself (such a link is refused and logged).
    Properties* add_link(const std::string& path);
    // Returns the node that was linked through the path, or null.
    Properties* remove_link(const std::string& path);
    // Nodes this node inherits from, in link order, with the path each was linked through.
    const std::vector<std::pair<std::string, Properties*>>& links() const { return links_; }
    // Nodes that inherit from this one, in link order.
    const std::vector<Properties*>& inheritors() const { return inheritors_; }

    // Tells the listeners of this node, the nodes that inherit from it and the manager that the property changed.
    void on_property_value_change(Property* property, const std::string& old_value);

    // Updater registrations, made and dropped by the holders.
    void add_value_listener(const std::string& name, PropertyHolder* holder, const UpdaterPtr& updater);
    // Drops every registration made under the holder.
    void remove_value_listeners(PropertyHolder* holder);
    // Drops one registration of the updater under (name, holder).
    void remove_value_listener(const std::string& name, PropertyHolder* holder, const UpdaterPtr& updater);
    void clear_value_listeners() { value_listeners_.clear(); }
    const ValueListeners& value_listeners() const { return value_listeners_; }

private:
    friend class PropertyManager;

    Property* find_inherited(const std::string& name, std::vector<const Properties*>& visited) const;
    bool inherits_from(const Properties* other) const;
    void set_modified();

    std::string path_;
    PropertyManager* manager_ = nullptr;
    std::map<std::string, boost::shared_ptr<Property>> properties_;
    std::list<Property*> order_;
    std::vector<std::pair<std::string, Properties*>> links_;
    std::vector<Properties*> inheritors_;
    ValueListeners value_listeners_;
};

} // namespace oxlin::properties
