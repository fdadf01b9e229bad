#pragma once
// The dial of the farm day: a pointer that turns from a start angle to an end angle as the day's time runs out, a
// picture of the day's weather and a tick in the last seconds. The farm shows it in its normal form; the farm shop
// shows its small form, the weather alone in a frame. Its pointer geometry follows "root/controls/time" of the
// language properties.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "oxlin_kite/gui/controls/control.h"
#include "kite_base/properties/kite_property_holder.h"
#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

class WhetherTimeControl : public kite::Control {
public:
    // Laid out at the name ("root/game_screen/whether_time_ctrl"); its five frame pictures are skin images and a
    // missing one throws.
    WhetherTimeControl(kite::Control& parent, const std::string& name);
    ~WhetherTimeControl() override;

    void set_day_length(float seconds) { day_length_ = seconds; }
    // Ticks "data/sounds/tick" once for each whole second below 5 s that the time enters.
    void set_time_left(float seconds);
    // 0 normal, 1 sun, 2 rain; any other kind shows no weather picture. The same kind keeps its picture.
    void set_weather(std::int32_t weather);
    void set_small(bool small) { small_ = small; }

    const std::string& layout_path() const { return name(); }
    float day_length() const { return day_length_; }
    float time_left() const { return time_left_; }
    std::int32_t weather() const { return weather_; }
    bool is_small() const { return small_; }
    // The pointer's angle now: min_angle at the day's start, max_angle at its end, min_angle without a day length.
    float pointer_angle() const;
    // The weather picture loaded for the current kind (empty until drawn, or for an unknown kind).
    const std::shared_ptr<Kite::Image>& weather_image() const { return weather_image_; }

    void on_draw(Kite::Graphics* g) override;

private:
    std::int32_t weather_ = 0;
    std::shared_ptr<Kite::Image> back_;
    std::shared_ptr<Kite::Image> fore_;
    std::shared_ptr<Kite::Image> small_back_;
    std::shared_ptr<Kite::Image> small_fore_;
    std::shared_ptr<Kite::Image> weather_image_;
    std::shared_ptr<Kite::Image> pointer_;
    bool small_ = false;
    float day_length_ = 0.0f;
    float time_left_ = 0.0f;
    int last_tick_second_ = 0;
    math::Point2<int> rotate_pos_{0, 0};
    math::Point2<int> rotate_center_{0, 0};
    float min_angle_ = 0.0f;
    float max_angle_ = 6.2831855f;
    kite::KitePropertyHolder holder_;
};

} // namespace oxlin::brackenfold
