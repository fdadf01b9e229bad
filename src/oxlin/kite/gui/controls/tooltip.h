#pragma once
// A tooltip: a control that floats above every screen while the pointer rests over a control that offers it
// (Control::tooltip). The screen system decides when it is shown, places it over the pointer less its offset,
// shows it as the widget manager's popup widget, and tells it when it takes it away (on_hidden).
//
// This is the part the screen system needs: the placement offset and the hidden notice. The skinned frame and the
// content control are still to come.
#include <string>

#include "oxlin/kite/gui/controls/control.h"

namespace oxlin::kite {

class Tooltip : public Control {
public:
    explicit Tooltip(const std::string& path = std::string(),
                     const std::string& property_manager_id = lang_property_manager_id);
    // A tooltip destroyed while shown takes itself out of the popup place first.
    ~Tooltip() override;

    // Subtracted from the place the screen system computes; (0, 0) unless set.
    const math::Point2<int>& offset() const { return offset_; }
    void set_offset(const math::Point2<int>& offset) { offset_ = offset; }

    // The screen system took the tooltip away.
    virtual void on_hidden();

private:
    math::Point2<int> offset_;
};

} // namespace oxlin::kite
