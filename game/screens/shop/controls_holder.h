#pragma once
// A control made of a background picture drawn at its own origin, spots drawn over it, and a list of child
// controls it keeps alive and shows or hides together. Shop entries build their button groups from it. A control
// in the list is made with the holder as its parent by the caller; add_control only keeps it.
#include <list>
#include <memory>

#include "oxlin/kite/gui/controls/control.h"

namespace oxlin::kite {
class BasicSpot;
}

namespace oxlin::brackenfold {

class ControlsHolder : public kite::Control {
public:
    ControlsHolder();
    ~ControlsHolder() override;

    void on_draw(Kite::Graphics* g) override;

    void set_image(const std::shared_ptr<Kite::Image>& image) { image_ = image; }
    const std::shared_ptr<Kite::Image>& image() const { return image_; }
    // The background picture's size; nothing without one.
    void fit_dimensions_to_image();
    void add_control(const std::shared_ptr<kite::Control>& control) { controls_.push_back(control); }
    void add_spot(const std::shared_ptr<kite::BasicSpot>& spot) { spots_.push_back(spot); }
    void set_children_visible(bool visible);

private:
    std::shared_ptr<Kite::Image> image_;
    std::list<std::shared_ptr<kite::BasicSpot>> spots_;
    std::list<std::shared_ptr<kite::Control>> controls_;
};

} // namespace oxlin::brackenfold
