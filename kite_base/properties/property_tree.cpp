/*
 * Keeps the nodes of a property tree, their text values and the links through which one node
 * inherits from another. A new value goes from Property::set_value to the owning node, which runs
 * its own updaters, moves the link if the property is one, passes the change to the nodes
 * inheriting from it and then reports to the manager. A link is recorded at both ends, in links_
 * of the inheriting node and in inheritors_ of the other, and the two must change together.
 * Passing changes on recurses without a visited list and relies on add_link refusing loops.
 */
#include "kite_base/properties/property_tree.h"

#include <algorithm>

#include "kite_base/properties/property_manager.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/core/log.h"
#include "oxlin/core/profiler.h"

namespace oxlin::properties {

namespace {
LogChannel properties_error_log("properties", log_error, 0);
} // namespace

Property::Property(const std::string& name, const std::string& value) : name_(name), value_(value) {}

void Property::set_value(const std::string& text)
{
    if (text == value_)
        return;
    // The old text is copied before the overwrite because a link property needs it to find the
    // link to cut. The new text is stored first, so updaters that read the property already see
    // it.
    const std::string old_value = value_;
    value_ = text;
    if (owner_)
        owner_->on_property_value_change(this, old_value);
}

void Property::set_no_save(bool no_save)
{
    no_save_ = no_save;
    if (owner_)
        owner_->set_modified();
}

Properties::Properties(const std::string& path) : path_(path) {}

Properties::~Properties()
{
    // The manager unlinks a node before it drops it alone; when a whole tree goes at once the nodes still
    // unlink each other here, so no surviving node keeps a pointer to a destroyed one.
    for (auto& [path, node] : links_)
        std::erase(node->inheritors_, this);
    for (Properties* inheritor : inheritors_)
        std::erase_if(inheritor->links_, [this](const auto& link) { return link.second == this; });
    // A property kept alive elsewhere must not reach back into the node.
    for (auto& [name, property] : properties_)
        if (property->owner_ == this)
            property->owner_ = nullptr;
}

void Properties::set_modified()
{
    if (manager_)
        manager_->set_modified();
}

Property* Properties::own_property(const std::string& name) const
{
    auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : it->second.get();
}

Property* Properties::property(const std::string& name) const
{
    if (Property* own = own_property(name))
        return own;
    if (links_.empty())
        return nullptr;
    ProfileScope scope("Properties::property.inherited");
    // The starting node counts as visited, and a node reachable by two routes is searched once.
    std::vector<const Properties*> visited{this};
    return find_inherited(name, visited);
}

Property* Properties::find_inherited(const std::string& name, std::vector<const Properties*>& visited) const
{
    // Depth first: with links to A and B, and A linked to C, the order is A, C, B. A value in C
    // therefore wins over one in B.
    for (const auto& [path, node] : links_) {
        if (std::find(visited.begin(), visited.end(), node) != visited.end())
            continue;
        visited.push_back(node);
        if (Property* found = node->own_property(name))
            return found;
        if (Property* found = node->find_inherited(name, visited))
            return found;
    }
    return nullptr;
}

void Properties::add_property(const boost::shared_ptr<Property>& property)
{
    if (!property || properties_.count(property->name()))
        return;
    // The old owner has to let go first: remove_property clears owner_, which would wipe the new
    // owner if it were set before.
    if (property->owner_ && property->owner_ != this)
        property->owner_->remove_property(property->name());
    property->owner_ = this;
    properties_[property->name()] = property;
    order_.push_back(property.get());
    set_modified();
}

void Properties::remove_property(const std::string& name)
{
    auto it = properties_.find(name);
    if (it == properties_.end())
        return;
    // Keeps the property alive after the map drops it, as owner_ is still to be cleared and the
    // name passed in may be the property's own, as it is when add_property calls.
    boost::shared_ptr<Property> keep = it->second;
    auto in_order = std::find(order_.begin(), order_.end(), keep.get());
    if (in_order != order_.end())
        order_.erase(in_order);
    properties_.erase(it);
    keep->owner_ = nullptr;
    value_listeners_.erase(name);
    set_modified();
}

bool Properties::inherits_from(const Properties* other) const
{
    std::vector<const Properties*> seen{this};
    std::vector<const Properties*> pending{this};
    while (!pending.empty()) {
        const Properties* node = pending.back();
        pending.pop_back();
        for (const auto& [path, linked] : node->links_) {
            if (linked == other)
                return true;
            if (std::find(seen.begin(), seen.end(), linked) == seen.end()) {
                seen.push_back(linked);
                pending.push_back(linked);
            }
        }
    }
    return false;
}

Properties* Properties::add_link(const std::string& path)
{
    for (const auto& [linked_path, node] : links_)
        if (linked_path == path)
            return node;
    Properties* node = manager_ ? manager_->find_node(path) : nullptr;
    if (!node)
        return nullptr;
    // The new link would close a loop if the target already inherits from this node at any depth:
    // with A linked to B, linking B to A is refused. The node itself is tested apart because
    // inherits_from looks only at linked nodes.
    if (node == this || node->inherits_from(this)) {
        properties_error_log << "Link from \"" << path_ << "\" to \"" << path
                             << "\" refused: it would make the node inherit from itself" << std::endl;
        return nullptr;
    }
    links_.emplace_back(path, node);
    node->inheritors_.push_back(this);
    return node;
}

Properties* Properties::remove_link(const std::string& path)
{
    auto it = std::find_if(links_.begin(), links_.end(), [&](const auto& link) { return link.first == path; });
    if (it == links_.end())
        return nullptr;
    Properties* node = it->second;
    links_.erase(it);
    std::erase(node->inheritors_, this);
    return node;
}

void Properties::on_property_value_change(Property* property, const std::string& old_value)
{
    ProfileScope scope("Properties::on_property_value_change");
    // Copies: an updater may register or drop listeners, link or unlink nodes while it runs.
    auto listeners = value_listeners_.find(property->name());
    if (listeners != value_listeners_.end()) {
        const HolderUpdaters holders = listeners->second;
        const std::string value = property->value();
        for (const auto& [holder, updaters] : holders)
            for (const UpdaterPtr& updater : updaters)
                updater->update(value);
    }

    // Only the node that holds the link property moves its link. The nodes inheriting from it hear the new
    // values through it; relinking them as well would tie them to the style directly and cut their own links
    // that happen to share the old path.
    if (property->is_link() && property->owner() == this) {
        // The announcement below passes the current text as the old one; an unchanged link must
        // then stay, and add_link just returns the node already linked.
        if (old_value != property->value())
            remove_link(old_value);
        // After a change from "a" to "b" this node stands among the inheritors of b, so announcing
        // b's properties from b brings the new values here. A link property held by b repeats this
        // step for its own target, which covers what b itself inherits. If no node has the new
        // path, nothing is announced.
        if (Properties* linked = add_link(property->value())) {
            std::vector<boost::shared_ptr<Property>> announced;
            for (Property* q : linked->order_)
                announced.push_back(linked->properties_.at(q->name()));
            // An updater may remove a property during the loop; the shared pointers keep it alive
            // and the owner test skips it.
            for (const auto& q : announced)
                if (q->owner_ == linked)
                    linked->on_property_value_change(q.get(), q->value());
        }
    }

    const std::vector<Properties*> inheritors = inheritors_;
    for (Properties* inheritor : inheritors)
        inheritor->on_property_value_change(property, old_value);

    if (manager_)
        manager_->on_property_changed(property);
}

void Properties::add_value_listener(const std::string& name, PropertyHolder* holder, const UpdaterPtr& updater)
{
    if (!updater)
        return;
    HolderUpdaters& holders = value_listeners_[name];
    auto it = std::find_if(holders.begin(), holders.end(), [&](const auto& entry) { return entry.first == holder; });
    if (it == holders.end())
        holders.emplace_back(holder, std::list<UpdaterPtr>{updater});
    else
        it->second.push_back(updater);
}

void Properties::remove_value_listeners(PropertyHolder* holder)
{
    for (auto it = value_listeners_.begin(); it != value_listeners_.end();) {
        std::erase_if(it->second, [&](const auto& entry) { return entry.first == holder; });
        it = it->second.empty() ? value_listeners_.erase(it) : std::next(it);
    }
}

// Drops the first match only, so an updater registered twice stays once. Emptied groups go too,
// which means a holder that lost its last updater for the name is placed last when it registers
// again.
void Properties::remove_value_listener(const std::string& name, PropertyHolder* holder, const UpdaterPtr& updater)
{
    auto it = value_listeners_.find(name);
    if (it == value_listeners_.end())
        return;
    HolderUpdaters& holders = it->second;
    auto entry = std::find_if(holders.begin(), holders.end(), [&](const auto& e) { return e.first == holder; });
    if (entry != holders.end()) {
        auto found = std::find(entry->second.begin(), entry->second.end(), updater);
        if (found != entry->second.end())
            entry->second.erase(found);
        if (entry->second.empty())
            holders.erase(entry);
    }
    if (holders.empty())
        value_listeners_.erase(it);
}

} // namespace oxlin::properties
