#pragma once
// The layout editor's entry for a rectangle of one farm (a ridge, the well): the "position" and "dimensions"
// properties of its node, offered for editing only while that farm is the one being played and its game screen or
// its shop screen is up.
//
// The current location and the two screen flags are shared by every holder; the game and the two screens set them
// on the main thread as the location changes and the screens come and go.
#include <string>

#include "kite_base/properties/rect_property_holder.h"

namespace oxlin::brackenfold {

class RidgeRectangleHolder : public kite::RectanglePropertyHolder {
public:
    // On the common property file, with those defaults for missing properties.
    RidgeRectangleHolder(const std::string& path, const math::Point2<int>& position,
                         const math::Dimensions2<int>& dimensions, const std::string& location);
    // On the common file when common, else on the language file.
    RidgeRectangleHolder(const std::string& path, const math::Point2<int>& position,
                         const math::Dimensions2<int>& dimensions, bool common, const std::string& location);

    const std::string& location() const { return location_; }
    bool is_editable() override;

    static void set_current_location(const std::string& name);
    static void set_game_screen_active(bool active);
    static void set_shop_screen_active(bool active);
    static const std::string& current_location();

private:
    std::string location_;
};

} // namespace oxlin::brackenfold
