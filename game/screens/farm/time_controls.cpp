/*
 * Holds two controls that do not depend on each other. The clock turns a float number of seconds
 * into text when it is set, so drawing only paints the finished spot. The new-day control ties a
 * button to the caller's callback and paints a background picture.
 */
#include "game/screens/farm/time_controls.h"

#include <string>

#include "appframework/image/graphics.h"
#include "game/screens/farm/hud_images.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_manager_selecter.h"

namespace oxlin::brackenfold {

TimeControl::TimeControl(kite::Control& parent, const std::string& name)
    : kite::Control(parent, name), text_(std::make_unique<kite::StringSpot>())
{
    text_->set_font(kite::get_skin().font("root/time/font"));
    text_->set_color(Kite::Color(255, 255, 255));
}

TimeControl::~TimeControl() = default;

void TimeControl::set_time(float seconds)
{
    time_ = seconds;
    // Both casts drop the fraction: 125.7 seconds give 2 and 5, shown as "2:05".
    const int minutes = static_cast<int>(seconds / 60.0f);
    const int rest = static_cast<int>(seconds - 60.0f * static_cast<float>(minutes));
    // Both fields start at -1, so a first call with 0 seconds gets past this test and writes
    // "0:00".
    if (minutes == minutes_ && rest == seconds_)
        return;
    minutes_ = minutes;
    seconds_ = rest;
    std::wstring text = std::to_wstring(minutes) + L":";
    if (rest < 10)
        text += L"0";
    text += std::to_wstring(rest);
    text_->set_text(text);
    // The text has to be set before it is measured. A control 80 wide with a text 31 wide puts it
    // at 40 - 15 = 25.
    const int w = dimensions().width;
    text_->set_position(math::Point2<int>(w / 2 - text_->dimensions().width / 2, 0));
    mark_dirty();
}

void TimeControl::on_draw(Kite::Graphics* g) { text_->draw(g); }

StartNewDayControl::StartNewDayControl(boost::function<void()> on_start) : on_start_(std::move(on_start))
{
    holder_ = std::make_unique<kite::PropertyControlHolder>(this, "root/shop_screen_vira/start_new_day",
                                                            kite::lang_property_manager_id);
    button_ = std::make_unique<kite::StringButton>(*this, "root/shop_screen_vira/start_new_day/start",
                                                   "root/button_styles/menu_small", nullptr);
    button_->set_text(kite::get_skin().get_text("root/button/start_new_day/@label"));
    // The lambda captures this control, which owns the button. An empty on_start is allowed, and a
    // press then does nothing.
    button_->set_on_pressed([this] {
        if (on_start_)
            on_start_();
    });
    background_ = common_image("data/buttons/back");
}

// The button was made with this control as its parent, so it is released while the control is
// still whole.
StartNewDayControl::~StartNewDayControl()
{
    button_.reset();
    holder_.reset();
}

void StartNewDayControl::on_draw(Kite::Graphics* g)
{
    if (background_)
        g->DrawImage(background_, 0, 0);
}

} // namespace oxlin::brackenfold
