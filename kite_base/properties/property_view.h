#pragma once
// Editor hints for the external property window: for each holder path and property name, the kind of editor
// ("string", "bool", "integer", "float", "position", "dimensions", "color") and an option text. The typed reads
// of the property holders fill it while it exists; it is made at start-up only when cheats are enabled.
#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

namespace oxlin::properties {

class PropertyView {
public:
    PropertyView(const std::string& editor_type, const std::string& option) : editor_type_(editor_type), option_(option)
    {
    }
    const std::string& editor_type() const { return editor_type_; }
    const std::string& option() const { return option_; }

private:
    std::string editor_type_;
    std::string option_;
};

class PropertyViewHolder {
public:
    // Replaces a view stored under the same path and name.
    void set_view(const std::string& path, const std::string& name, const std::string& editor_type,
                  const std::string& option = std::string());
    // Null when none is stored.
    PropertyView* view(const std::string& path, const std::string& name) const;

private:
    std::map<std::string, std::map<std::string, boost::shared_ptr<PropertyView>>> views_;
};

// The process-wide registry, null until created.
PropertyViewHolder* property_view_holder();
// Makes the registry (a second call keeps the first one).
void create_property_view_holder();
void release_property_view_holder();

} // namespace oxlin::properties
