/*
 * Owns the nodes of one property file and keeps holders, listeners and the modified flag in step
 * with them. load drops the old nodes and lets read_file fill the map; save hands over to
 * write_file, with the file handle closed during the write. Adding, removing or changing something
 * sets modified_, without which save writes nothing. Holders keep raw node pointers, so they are
 * unbound before a node is let go.
 */
#include "kite_base/properties/property_manager.h"

#include <boost/make_shared.hpp>

#include "kite_base/properties/property_holder.h"
#include "oxlin/core/profiler.h"

namespace oxlin::properties {

PropertyManager::PropertyManager() = default;

// Nothing is saved here, as the derived write_file can no longer be reached; a derived class has
// to save in its own destructor.
PropertyManager::~PropertyManager()
{
    close_handle();
    // Holders may outlive their manager (an object destroyed after the file was unregistered): they must not
    // reach back into it.
    for (PropertyHolder* holder : holders_) {
        holder->unbind();
        holder->forget_manager();
    }
    holders_.clear();
    drop_nodes();
}

void PropertyManager::open_file()
{
    // Sharing only reads keeps other programs from writing, renaming or deleting the file while
    // the handle is open. A failed open raises no error and just leaves the invalid handle.
    file_ = CreateFileA(file_name_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

void PropertyManager::close_handle()
{
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        // The reset makes a second call do nothing, so callers need not test first.
        file_ = INVALID_HANDLE_VALUE;
    }
}

void PropertyManager::drop_nodes()
{
    for (PropertyHolder* holder : holders_)
        holder->unbind();
    NodeMap dropped;
    // The map is emptied before the nodes are destroyed, so nothing that runs meanwhile finds a
    // half-cleared one. A node still shared elsewhere lives on without a manager. Listeners get no
    // on_removed here, unlike in remove_node.
    dropped.swap(nodes_);
    for (auto& [path, node] : dropped)
        node->manager_ = nullptr;
    dropped.clear();
}

void PropertyManager::load(const std::string& file_name)
{
    ProfileScope scope("PropertyManager::load");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    close_handle();
    file_name_ = file_name;
    // Holders bound to the old nodes are unbound rather than left pointing at freed nodes.
    drop_nodes();
    try {
        read_file(file_name);
    } catch (...) {
        // What a malformed file left half read must never be saved over it.
        drop_nodes();
        modified_ = false;
        throw;
    }
    // Creating nodes while reading has set the flag; left set, it would have an untouched file
    // rewritten at the next save.
    modified_ = false;
    if (!closed_ && !file_name_.empty())
        open_file();
}

void PropertyManager::save()
{
    ProfileScope scope("PropertyManager::save");
    const bool was_modified = modified_;
    // Cleared before the write, so that a change made during write_file sets it again and stays
    // due for the next save.
    modified_ = false;
    if (closed_ || !was_modified || file_name_.empty())
        return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The manager's own handle would block the renaming that write_file may do.
    close_handle();
    if (!write_file(file_name_))
        modified_ = true; // the changes are still unsaved
    if (!closed_)
        open_file();
}

void PropertyManager::close_file()
{
    closed_ = true;
    close_handle();
}

void PropertyManager::read_file(const std::string&) {}

bool PropertyManager::write_file(const std::string&) { return true; }

Properties* PropertyManager::find_node(const std::string& path) const
{
    auto it = nodes_.find(path);
    return it == nodes_.end() ? nullptr : it->second.get();
}

Properties* PropertyManager::create_node(const std::string& path)
{
    // This replaces a node already stored under the path, so find_node should be asked first.
    auto node = boost::make_shared<Properties>(path);
    add_node(node);
    return node.get();
}

void PropertyManager::add_node(const boost::shared_ptr<Properties>& node)
{
    if (!node)
        return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const boost::shared_ptr<Properties> keep = node;
    // This also applies to a node already in this manager: it is removed and added again, which
    // unbinds its holders and cuts its links.
    if (node->manager_)
        node->manager_->remove_node(node->path());
    // A node already stored under the path goes the way of remove_node, so that nothing keeps pointing at it.
    auto existing = nodes_.find(node->path());
    if (existing != nodes_.end() && existing->second != node)
        remove_node(node->path());
    nodes_[node->path()] = node;
    node->manager_ = this;
    modified_ = true;
    for (PropertyManagerEvents* listener : listeners_now())
        listener->on_added(node.get());
}

void PropertyManager::remove_node(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto it = nodes_.find(path);
    if (it == nodes_.end())
        return;
    // Keeps the node alive to the end of the function, and with it the path text when add_node
    // passes the node's own path.
    const boost::shared_ptr<Properties> node = it->second;
    // Listeners are told first, while the node still has its values and links.
    for (PropertyManagerEvents* listener : listeners_now())
        listener->on_removed(node.get());
    for (PropertyHolder* holder : holders_)
        if (holder->properties() == node.get())
            holder->unbind();
    node->clear_value_listeners();
    // A copy, since removing links changes the inheritor list during the walk. The inner loop
    // repeats because one inheritor may hold several links to this path.
    const std::vector<Properties*> inheritors = node->inheritors();
    for (Properties* inheritor : inheritors)
        while (inheritor->remove_link(path)) {
        }
    while (!node->links().empty())
        node->remove_link(node->links().front().first);
    node->manager_ = nullptr;
    // Erased by key, not by the iterator, which a listener may have made invalid by changing the
    // map.
    nodes_.erase(path);
    modified_ = true;
}

void PropertyManager::add_holder(PropertyHolder* holder)
{
    holders_.insert(holder);
    // The PropertyHolder constructor and destructor lead here and to remove_holder, so a listener
    // sees only the base part of the holder; virtual calls do not reach a derived class.
    for (PropertyManagerEvents* listener : listeners_now())
        listener->on_holder_added(holder);
}

void PropertyManager::remove_holder(PropertyHolder* holder)
{
    holders_.erase(holder);
    for (PropertyManagerEvents* listener : listeners_now())
        listener->on_holder_removed(holder);
}

void PropertyManager::add_listener(PropertyManagerEvents* listener) { listeners_.insert(listener); }

void PropertyManager::remove_listener(PropertyManagerEvents* listener) { listeners_.erase(listener); }

std::vector<PropertyManagerEvents*> PropertyManager::listeners_now() const
{
    return std::vector<PropertyManagerEvents*>(listeners_.begin(), listeners_.end());
}

void PropertyManager::on_property_changed(Property* property)
{
    for (PropertyManagerEvents* listener : listeners_now())
        listener->on_changed(property);
    // Set after the listeners, so the manager counts as modified even if one of them has just
    // saved.
    modified_ = true;
}

} // namespace oxlin::properties
