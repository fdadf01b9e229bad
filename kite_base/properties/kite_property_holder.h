#pragma once
// The property holder of the framework: bound to a node of a registered property manager (the common file, the
// language file or a game table), with the typed reads of points, sizes, offsets and colours.
#include <string>

#include <boost/shared_ptr.hpp>

#include "appframework/base/color.h"
#include "kite_base/properties/font_lookup.h"
#include "kite_base/properties/property_holder.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite {

class KitePropertyHolder : public properties::PropertyHolder {
public:
    // On the common file when common, else on the language file.
    KitePropertyHolder(const std::string& path, bool common);
    // On the manager registered under the id; unbound (every read gives its default) when there is none.
    KitePropertyHolder(const std::string& path, const std::string& manager_id);
    // (A literal id would otherwise choose the bool form.)
    KitePropertyHolder(const std::string& path, const char* manager_id)
        : KitePropertyHolder(path, std::string(manager_id))
    {
    }
    // A linked holder: reads the node its parent's link property leads to.
    KitePropertyHolder(KitePropertyHolder* parent, properties::Properties* node, const std::string& manager_id);

    const std::string& manager_id() const { return manager_id_; }

    // Moves the property into this holder's file first when it is still stored in the other one of the common
    // and the language files.
    std::string get_string(const std::string& name, const std::string& default_value,
                           const properties::UpdaterPtr& updater = properties::UpdaterPtr()) override;

    // Two-number reads give the first two numbers of the stored run, or the default when it holds fewer.
    math::Point2<int> get_position(const std::string& name, const math::Point2<int>& default_value,
                                   const properties::UpdaterPtr& updater = properties::UpdaterPtr());
    math::Dimensions2<int> get_dimensions(const std::string& name, const math::Dimensions2<int>& default_value,
                                          const properties::UpdaterPtr& updater = properties::UpdaterPtr());
    math::Vector2<int> get_offset(const std::string& name, const math::Vector2<int>& default_value,
                                  const properties::UpdaterPtr& updater = properties::UpdaterPtr());
    // With three or more numbers: red, green, blue and the fourth (else 255) as stored; with fewer, black.
    Kite::Color get_color(const std::string& name, const Kite::Color& default_value,
                          const properties::UpdaterPtr& updater = properties::UpdaterPtr());

    // The font whose resource id the property holds (created with the default id when missing); empty when
    // the id names no font.
    properties::FontPtr get_font(const std::string& name, const std::string& default_id,
                                 const properties::UpdaterPtr& updater = properties::UpdaterPtr());

    // A holder on the node that the link property of that name leads to (created when missing); the style
    // mechanism: this holder's node then inherits what it lacks from that node. Empty when nothing can be linked.
    boost::shared_ptr<KitePropertyHolder> make_linked_holder(const std::string& name, const std::string& default_path);

private:
    std::string manager_id_;
};

} // namespace oxlin::kite
