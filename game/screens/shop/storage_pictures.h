#pragma once
// What the two storage entries of the shop share: a unit's fill picture made from a storage slot, the full picture
// of the next unit as the buy dialog's icon, the next unit drawn translucent through a scratch image, the
// rectangle test of a picture, the highlight tween's grow and shrink, and the button groups' pictures from the
// game's image cache with their sizes.
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
class MemoryImage;
} // namespace Kite

namespace oxlin::brackenfold {

class ChangeCapacityObject;
class ControlsHolder;
class LinearTween;
class UnitStorage;

// The picture of the storage's slot, placed at the slot's position, with the fill.
boost::shared_ptr<ChangeCapacityObject> slot_picture(const UnitStorage& storage, int index, float fill);
// A new image of the picture's size with the picture drawn full at (0, 0); the picture's fill and position come
// back afterwards.
std::shared_ptr<Kite::MemoryImage> full_icon(ChangeCapacityObject& picture);
// The picture drawn into a cleared scratch image of its size, which is drawn at the picture's position with the
// colour (255, 255, 255, alpha).
void draw_translucent(Kite::Graphics* g, ChangeCapacityObject& picture, int alpha);
// Position and size, right and bottom edges exclusive.
bool picture_contains(const ChangeCapacityObject& picture, const math::Point2<int>& point);
// Stops the tween where it is and starts it from there to the target within (distance × seconds_per_unit).
void restart_highlight(LinearTween& tween, float target, float seconds_per_unit);
// The group takes its picture's size; a group whose picture is missing takes no room, so that it never covers
// the storage unit under it and takes the mouse from it.
void fit_group_to_picture(ControlsHolder& group);
// The shop group's picture of the name in the game's image cache; null for an empty name.
std::shared_ptr<Kite::Image> shop_image(const std::string& name);

} // namespace oxlin::brackenfold
