/*
 * Stores editor hints in a map of maps, path first and then name, and owns the single process-wide
 * holder of them. The holder exists only between create_property_view_holder and
 * release_property_view_holder, so the result of property_view_holder must be tested for null.
 */
#include "kite_base/properties/property_view.h"

#include <memory>

#include <boost/make_shared.hpp>

namespace oxlin::properties {

namespace {
std::unique_ptr<PropertyViewHolder>& view_holder_instance()
{
    static std::unique_ptr<PropertyViewHolder> instance;
    return instance;
}
} // namespace

void PropertyViewHolder::set_view(const std::string& path, const std::string& name, const std::string& editor_type,
                                  const std::string& option)
{
    // The map is the sole owner, so a pointer from view() dies when the same path and name are set
    // again.
    views_[path][name] = boost::make_shared<PropertyView>(editor_type, option);
}

PropertyView* PropertyViewHolder::view(const std::string& path, const std::string& name) const
{
    auto by_path = views_.find(path);
    if (by_path == views_.end())
        return nullptr;
    auto by_name = by_path->second.find(name);
    return by_name == by_path->second.end() ? nullptr : by_name->second.get();
}

PropertyViewHolder* property_view_holder() { return view_holder_instance().get(); }

void create_property_view_holder()
{
    if (!view_holder_instance())
        view_holder_instance() = std::make_unique<PropertyViewHolder>();
}

void release_property_view_holder() { view_holder_instance().reset(); }

} // namespace oxlin::properties
