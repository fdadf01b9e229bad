#pragma once
// The process-wide registry of property managers, each under a string id: the common file under
// "common_property_manager_id", the language file under "lang_property_manager_id", and the game's tables under
// their own ids. Holders reach their manager through it.
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kite_base/properties/kite_property_manager.h"

namespace oxlin::kite {

class KitePropertyHolder;

inline constexpr const char* common_property_manager_id = "common_property_manager_id";
inline constexpr const char* lang_property_manager_id = "lang_property_manager_id";

class PropertyManagerSelecter {
public:
    using ManagerList = std::list<boost::shared_ptr<KitePropertyManager>>;

    PropertyManagerSelecter() = default;
    // Drops every holder and manager; each manager saves itself as it goes, in order of registration.
    ~PropertyManagerSelecter();
    PropertyManagerSelecter(const PropertyManagerSelecter&) = delete;
    PropertyManagerSelecter& operator=(const PropertyManagerSelecter&) = delete;

    // Makes a manager and loads the file into it (the reader's errors go on to the caller, and nothing is
    // registered then). A manager registered under the id before is replaced there.
    void register_property_manager(const std::string& id, const std::string& file_name);
    void unregister_property_manager(const std::string& id);
    // The manager registered under exactly that id, or null.
    KitePropertyManager* root(const std::string& id) const;
    // The one shared holder of the path on the id's manager, made on first use; an empty pointer for an unknown
    // id.
    boost::shared_ptr<KitePropertyHolder>& holder(const std::string& path, const std::string& id);
    // Releases every file: from now on nothing is saved, and managers registered later are closed at once.
    void close_files();
    bool files_closed() const { return files_closed_; }

    const ManagerList& managers() const { return managers_; }
    // The registered managers in the order of their ids.
    std::vector<KitePropertyManager*> managers_by_id() const;

private:
    struct Entry {
        std::map<std::string, boost::shared_ptr<KitePropertyHolder>> holders;
        boost::shared_ptr<KitePropertyManager> manager;
    };

    ManagerList managers_;
    std::map<std::string, Entry> entries_;
    bool files_closed_ = false;
};

// The registry the holders use; null until the application publishes one.
void set_property_manager_selecter(PropertyManagerSelecter* selecter);
PropertyManagerSelecter* property_manager_selecter();

// The external property window hears of every manager registered and unregistered through these.
using ManagerNotice = std::function<void(KitePropertyManager*)>;
void set_manager_registration_notices(ManagerNotice on_registered, ManagerNotice on_unregistered);

// Null without a selecter or without such a manager.
KitePropertyManager* common_properties();
KitePropertyManager* lang_properties();
KitePropertyManager* properties_of_manager(const std::string& id);
KitePropertyManager* properties_of_common_or_lang(bool common);

// Moves the property of that path and name out of the other file (the language file when to_common, else the
// common one) into the file of the reader, with its value, unless the reader's node already finds one.
void move_property_to_manager(const std::string& path, const std::string& name, bool to_common);

} // namespace oxlin::kite
