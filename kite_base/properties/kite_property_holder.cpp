/*
 * Reads typed values out of text properties. The number getters turn their default into text, let
 * get_string fetch the stored text and parse the numbers in it; fonts use the text as an id.
 * Without a property node these getters skip that path and fall back on the default. The manager
 * id stays with the holder because get_string chooses by it and linked holders inherit it.
 */
#include "kite_base/properties/kite_property_holder.h"

#include <boost/make_shared.hpp>

#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin/core/log.h"

namespace oxlin::kite {

namespace {

LogChannel holder_error_log("properties", log_error, 0);

// An unknown id is only logged, and the null goes on to the base class; nothing is thrown here.
properties::PropertyManager* manager_for(const std::string& manager_id, const std::string& path)
{
    properties::PropertyManager* manager = properties_of_manager(manager_id);
    if (!manager)
        holder_error_log << "No property manager \"" << manager_id << "\" for \"" << path
                         << "\": the holder reads its defaults" << std::endl;
    return manager;
}

} // namespace

KitePropertyHolder::KitePropertyHolder(const std::string& path, bool common)
    : KitePropertyHolder(path, std::string(common ? common_property_manager_id : lang_property_manager_id))
{
}

// manager_for is a free function, so it can run before the base class is built.
KitePropertyHolder::KitePropertyHolder(const std::string& path, const std::string& manager_id)
    : PropertyHolder(manager_for(manager_id, path), path), manager_id_(manager_id)
{
}

KitePropertyHolder::KitePropertyHolder(KitePropertyHolder* parent, properties::Properties* node,
                                       const std::string& manager_id)
    : PropertyHolder(parent ? parent->manager() : nullptr, parent, node), manager_id_(manager_id)
{
}

std::string KitePropertyHolder::get_string(const std::string& name, const std::string& default_value,
                                           const properties::UpdaterPtr& updater)
{
    // The move comes before the read, so that the read below sees its outcome. Holders of any
    // other manager skip it.
    if (properties())
        if (manager_id_ == common_property_manager_id || manager_id_ == lang_property_manager_id)
            move_property_to_manager(path(), name, manager_id_ == common_property_manager_id);
    return PropertyHolder::get_string(name, default_value, updater);
}

namespace {

// The first two numbers of the run; the default when there are fewer.
template <class T>
T read_pair(const std::string& text, const T& default_value)
{
    // Numbers past the second are ignored: 10, 20 and 30 give (10, 20), while a single 10 gives
    // the default.
    const std::vector<int> n = properties::read_number_run(text);
    return n.size() < 2 ? default_value : T(n[0], n[1]);
}

} // namespace

math::Point2<int> KitePropertyHolder::get_position(const std::string& name, const math::Point2<int>& default_value,
                                                   const properties::UpdaterPtr& updater)
{
    if (!properties())
        return default_value;
    // The default serves twice: as text for get_string, and as a value when the text that comes
    // back holds fewer than two numbers.
    const auto result =
        read_pair(get_string(name, properties::pair_to_text(default_value.x, default_value.y), updater), default_value);
    register_view(name, "position");
    return result;
}

math::Dimensions2<int> KitePropertyHolder::get_dimensions(const std::string& name,
                                                          const math::Dimensions2<int>& default_value,
                                                          const properties::UpdaterPtr& updater)
{
    if (!properties())
        return default_value;
    const auto result = read_pair(
        get_string(name, properties::pair_to_text(default_value.width, default_value.height), updater), default_value);
    register_view(name, "dimensions");
    return result;
}

math::Vector2<int> KitePropertyHolder::get_offset(const std::string& name, const math::Vector2<int>& default_value,
                                                  const properties::UpdaterPtr& updater)
{
    if (!properties())
        return default_value;
    // Unlike a position or dimensions, an offset registers no view.
    return read_pair(get_string(name, properties::pair_to_text(default_value.x, default_value.y), updater),
                     default_value);
}

Kite::Color KitePropertyHolder::get_color(const std::string& name, const Kite::Color& default_value,
                                          const properties::UpdaterPtr& updater)
{
    if (!properties())
        return default_value;
    // Red, green, blue, alpha is also the order in which the numbers are read back below; 255, 0,
    // 0 and 128 become "255; 0; 0; 128".
    const std::string text = std::to_string(default_value.red) + "; " + std::to_string(default_value.green) + "; " +
                             std::to_string(default_value.blue) + "; " + std::to_string(default_value.alpha);
    const std::vector<int> n = properties::read_number_run(get_string(name, text, updater));
    register_view(name, "color");
    // Unlike in the pair getters, text with too few numbers gives a default-constructed Color and
    // not default_value.
    if (n.size() < 3)
        return Kite::Color();
    // Three numbers make an opaque color: alpha is 255 unless a fourth number is there.
    return Kite::Color(n[0], n[1], n[2], n.size() >= 4 ? n[3] : 255);
}

properties::FontPtr KitePropertyHolder::get_font(const std::string& name, const std::string& default_id,
                                                 const properties::UpdaterPtr& updater)
{
    // Without a node the default id is still looked up, so the caller gets the default font, or an
    // empty pointer when the lookup has none.
    if (!properties())
        return properties::find_font_by_id(default_id);
    return properties::find_font_by_id(get_string(name, default_id, updater));
}

boost::shared_ptr<KitePropertyHolder> KitePropertyHolder::make_linked_holder(const std::string& name,
                                                                             const std::string& default_path)
{
    properties::Properties* node = linked_node_or_create(name, default_path);
    if (!node)
        return {};
    // The holder's own id goes along, so the child's get_string makes the same choice about moving
    // properties.
    return boost::make_shared<KitePropertyHolder>(this, node, manager_id_);
}

} // namespace oxlin::kite
