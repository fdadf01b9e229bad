#pragma once
// The farm's well on the farm-day screen: a control over the well's place on the field (which it follows while it
// lives) that shows the hand over a well with water and pours that water into the farm's water stock when the
// player clicks it. The well itself, its state and its picture are the farm's (game/vira/well.h); the farm's HUD
// makes this control when it is laid out and lets it go when the well goes.
//
// Main thread only.
#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class Well;

class WellControl : public kite::Control {
public:
    // Takes the well's place now and at every change; the pail picture is its input mask.
    explicit WellControl(Well& well);
    ~WellControl() override;

    Well& well() const { return well_; }

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;

private:
    friend struct WellControlAccess;

    void follow_well();
    void pour();

    Well& well_;
    bool hovering_ = false;
};

} // namespace oxlin::brackenfold
