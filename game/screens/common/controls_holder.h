#pragma once
// A control that groups what a layout is assembled from: a background picture, spots drawn over it and child
// controls kept alive and shown or hidden together. The shop's item icons and button groups are built from it.
//
// The listed controls are not made children by add_control: callers make them with the holder as their parent
// (so the control system draws them and feeds them input) and then list them here.
#include <memory>
#include <vector>

#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::kite {
class BasicSpot;
}

namespace oxlin::brackenfold {

class ControlsHolder : public kite::Control {
public:
    // Parentless, no picture, 100 x 60.
    ControlsHolder();
    ~ControlsHolder() override;

    // Empty allowed.
    void set_image(const std::shared_ptr<Kite::Image>& image);
    const std::shared_ptr<Kite::Image>& image() const { return image_; }
    // The picture's size; nothing without a picture.
    void fit_dimensions_to_image();
    void add_control(const std::shared_ptr<kite::Control>& control);
    void add_spot(const std::shared_ptr<kite::BasicSpot>& spot);
    // The listed controls first, then the listed spots.
    void set_children_visible(bool visible);
    // The largest width and the largest height among the listed controls and spots, positions aside (0 x 0 for
    // empty lists).
    void fit_dimensions_to_children();

    const std::vector<std::shared_ptr<kite::Control>>& controls() const { return controls_; }
    const std::vector<std::shared_ptr<kite::BasicSpot>>& spots() const { return spots_; }

    // The picture at the origin, then the spots in list order.
    void on_draw(Kite::Graphics* g) override;

private:
    std::shared_ptr<Kite::Image> image_;
    std::vector<std::shared_ptr<kite::BasicSpot>> spots_;
    std::vector<std::shared_ptr<kite::Control>> controls_;
};

} // namespace oxlin::brackenfold
