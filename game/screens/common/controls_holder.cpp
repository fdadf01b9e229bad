/*
 * Keeps shared ownership of a picture, spots and controls, and applies visibility and sizing to
 * the lists as a whole. Drawing covers the picture and the spots only, since the listed controls
 * are drawn through their own parent.
 */
#include "game/screens/common/controls_holder.h"

#include <algorithm>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "oxlin_kite/gui/controls/basic_spot.h"

namespace oxlin::brackenfold {

ControlsHolder::ControlsHolder() { set_dimensions(math::Dimensions2<int>(100, 60)); }

ControlsHolder::~ControlsHolder()
{
    // The listed controls may be children of this one: they go while the base control can still let them go.
    controls_.clear();
    spots_.clear();
    image_.reset();
}

void ControlsHolder::set_image(const std::shared_ptr<Kite::Image>& image) { image_ = image; }

void ControlsHolder::fit_dimensions_to_image()
{
    if (image_)
        set_dimensions(math::Dimensions2<int>(image_->GetWidth(), image_->GetHeight()));
}

// The pointer must not be null: the visibility and sizing loops dereference each entry unchecked.
// Nothing filters duplicates either.
void ControlsHolder::add_control(const std::shared_ptr<kite::Control>& control) { controls_.push_back(control); }

void ControlsHolder::add_spot(const std::shared_ptr<kite::BasicSpot>& spot) { spots_.push_back(spot); }

void ControlsHolder::set_children_visible(bool visible)
{
    for (const auto& control : controls_)
        control->set_visible(visible);
    for (const auto& spot : spots_)
        spot->set_visible(visible);
}

// Width and height are maximised separately, so a 40 x 10 control and a 20 x 30 spot give 40 x 30,
// a size neither of them has.
void ControlsHolder::fit_dimensions_to_children()
{
    int width = 0;
    int height = 0;
    for (const auto& control : controls_) {
        width = std::max(width, control->dimensions().width);
        height = std::max(height, control->dimensions().height);
    }
    for (const auto& spot : spots_) {
        width = std::max(width, spot->dimensions().width);
        height = std::max(height, spot->dimensions().height);
    }
    set_dimensions(math::Dimensions2<int>(width, height));
}

void ControlsHolder::on_draw(Kite::Graphics* g)
{
    // The picture goes first so that the spots land on top of it.
    if (image_)
        g->DrawImage(image_, 0, 0);
    for (const auto& spot : spots_)
        spot->draw(g);
}

} // namespace oxlin::brackenfold
