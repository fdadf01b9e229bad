/*
 * Draws an optional image at its origin with the spots over it in list order, and manages the size
 * and the kept controls' visibility.
 */
#include "game/screens/shop/controls_holder.h"

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "oxlin/kite/gui/controls/basic_spot.h"

namespace oxlin::brackenfold {

ControlsHolder::ControlsHolder() = default;

ControlsHolder::~ControlsHolder()
{
    // The kept controls are children of this one: they leave it before the base goes.
    for (const auto& control : controls_)
        if (control)
            control->detach();
    controls_.clear();
    spots_.clear();
    image_.reset();
}

void ControlsHolder::on_draw(Kite::Graphics* g)
{
    if (image_)
        g->DrawImage(image_.get(), 0, 0);
    for (const auto& spot : spots_)
        spot->draw(g);
}

// Without an image the present dimensions stay.
void ControlsHolder::fit_dimensions_to_image()
{
    if (image_)
        set_dimensions(math::Dimensions2<int>(image_->GetWidth(), image_->GetHeight()));
}

// Reaches the kept controls only; the image and the spots are still drawn.
void ControlsHolder::set_children_visible(bool visible)
{
    for (const auto& control : controls_)
        control->set_visible(visible);
}

} // namespace oxlin::brackenfold
