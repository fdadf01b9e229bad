/*
 * Gives a front-end overlay its size: the caller first asks whether the layout has one, then, once
 * the root control exists, binds it with a default.
 */
#include "game/screens/front/screen_layout.h"

#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/property_tree.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

bool has_layout_dimensions(const std::string& path)
{
    // A holder made just for this question; null properties count as no size.
    const kite::KitePropertyHolder holder(path, kite::lang_property_manager_id);
    return holder.properties() != nullptr && holder.properties()->property("dimensions") != nullptr;
}

void bind_root_dimensions(kite::BasicScreen& screen, kite::KitePropertyHolder& holder, bool had_dimensions,
                          const math::Dimensions2<int>& default_size)
{
    kite::ScreenControl& root = screen.control();
    if (!had_dimensions) {
        // Setting the size through the control's own property holder, where there is one, replaces
        // the made-up size in the properties, so the binding below reads the default.
        if (kite::ControlPropertyHolder* layout = root.property_holder())
            layout->set_dimensions(default_size);
        else
            root.set_dimensions(default_size);
    }
    using DimensionsRef = const math::Dimensions2<int>&;
    // The updater keeps a reference to the root control, so the root must outlive the binding.
    holder.get_dimensions("dimensions", default_size,
                          properties::make_property_value_updater<DimensionsRef>(
                              [&root](DimensionsRef size) { root.set_dimensions(size); }));
}

} // namespace oxlin::brackenfold
