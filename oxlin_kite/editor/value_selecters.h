#pragma once
// The layout editor's value selecters: what the property window offers to pick a property's value with, and the
// one registry (per process, made at start-up only when the editor may be used) that finds the selecter of a
// property by its holder path and name. Code that binds properties registers selecters only while the registry
// exists.
#include <map>
#include <memory>
#include <string>

namespace oxlin::properties {

class PropertyValueSelecter {
public:
    virtual ~PropertyValueSelecter() = default;
    // Part of the property window's protocol; no selecter of the system does anything here.
    virtual void attach(void* window, const char* name, const char* value);
};

// A closed list of words to choose from.
class StringListPropertyValueSelecter : public PropertyValueSelecter {
public:
    virtual bool is_editable();
    virtual bool is_sorted();
    virtual bool is_multiple();
    virtual bool is_closed();
    virtual int item_count() = 0;
    // Null for an index outside the list.
    virtual const char* item(int index) = 0;
};

// A selecter with an interaction of its own: the property window starts it with the property's value, polls it
// until a value is picked or the picking is cancelled, and stops it.
class CustomPropertyValueSelecter : public PropertyValueSelecter {
public:
    virtual void start(const char* current_value) = 0;
    virtual void stop() = 0;
    virtual bool is_selected() = 0;
    // "" when nothing was picked.
    virtual const char* selected_value() = 0;
    // Also true when picking is not running.
    virtual bool is_cancelled() = 0;
};

} // namespace oxlin::properties

namespace oxlin::kite {

using PropertyValueSelecterPtr = std::shared_ptr<properties::PropertyValueSelecter>;

class PropertyValueSelecters {
public:
    // Replaces an earlier selecter of the same path and name.
    void set_selecter(const std::string& path, const std::string& name, const PropertyValueSelecterPtr& selecter);
    // Null when none is registered.
    PropertyValueSelecterPtr selecter(const std::string& path, const std::string& name) const;
    void clear() { selecters_.clear(); }

private:
    std::map<std::string, std::map<std::string, PropertyValueSelecterPtr>> selecters_;
};

// Null until made; making it again replaces (and destroys) the previous one.
PropertyValueSelecters* property_value_selecters();
void create_property_value_selecters();
void destroy_property_value_selecters();

} // namespace oxlin::kite
