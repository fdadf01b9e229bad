#pragma once
// The weather and time dial of the farm-day screen: the day's weather and the time left of the day. So far it keeps
// what the farm tells it; its pictures, the tick of the last seconds and its layout come with the dial itself.
#include <cstdint>
#include <string>

#include "oxlin/kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class WhetherTimeControl : public kite::Control {
public:
    WhetherTimeControl(kite::Control& parent, const std::string& layout_path);

    const std::string& layout_path() const { return layout_path_; }
    void set_day_length(float seconds) { day_length_ = seconds; }
    void set_time_left(float seconds) { time_left_ = seconds; }
    void set_weather(std::int32_t weather) { weather_ = weather; }
    void mark_redraw() { ++redraw_requests_; }

    float day_length() const { return day_length_; }
    float time_left() const { return time_left_; }
    std::int32_t weather() const { return weather_; }

private:
    friend struct WhetherTimeControlAccess;
    std::string layout_path_;
    float day_length_ = 0.0f;
    float time_left_ = 0.0f;
    std::int32_t weather_ = 0;
    int redraw_requests_ = 0;
};

} // namespace oxlin::brackenfold
