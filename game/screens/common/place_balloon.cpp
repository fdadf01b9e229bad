/*
 * Puts a hint balloon beside a point of the window and builds the texts such balloons show. The
 * balloon's own mirror flags choose its quadrant; an unmirrored one that would leave the window at
 * the left or top is mirrored and then placed a second time. The two text makers read their look
 * from layout properties and leave the placing to the caller.
 */
#include "game/screens/common/place_balloon.h"

#include "game/services/needed_font.h"
#include "appframework/app/kite_app_base.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/text_tooltip.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"

namespace oxlin::brackenfold {

namespace {

math::Dimensions2<int> window_size()
{
    if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        return math::Dimensions2<int>(app->Width(), app->Height());
    // Without an application (a tool, a test of the rule alone) the game's own window size.
    return math::Dimensions2<int>(800, 600);
}

} // namespace

void place_balloon(kite::Tooltip& balloon, int x, int y, int offset)
{
    const math::Dimensions2<int> size = balloon.dimensions();
    const int w = size.width;
    const int h = size.height;
    const bool horizontal = balloon.is_flipped_horizontally();
    const bool vertical = balloon.is_flipped_vertically();
    // The mirrored quadrants are taken as they come: never clamped, never flipped back.
    if (horizontal && vertical) {
        balloon.set_position(math::Point2<int>(x - offset, y));
        return;
    }
    if (horizontal) {
        balloon.set_position(math::Point2<int>(x - offset, y - h));
        return;
    }
    if (vertical) {
        balloon.set_position(math::Point2<int>(x + offset - w, y));
        return;
    }
    // An unmirrored balloon is tried at its usual place first. For the point (100, 50), offset 20
    // and a balloon of 200 by 80 that is (-80, -30), so both flips follow and the second call puts
    // it at (80, 50).
    const math::Dimensions2<int> window = window_size();
    math::Point2<int> position(x + offset - w, y - h);
    balloon.set_position(position);
    bool clamped_x = false;
    if (position.x + w > window.width) {
        position.x = window.width - w;
        clamped_x = true;
    }
    if (position.y + h > window.height) {
        position.y = window.height - h;
        balloon.set_position(position);
        return;
    }
    if (clamped_x) {
        balloon.set_position(position);
        return;
    }
    bool flipped = false;
    if (position.x < 0) {
        balloon.flip_horizontally();
        flipped = true;
    }
    if (position.y < 0) {
        balloon.flip_vertically();
        flipped = true;
    }
    // At least one flip is set by now, so the second call ends in one of the mirrored branches and
    // does not come back here.
    if (flipped)
        place_balloon(balloon, x, y, offset);
}

std::shared_ptr<kite::StaticText> make_tutorial_text(const std::string& text_path)
{
    kite::KitePropertyHolder tutorial("root/tutorial", kite::lang_property_manager_id);
    const math::Dimensions2<int> text_dim = tutorial.get_dimensions("text_dim", math::Dimensions2<int>(300, 200));
    const std::string text_font = tutorial.get_string("text_font", "");
    const Kite::Color text_color = tutorial.get_color("text_color", Kite::Color(255, 255, 255));
    auto text = std::make_shared<kite::StaticText>();
    text->set_dimensions(text_dim);
    text->set_position(math::Point2<int>(0, 0));
    // Without a font the control keeps what it was made with.
    if (auto font = needed_font(text_font))
        text->set_font(font);
    text->set_color(text_color);
    text->set_text(kite::get_skin().get_text(text_path));
    // Fitted last, so that the size follows the font and text set above; text_dim is just the size
    // it starts from.
    text->fit_dimensions_to_text();
    return text;
}

std::shared_ptr<kite::TextTooltip> make_text_tooltip(const std::wstring& text)
{
    return kite::TextTooltip::create("root/tooltip", needed_font("root/tooltip/font"), text);
}

} // namespace oxlin::brackenfold
