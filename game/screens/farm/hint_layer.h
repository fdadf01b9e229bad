#pragma once
// The farm field's feedback overlay. It listens to the game's events and answers them on the field: hearts over
// bugs and plants that are hit, hunger hearts over thirsty plants, rising texts with the points of gathered
// products, killed bugs and watered plants, bonus texts for fast gathering and fast or economical watering with a
// growing combo, the count of collected quest items, and warnings when there is no room or no water. It is also
// where the experience of gathering and watering is granted with its bonus, and where the first no-water tutorial
// gives the player a barrel of water.
//
// The layer is a control that draws; its Impl is the listener that keeps the state, which the field control adds
// to the game's events for the layer's lifetime. What it remembers of a bug, plant or product (bars, fast-action
// bonuses) is keyed by the owner's serial number, never its address, so a new object made where a freed one lay
// starts afresh; a bar whose bug has left the farm, or whose plant no longer stands on an installed ridge, is
// dropped before it is read.
//
// Main thread only.
#include <memory>

#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class GameEventsListener;
class Vegetation;
class Vira;

class HintLayer : public kite::Control {
public:
    class Impl;

    // A child of the parent as large as it, over the farm's events.
    HintLayer(kite::Control& parent, Vira* farm);
    ~HintLayer() override;

    GameEventsListener* listener();
    // A hunger bar for the plant (made, or brought back to full view).
    void show_hunger_progress(Vegetation* plant);

    void on_draw(Kite::Graphics* g) override;

    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace oxlin::brackenfold
