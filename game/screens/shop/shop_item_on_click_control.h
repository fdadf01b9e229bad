#pragma once
// The base of the controls a shop entry opens by itself when it is pressed (the water purchase): the shop panel
// shows such a control in its balloon and learns through notify_done that it is finished.
#include <boost/function.hpp>

#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class ShopItemOnClickControl : public kite::Control {
public:
    ShopItemOnClickControl() = default;
    ~ShopItemOnClickControl() override = default;

    void set_on_done(const boost::function<void()>& on_done) { on_done_ = on_done; }
    // Calls the done action when one is set.
    void notify_done();

private:
    boost::function<void()> on_done_;
};

} // namespace oxlin::brackenfold
