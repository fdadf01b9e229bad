#pragma once
// Two small farm-day controls kept ready for screens that want them: a minutes-and-seconds clock text, and the
// framed button that starts the next day from the farm shop.
//
// Main thread only.
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "oxlin_kite/gui/controls/control.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {
class PropertyControlHolder;
class StringButton;
class StringSpot;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

// "m:ss" in white in the skin font "root/time/font", centred across the control.
class TimeControl : public kite::Control {
public:
    TimeControl(kite::Control& parent, const std::string& name);
    ~TimeControl() override;

    // The text is rebuilt only when the shown minute or second changes.
    void set_time(float seconds);
    float time() const { return time_; }
    kite::StringSpot& text_spot() { return *text_; }

    void on_draw(Kite::Graphics* g) override;

private:
    float time_ = 0.0f;
    int minutes_ = -1;
    int seconds_ = -1;
    std::unique_ptr<kite::StringSpot> text_;
};

// The "start new day" button on its background, laid out at "root/shop_screen_vira/start_new_day".
class StartNewDayControl : public kite::Control {
public:
    explicit StartNewDayControl(boost::function<void()> on_start);
    ~StartNewDayControl() override;

    kite::StringButton& button() { return *button_; }

    void on_draw(Kite::Graphics* g) override;

private:
    boost::function<void()> on_start_;
    std::shared_ptr<Kite::Image> background_;
    std::unique_ptr<kite::PropertyControlHolder> holder_;
    std::unique_ptr<kite::StringButton> button_;
};

} // namespace oxlin::brackenfold
