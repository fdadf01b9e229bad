/*
 * Puts a control over the whole window and turns its mouse and key events into a coordinate text
 * or a cancel, which the caller polls for. start() builds the control from the current value,
 * gives it the focus and switches the custom cursors off; stop() takes it away and puts the cursor
 * setting back. In between, the control's flags and picked text are the state that is_selected(),
 * selected_value() and is_cancelled() read. The mouse position is kept in window points, and the
 * origin is subtracted as the text is made.
 */
#include "oxlin_kite/editor/position_selecter.h"

#include <algorithm>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/system_font.h"
#include "appframework/image/graphics.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/sys_font_cache.h"
#include "oxlin_kite/gui/screens/events.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_text.h"

namespace oxlin::kite {

namespace {

constexpr int escape_key = 27;

std::string point_text(const math::Vector2<int>& value) { return properties::pair_to_text(value.x, value.y); }

// Widens byte by byte with no decoding, which is enough for the text of a number pair but not for
// UTF-8.
std::wstring widened_name(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Two diagonals in the current colour, so the caller sets the colour first: a point at (100, 50)
// gives lines (95, 45)-(105, 55) and (105, 45)-(95, 55).
void draw_cross(Kite::Graphics* g, const math::Point2<int>& at)
{
    g->DrawLine(at.x - 5, at.y - 5, at.x + 5, at.y + 5);
    g->DrawLine(at.x + 5, at.y - 5, at.x - 5, at.y + 5);
}

} // namespace

PositionOnWindowPropertyValueSelecter::ObjectSelecterControl::ObjectSelecterControl(const math::Point2<int>& start,
                                                                                    OriginFunction origin_function,
                                                                                    const std::string& node_path,
                                                                                    bool common)
    : current_point(start), start_point(start), origin(std::move(origin_function))
{
    // Without a path live_holder stays null, and that is what on_event tests before it writes to a
    // node.
    if (!node_path.empty())
        live_holder = std::make_shared<KitePropertyHolder>(node_path, common);
}

PositionOnWindowPropertyValueSelecter::ObjectSelecterControl::~ObjectSelecterControl() { detach(); }

EventFilterResult PositionOnWindowPropertyValueSelecter::ObjectSelecterControl::wants_event(const events::Event&)
{
    return EventFilterResult().set(true);
}

EventHandleResult PositionOnWindowPropertyValueSelecter::ObjectSelecterControl::on_event(const events::Event& event)
{
    EventHandleResult result;
    result.set(true);
    if (const auto* moved = dynamic_cast<const PositionEvent*>(&event)) {
        current_point = moved->position();
        if (live_holder)
            if (properties::Properties* node = live_holder->properties())
                if (properties::Property* position = node->property("position"))
                    position->set_value(point_text(current_point - origin()));
    } else if (dynamic_cast<const SelectPressEvent*>(&event)) {
        // The point comes from the last move, not from the press. With the origin at (100, 50), a
        // point at (320, 200) is picked as 220 and 150.
        picked_text = point_text(current_point - origin());
        picked = true;
    } else if (const auto* key = dynamic_cast<const KeyPressEvent*>(&event)) {
        if (key->key_code() == escape_key)
            cancelled = true;
    }
    return result;
}

void PositionOnWindowPropertyValueSelecter::ObjectSelecterControl::on_draw(Kite::Graphics* g)
{
    const std::shared_ptr<Kite::SysFont> font = SysFontCache::instance().get("Courier New", 12);
    const math::Point2<int> at_origin = origin();
    const std::wstring label = widened_name(point_text(current_point - at_origin));
    const int width = font->StringWidth(label);
    const int height = font->GetHeight();
    const int ascent = font->GetAscent();
    const int window_width = dimensions().width;
    const int window_height = dimensions().height;

    // x and y are where the text's baseline starts: centred on the point and 10 above it. If the
    // text's top would leave the window, it goes below instead: with an ascent of 9, a point at y
    // = 15 gives 15 - 9 - 10 = -4, so the baseline becomes 34.
    int x = current_point.x - width / 2;
    int y = current_point.y - 10;
    if (current_point.y - ascent - 10 < 0)
        y = current_point.y + ascent + 10;
    // Left edge first, then right: in a window 800 wide, a label of 60 at point x = 790 starts at
    // 760, would end at 820 and is moved to 740.
    x = std::max(x, 0);
    if (x + width > window_width)
        x = window_width - width;

    // The colour and font are put back at the end, so that what is drawn next with the same
    // graphics does not inherit them.
    const Kite::Color kept_color = g->GetColor();
    const std::shared_ptr<Kite::Font> kept_font = g->GetFont();
    g->SetFont(font);

    g->SetColor(Kite::Color(255, 255, 255, 100));
    g->FillRect(0, 0, window_width, window_height);

    const std::wstring title = L"Select Position Mode";
    g->SetColor(Kite::Color(0, 0, 0, 255));
    g->DrawString(title, (window_width - font->StringWidth(title)) / 2, (window_height - height) / 2 + ascent);

    g->SetColor(Kite::Color(255, 255, 255, 255));
    g->FillRect(x, y - ascent, width, height);
    g->SetColor(Kite::Color(0, 0, 0, 255));
    g->DrawString(label, x, y);

    // Still black from the label. Taking away the zero point turns start_point into an offset that
    // can be added to the origin. The red cross comes second and covers this one where they meet.
    draw_cross(g, at_origin + (start_point - math::Point2<int>()));
    g->SetColor(Kite::Color(255, 0, 0, 255));
    draw_cross(g, current_point);

    g->SetFont(kept_font);
    g->SetColor(kept_color);
}

PositionOnWindowPropertyValueSelecter::PositionOnWindowPropertyValueSelecter(const math::Point2<int>& origin,
                                                                             const std::string& node_path, bool common)
    : origin_(origin), node_path_(node_path), common_(common)
{
}

PositionOnWindowPropertyValueSelecter::PositionOnWindowPropertyValueSelecter(OriginFunction origin,
                                                                             const std::string& node_path, bool common)
    : origin_function_(std::move(origin)), node_path_(node_path), common_(common)
{
}

PositionOnWindowPropertyValueSelecter::~PositionOnWindowPropertyValueSelecter() { stop(); }

void PositionOnWindowPropertyValueSelecter::start(const char* current_value)
{
    // A copy, as it is moved into the control below: the member has to survive for the next
    // start().
    OriginFunction origin = origin_function_;
    if (!origin) {
        const math::Point2<int> fixed = origin_;
        origin = [fixed] { return fixed; };
    }
    // Fewer than two numbers set neither coordinate.
    math::Point2<int> start_point;
    const std::vector<int> numbers = properties::read_number_run(current_value ? current_value : "");
    if (numbers.size() >= 2)
        start_point = math::Point2<int>(numbers[0], numbers[1]);

    if (control_)
        control_->detach();
    control_ = std::make_shared<ObjectSelecterControl>(start_point, std::move(origin), node_path_, common_);

    // With no application the control exists but is not shown, and the cursor settings stay as
    // they are.
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    if (!app)
        return;
    control_->set_position(math::Point2<int>(0, 0));
    control_->set_dimensions(math::Dimensions2<int>(app->mWidth, app->mHeight));
    if (Kite::WidgetManager* manager = app->mWidgetManager) {
        manager->AddWidget(control_->widget());
        manager->SetFocus(control_->widget());
    }
    // Read before the cursors are switched off, because stop() restores this value.
    saved_custom_cursors_ = app->mCustomCursorsEnabled;
    app->SelectCursor(0);
    app->EnableCustomCursors(false);
}

void PositionOnWindowPropertyValueSelecter::stop()
{
    // Makes a second stop(), or the destructor's, harmless: the cursor setting is touched just
    // when there was a control to end.
    if (!control_)
        return;
    control_->detach();
    control_.reset();
    if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        app->EnableCustomCursors(saved_custom_cursors_);
}

bool PositionOnWindowPropertyValueSelecter::is_selected() { return control_ && control_->picked; }

// The text belongs to the control: the pointer is good until the next pick, start() or stop().
// Before a pick it is empty.
const char* PositionOnWindowPropertyValueSelecter::selected_value()
{
    return control_ ? control_->picked_text.c_str() : "";
}

// Asking has a side effect: it moves the keyboard focus to the game's window, since Escape cannot
// reach the control while another window has the focus. Having no control counts as cancelled.
bool PositionOnWindowPropertyValueSelecter::is_cancelled()
{
    if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        SetFocus(app->mMainWindow);
    return !control_ || control_->cancelled;
}

} // namespace oxlin::kite
