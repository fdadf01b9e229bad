#pragma once
// A control that counts a number of "on" and "off" phases of one length after each restart and then rests; the
// tutorial balloon carries one. It draws nothing: what blinks is for its owner to show through is_shown, which is
// false exactly during the "on" phases. Count and length come once from the common properties at its path.
#include <string>

#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class BlinkControl : public kite::Control {
public:
    // Reads "blink_count" (3) and "blink_delay" (0.3 s) under the path of the common properties.
    explicit BlinkControl(const std::string& property_path);
    ~BlinkControl() override;

    // blink_count phases again, the first "on" phase starting at the next update.
    void restart();
    bool is_shown() const { return shown_; }
    int blink_count() const { return blink_count_; }
    float blink_delay() const { return blink_delay_; }

    void on_update(float dt) override;

private:
    int blink_count_ = 3;
    int remaining_ = 0;
    float timer_ = 0.3f;
    float blink_delay_ = 0.3f;
    bool lit_ = false;
    bool shown_ = true;
};

} // namespace oxlin::brackenfold
