/*
 * Runs a blink as a small state machine: a restart arms the countdown, and each update moves
 * between the hidden and the shown phase whenever the timer runs out.
 */
#include "game/screens/common/blink_control.h"

#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"

namespace oxlin::brackenfold {

BlinkControl::BlinkControl(const std::string& property_path)
{
    kite::KitePropertyHolder properties(property_path, kite::common_property_manager_id);
    blink_count_ = properties.get_int("blink_count", 3);
    blink_delay_ = properties.get_float("blink_delay", 0.3f);
}

BlinkControl::~BlinkControl() = default;

void BlinkControl::restart()
{
    remaining_ = blink_count_;
    timer_ = 0;
    lit_ = false;
}

void BlinkControl::on_update(float dt)
{
    if (remaining_ <= 0) {
        shown_ = true;
        return;
    }
    if (!lit_ && timer_ <= 0) {
        timer_ = blink_delay_;
        lit_ = true;
        shown_ = false;
    }
    // Only the end of a hidden phase counts: with 3, the picture hides three times for
    // blink_delay_ each.
    if (lit_ && timer_ <= 0) {
        timer_ = blink_delay_;
        --remaining_;
        lit_ = false;
        shown_ = true;
    }
    if (timer_ > 0)
        timer_ -= dt;
}

} // namespace oxlin::brackenfold
