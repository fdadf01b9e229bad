/*
 * Gives an object typed reads of one node's properties, creating missing ones from the default.
 * The typed reads turn the default into text, go through get_string, which binds the property and
 * calls the updater, and convert the text back. A linked holder reads its own node but registers
 * its updaters in the node of its parent. The manager unbinds its holders when a node goes, so the
 * reads test node_ first.
 */
#include "kite_base/properties/property_holder.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "kite_base/properties/property_manager.h"
#include "kite_base/properties/property_view.h"

namespace oxlin::properties {

PropertyHolder::PropertyHolder(PropertyManager* manager, const std::string& path) : manager_(manager)
{
    if (!manager_)
        return;
    node_ = manager_->find_node(path);
    if (!node_)
        node_ = manager_->create_node(path);
    // Being in the manager's set is what gets node_ cleared when the node is dropped; without it
    // the raw pointer would dangle.
    manager_->add_holder(this);
}

PropertyHolder::PropertyHolder(PropertyManager* manager, PropertyHolder* parent, Properties* node)
    : manager_(manager), node_(manager ? node : nullptr), parent_(parent)
{
    if (parent_)
        parent_->children_.push_back(this);
    if (manager_)
        manager_->add_holder(this);
}

PropertyHolder::~PropertyHolder()
{
    if (parent_) {
        // The updaters a linked holder registered write into the object that owns it; they go with it.
        drop_linked_registrations();
        std::erase(parent_->children_, this);
    } else if (node_) {
        node_->remove_value_listeners(this);
    }
    // Linked holders are not deleted here, only cut loose, so that their destructors do not reach
    // into a destroyed parent.
    for (PropertyHolder* child : children_)
        child->parent_ = nullptr;
    if (manager_)
        manager_->remove_holder(this);
}

void PropertyHolder::drop_linked_registrations()
{
    // An unbound parent has no node left to unregister from; then only the list is emptied. Needs
    // parent_ to be set.
    if (Properties* parent_node = parent_->node_)
        for (const auto& [name, updater] : parent_registrations_)
            parent_node->remove_value_listener(name, parent_, updater);
    parent_registrations_.clear();
}

const std::string& PropertyHolder::path() const
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string empty;
    return node_ ? node_->path() : empty;
}

// Needs a bound node: the callers test node_ first.
Property* PropertyHolder::bind_property(const std::string& name, const std::string& default_value,
                                        const UpdaterPtr& updater)
{
    Property* property = node_->property(name);
    if (!property) {
        auto created = boost::make_shared<Property>(name, default_value);
        node_->add_property(created);
        property = created.get();
    }
    // The parent's node gets the property too if its lookup finds none, with the default and not
    // the value read from the linked node. The updater listens there, and the pair is remembered
    // so that the destructor can take it out again.
    if (parent_) {
        if (Properties* parent_node = parent_->node_) {
            if (!parent_node->property(name))
                parent_node->add_property(boost::make_shared<Property>(name, default_value));
            if (updater) {
                parent_node->add_value_listener(name, parent_, updater);
                parent_registrations_.emplace_back(name, updater);
            }
        }
    } else if (updater) {
        node_->add_value_listener(name, this, updater);
    }
    return property;
}

void PropertyHolder::register_view(const std::string& name, const char* editor_type) const
{
    if (PropertyViewHolder* views = property_view_holder())
        views->set_view(path(), name, editor_type);
}

std::string PropertyHolder::get_string(const std::string& name, const std::string& default_value,
                                       const UpdaterPtr& updater)
{
    if (!node_)
        return default_value;
    Property* property = bind_property(name, default_value, updater);
    // A copy: the updater may change or remove the property.
    const std::string value = property->value();
    if (updater)
        updater->update(value);
    // If the updater has unbound this holder, path() gives an empty text instead of following a
    // null node.
    register_view(name, "string");
    return value;
}

bool PropertyHolder::get_bool(const std::string& name, bool default_value, const UpdaterPtr& updater)
{
    if (!node_)
        return default_value;
    const bool result = text_to_bool(get_string(name, bool_to_text(default_value), updater));
    // get_string has already registered the name as "string", so the more exact type has to be set
    // after it.
    register_view(name, "bool");
    return result;
}

int PropertyHolder::get_int(const std::string& name, int default_value, const UpdaterPtr& updater)
{
    if (!node_)
        return default_value;
    const int result = text_to_int(get_string(name, int_to_text(default_value), updater));
    register_view(name, "integer");
    return result;
}

float PropertyHolder::get_float(const std::string& name, float default_value, const UpdaterPtr& updater)
{
    if (!node_)
        return default_value;
    // A missing property's default takes the way through text as well, so the result is what the
    // stored text gives, not the float passed in.
    const float result = text_to_float(get_string(name, float_to_text(default_value), updater));
    register_view(name, "float");
    return result;
}

Properties* PropertyHolder::linked_node(const std::string& name, const std::string& default_path)
{
    if (!node_)
        return nullptr;
    const std::string target = get_string(name, default_path);
    // get_string is virtual and runs outside code, which may unbind this holder, so the node is
    // tested again.
    if (!node_)
        return nullptr;
    // Only a property of this node itself is marked; an inherited one belongs to another node.
    if (Property* own = node_->own_property(name))
        own->set_link(true);
    return node_->add_link(target);
}

Properties* PropertyHolder::linked_node_or_create(const std::string& name, const std::string& default_path)
{
    if (Properties* node = linked_node(name, default_path))
        return node;
    if (!node_ || !manager_)
        return nullptr;
    // With a missing property and the default "styles/base", the first try stores that text but
    // finds no node. The node is then created under the stored text, and the second try links to
    // it.
    Property* property = node_->property(name);
    const std::string target = property ? property->value() : default_path;
    if (!manager_->find_node(target))
        manager_->create_node(target);
    return linked_node(name, default_path);
}

} // namespace oxlin::properties
