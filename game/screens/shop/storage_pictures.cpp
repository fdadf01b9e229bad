/*
 * Makes storage unit pictures and draws them, with no state kept between calls. The icon and the
 * translucent drawing both go through one helper, which moves the picture to the origin, draws it
 * into a new image and moves it back. The picture passed in is therefore changed only during the
 * call. The remaining functions are the small steps that the storage entries repeat: hit test,
 * highlight restart, image lookup and group sizing.
 */
#include "game/screens/shop/storage_pictures.h"

#include <cmath>

#include "appframework/base/color.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/controls_holder.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/linear_tween.h"
#include "game/vira/storages.h"

namespace oxlin::brackenfold {

// The index may name a slot that is not bought yet: StorageSlots::rebuild passes the number of
// installed units to get the next one.
boost::shared_ptr<ChangeCapacityObject> slot_picture(const UnitStorage& storage, int index, float fill)
{
    StorageSlot slot;
    slot.object = storage.slot_object(index);
    slot.position = storage.slot_position(index);
    slot.progress_height = storage.slot_progress_height(index);
    boost::shared_ptr<ChangeCapacityObject> picture = storage.create_picture(slot);
    picture->set_fill(fill);
    picture->set_position(slot.position);
    return picture;
}

namespace {

// The picture drawn at (0, 0) into a cleared image of its size.
std::shared_ptr<Kite::MemoryImage> draw_alone(ChangeCapacityObject& picture)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(picture.size().width, picture.size().height);
    image->Clear();
    // A copy, because the next line changes the position that has to be restored.
    const math::Point2<int> position = picture.position();
    picture.set_position(math::Point2<int>(0, 0));
    {
        Kite::Graphics g(image.get());
        picture.draw(&g);
    }
    picture.set_position(position);
    return image;
}

} // namespace

std::shared_ptr<Kite::MemoryImage> full_icon(ChangeCapacityObject& picture)
{
    const float fill = picture.fill();
    picture.set_fill(1.0f);
    std::shared_ptr<Kite::MemoryImage> icon = draw_alone(picture);
    picture.set_fill(fill);
    return icon;
}

void draw_translucent(Kite::Graphics* g, ChangeCapacityObject& picture, int alpha)
{
    const std::shared_ptr<Kite::MemoryImage> image = draw_alone(picture);
    const Kite::Color old_color = g->GetColor();
    const bool old_colorize = g->GetColorizeImages();
    // White leaves the image's own colours alone, so just the alpha acts.
    g->SetColor(Kite::Color(255, 255, 255, alpha));
    g->SetColorizeImages(true);
    g->DrawImage(image.get(), picture.position().x, picture.position().y);
    g->SetColor(old_color);
    g->SetColorizeImages(old_colorize);
}

bool picture_contains(const ChangeCapacityObject& picture, const math::Point2<int>& point)
{
    const math::Point2<int>& at = picture.position();
    return point.x >= at.x && point.y >= at.y && point.x < at.x + picture.size().width &&
           point.y < at.y + picture.size().height;
}

void restart_highlight(LinearTween& tween, float target, float seconds_per_unit)
{
    // Read before finish() and set again after it, so the new run begins at the value on screen.
    const float value = tween.value();
    tween.finish();
    tween.set(value);
    // The time shrinks with the distance: from 0.75 to 1 at 2 seconds per unit takes 0.5 seconds.
    tween.start(target, std::fabs(target - value) * seconds_per_unit);
}

std::shared_ptr<Kite::Image> shop_image(const std::string& name)
{
    return ResourceManager::instance().get_image("shop", name);
}

void fit_group_to_picture(ControlsHolder& group)
{
    if (group.image())
        group.fit_dimensions_to_image();
    else
        group.set_dimensions(math::Dimensions2<int>(0, 0));
}

} // namespace oxlin::brackenfold
