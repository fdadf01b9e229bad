#pragma once
// The field view of the farm-day screen: it draws the farm's field, turns the mouse into the farm's cursor, click
// and whistle calls and carries the hint layer. So far it is the control the farm owns while a game screen shows
// it, with the calls the farm makes on it (redraw requests, the plants' hunger progress); drawing the field and
// the hint layer come with the farm-day screen.
#include <vector>

#include "oxlin/kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class Vegetation;
class Vira;

class FieldControl : public kite::Control {
public:
    FieldControl(kite::Control& parent, Vira* vira);

    Vira* vira() const { return vira_; }
    // The field is drawn again at the next frame.
    void mark_redraw() { ++redraw_requests_; }
    // Shows the plant's hunger progress in the hint layer again.
    void show_hunger_progress(Vegetation* plant) { hunger_shown_.push_back(plant); }

private:
    friend struct FieldControlAccess;
    Vira* vira_;
    int redraw_requests_ = 0;
    std::vector<Vegetation*> hunger_shown_;
};

} // namespace oxlin::brackenfold
