/*
 * Draws the day's clock with its weather picture, in a full layout with a pointer or a small one
 * without. The setters only store values, and on_draw derives the rest: it fetches the weather
 * picture when none is held and asks pointer_angle where the day stands. set_time_left also plays
 * the ticking of the last seconds, so it has to be called as the time runs down.
 */
#include "game/screens/farm/whether_time_control.h"

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/screens/farm/hud_images.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

namespace {

// The names complete the skin key built in on_draw. A kind outside 0 to 2 gives null, and no
// weather is drawn.
const char* weather_picture_name(std::int32_t kind)
{
    switch (kind) {
    case 0:
        return "normal";
    case 1:
        return "sun";
    case 2:
        return "rain";
    default:
        return nullptr;
    }
}

} // namespace

WhetherTimeControl::WhetherTimeControl(kite::Control& parent, const std::string& name)
    : kite::Control(parent, name), holder_("root/controls/time", kite::lang_property_manager_id)
{
    back_ = skin_image("root/whether_time_ctrl/back");
    fore_ = skin_image("root/whether_time_ctrl/fore");
    small_back_ = skin_image("root/whether_time_ctrl/small_back");
    small_fore_ = skin_image("root/whether_time_ctrl/small_fore");
    pointer_ = skin_image("root/whether_time_ctrl/pointer");
    using properties::make_property_value_updater;
    using Point = const math::Point2<int>&;
    // Each value falls back to the field's present content, and its updater overwrites the field
    // when the property changes later.
    rotate_pos_ = holder_.get_position("rotate_pos", rotate_pos_,
                                       make_property_value_updater<Point>([this](Point p) { rotate_pos_ = p; }));
    rotate_center_ = holder_.get_position("rotate_center", rotate_center_,
                                          make_property_value_updater<Point>([this](Point p) { rotate_center_ = p; }));
    min_angle_ = holder_.get_float("min_angle", min_angle_,
                                   make_property_value_updater<float>([this](float a) { min_angle_ = a; }));
    max_angle_ = holder_.get_float("max_angle", max_angle_,
                                   make_property_value_updater<float>([this](float a) { max_angle_ = a; }));
}

WhetherTimeControl::~WhetherTimeControl() = default;

void WhetherTimeControl::set_time_left(float seconds)
{
    time_left_ = seconds;
    // At 5 seconds or more nothing ticks and last_tick_second_ stays as it was. A countdown that
    // ran to 0 leaves 0 there, so the next one ticks again from 4.
    if (!(seconds < 5.0f))
        return;
    // The cast drops the fraction: 4.9 ticks as 4, 4.2 is the same second and stays silent, and
    // 3.99 ticks as 3.
    const int second = static_cast<int>(seconds);
    if (second == last_tick_second_)
        return;
    last_tick_second_ = second;
    // The day's end has its own sound: the last seconds tick at 4, 3, 2 and 1 left, not at 0.
    if (second > 0)
        kite::play_sound("data/sounds/tick", false, true);
}

void WhetherTimeControl::set_weather(std::int32_t weather)
{
    if (weather == weather_)
        return;
    weather_ = weather;
    // Dropping the old picture is what makes the next draw fetch the new one.
    weather_image_.reset();
}

float WhetherTimeControl::pointer_angle() const
{
    // A day without a length has no share run down: the pointer rests at its start.
    if (!(day_length_ > 0.0f))
        return min_angle_;
    // With a day of 120, 30 left and angles from 0 to 90, f is 0.75 and the angle 67.5. f is not
    // clamped: more time left than the day is long puts the pointer before min_angle_.
    const float f = (day_length_ - time_left_) / day_length_;
    return min_angle_ + f * (max_angle_ - min_angle_);
}

void WhetherTimeControl::on_draw(Kite::Graphics* g)
{
    if (!weather_image_) {
        if (const char* picture = weather_picture_name(weather_))
            weather_image_ = skin_image(std::string("root/whether_time_ctrl/") + picture);
    }
    const int w = dimensions().width;
    // The order sets the layers: the pointer turns above the back, and the fore covers both it and
    // the weather. The weather sits at the right edge: 40 wide in a control of 200, it starts at
    // 160.
    if (!small_) {
        g->DrawImage(back_, 0, 0);
        if (pointer_)
            g->DrawImageRotatedF(pointer_.get(), static_cast<float>(rotate_pos_.x), static_cast<float>(rotate_pos_.y),
                                 pointer_angle(), static_cast<float>(rotate_center_.x),
                                 static_cast<float>(rotate_center_.y));
        if (weather_image_)
            g->DrawImage(weather_image_, w - weather_image_->GetWidth(), 0);
        g->DrawImage(fore_, 0, 0);
        return;
    }
    // The small frame is set against the right edge as well. Both of its layers use the offset
    // taken from the back's width, which keeps them aligned with each other.
    const int small_x = w - (small_back_ ? small_back_->GetWidth() : 0);
    g->DrawImage(small_back_, small_x, 0);
    if (weather_image_)
        g->DrawImage(weather_image_, w - weather_image_->GetWidth(), 0);
    g->DrawImage(small_fore_, small_x, 0);
}

} // namespace oxlin::brackenfold
