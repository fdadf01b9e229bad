/*
 * Keeps property managers by id, each with a cache of holders by path, and gives access to one
 * current instance through free functions. Registering loads a file into a new manager; holders
 * are then made on demand and shared by later callers. When a manager goes, its cached holders are
 * released first. The common and the language managers are two of these ids, and a property can be
 * moved from one to the other with its value.
 */
#include "kite_base/properties/property_manager_selecter.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "kite_base/properties/kite_property_holder.h"
#include "oxlin/core/profiler.h"

namespace oxlin::kite {

namespace {

// Not owned here: whoever sets it must set it to null before destroying the object. Null means
// that no manager can be found.
PropertyManagerSelecter* selecter_instance = nullptr;

struct ManagerNotices {
    ManagerNotice registered;
    ManagerNotice unregistered;
};

ManagerNotices& manager_notices()
{
    // Built on first use, so notices can be set even from the static initialisation of another
    // source file.
    static ManagerNotices notices;
    return notices;
}

} // namespace

PropertyManagerSelecter::~PropertyManagerSelecter()
{
    ProfileScope scope("~PropertyManagerSelecter");
    // Holders first, so that none outlives the manager it reads.
    for (auto& [id, entry] : entries_)
        entry.holders.clear();
    // managers_ holds a second reference to each manager, so they survive this line unless
    // replaced earlier, and are then let go from the front of the list. A manager whose last
    // reference goes saves itself in its destructor. The unregistered notice is not sent here.
    entries_.clear();
    while (!managers_.empty())
        managers_.pop_front();
}

void PropertyManagerSelecter::register_property_manager(const std::string& id, const std::string& file_name)
{
    ProfileScope scope("PropertyManagerSelecter::register_property_manager");
    auto manager = boost::make_shared<KitePropertyManager>();
    // Loaded before anything is stored: if the reader throws, the selecter is unchanged.
    manager->load(file_name);
    // After close_files, a newly registered manager is closed too. It can be read, but never
    // saves.
    if (files_closed_)
        manager->close_file();
    entries_[id].manager = manager;
    managers_.push_back(manager);
    if (manager_notices().registered)
        manager_notices().registered(manager.get());
}

void PropertyManagerSelecter::unregister_property_manager(const std::string& id)
{
    ProfileScope scope("PropertyManagerSelecter::unregister_property_manager");
    auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    it->second.holders.clear();
    // The local copy keeps the manager alive through the notice and its removal from both
    // containers. If nobody else shares it, it is destroyed at the end of this block, which saves
    // its changes.
    if (boost::shared_ptr<KitePropertyManager> manager = it->second.manager) {
        if (manager_notices().unregistered)
            manager_notices().unregistered(manager.get());
        auto in_list = std::find(managers_.begin(), managers_.end(), manager);
        if (in_list != managers_.end())
            managers_.erase(in_list);
        it->second.manager.reset();
    }
    entries_.erase(it);
}

KitePropertyManager* PropertyManagerSelecter::root(const std::string& id) const
{
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.manager.get();
}

boost::shared_ptr<KitePropertyHolder>& PropertyManagerSelecter::holder(const std::string& path, const std::string& id)
{
    auto it = entries_.find(id);
    if (it == entries_.end()) {
        static boost::shared_ptr<KitePropertyHolder> none;
        none.reset(); // callers get a reference and might have stored into it
        return none;
    }
    // The result refers to the cache slot itself, so assigning to it replaces the holder that
    // later callers get. An empty slot is filled on first use.
    boost::shared_ptr<KitePropertyHolder>& holder = it->second.holders[path];
    if (!holder)
        holder = boost::make_shared<KitePropertyHolder>(path, id);
    return holder;
}

std::vector<KitePropertyManager*> PropertyManagerSelecter::managers_by_id() const
{
    std::vector<KitePropertyManager*> result;
    for (const auto& [id, entry] : entries_)
        if (entry.manager)
            result.push_back(entry.manager.get());
    return result;
}

void PropertyManagerSelecter::close_files()
{
    // Closed managers never save again, so changes that matter must be saved before this call.
    files_closed_ = true;
    for (const auto& manager : managers_)
        manager->close_file();
}

void set_property_manager_selecter(PropertyManagerSelecter* selecter) { selecter_instance = selecter; }

PropertyManagerSelecter* property_manager_selecter() { return selecter_instance; }

// Managers registered before this call are not reported. An empty function switches its notice
// off.
void set_manager_registration_notices(ManagerNotice on_registered, ManagerNotice on_unregistered)
{
    manager_notices().registered = std::move(on_registered);
    manager_notices().unregistered = std::move(on_unregistered);
}

KitePropertyManager* properties_of_manager(const std::string& id)
{
    return selecter_instance ? selecter_instance->root(id) : nullptr;
}

KitePropertyManager* common_properties() { return properties_of_manager(common_property_manager_id); }

KitePropertyManager* lang_properties() { return properties_of_manager(lang_property_manager_id); }

KitePropertyManager* properties_of_common_or_lang(bool common)
{
    return properties_of_manager(common ? common_property_manager_id : lang_property_manager_id);
}

void move_property_to_manager(const std::string& path, const std::string& name, bool to_common)
{
    // With to_common true, the property leaves the language file for the common one. If either
    // manager is not registered, nothing is moved.
    KitePropertyManager* other = properties_of_common_or_lang(!to_common);
    KitePropertyManager* mine = properties_of_common_or_lang(to_common);
    if (!other || !mine || other == mine)
        return;
    properties::Properties* source = other->find_node(path);
    if (!source)
        return;
    properties::Property* found = source->property(name);
    if (!found)
        return;
    // Copied first, because removing the property may free the object that found points to.
    const std::string value = found->value();
    source->remove_property(name);
    // A node left without properties is removed from its manager, which unbinds the holders on it.
    if (source->properties_in_order().empty())
        other->remove_node(path);
    properties::Properties* target = mine->find_node(path);
    if (!target)
        target = mine->create_node(path);
    // A value already in the target wins: if the source has "5" and the target "7", "7" stays and
    // "5" is dropped. Only name and value are carried over, not other settings such as the link
    // mark.
    if (!target->property(name))
        target->add_property(boost::make_shared<properties::Property>(name, value));
}

} // namespace oxlin::kite
