/*
 * Turns cursor events into hover, press and click states and tells derived classes and registered
 * callbacks when they change. wants_event lets cursor events through to on_event, which hit-tests
 * the position, updates the flags in Private and calls the virtual notifications; their base
 * versions play the sounds and run the stored callbacks, so an override that skips the base loses
 * that part. set_pressed and cancel_press drive the same flag and notifications from code.
 * hand_shown records that this button put the hand cursor up, so that leaving, hiding, disabling
 * and destruction know whether to put the pointer back.
 */
#include "oxlin_kite/gui/controls/basic_button.h"

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::kite {

namespace {

constexpr int pointer_cursor = 0;
constexpr int hand_cursor = 1;

} // namespace

struct BasicButton::Private {
    Callback on_pressed;
    Callback on_double_clicked;
    HoverCallback on_hover;
    // Independent of hovered: a press survives the cursor leaving the button and lasts until the
    // release, so pressed without hovered is an ordinary state.
    bool pressed = false;
    bool hovered = false;
    std::shared_ptr<Kite::MemoryImage> input_mask;
    std::string sound_template;
    SoundPlayer sound_player;
    bool track_hand = false;
    // Set once this button has asked for the hand. Without it drop_hand could reset a cursor that
    // something else had chosen.
    bool hand_shown = false;
    // Not part of state(): entering and pressing set it, leaving and hiding clear it, and
    // set_highlighted changes it without touching hover or press.
    bool highlighted = false;
};

BasicButton::BasicButton(Control& parent, const std::string& path, const std::string& property_manager_id)
    : Control(parent, path, property_manager_id), d_(std::make_unique<Private>())
{
    read_skin(path);
    set_hand_cursor(true);
}

BasicButton::BasicButton() : d_(std::make_unique<Private>()) { set_hand_cursor(true); }

// The body runs while d_ and the Control base still exist, and select_cursor needs both to reach
// the application.
BasicButton::~BasicButton() { drop_hand(); }

void BasicButton::read_skin(const std::string& path)
{
    const Skin& skin = get_skin();
    if (std::shared_ptr<Kite::Image> image = skin.find_image(path + "/input_mask")) {
        // A copy in memory, so that its pixels can be read whatever kind of image the skin holds.
        auto mask = std::make_shared<Kite::MemoryImage>();
        mask->Create(image->GetWidth(), image->GetHeight());
        Kite::Graphics g(mask.get());
        g.DrawImage(image.get(), 0, 0);
        // Stored directly instead of through set_input_mask, so a mask from the skin narrows the
        // hit test but does not turn hand tracking on.
        d_->input_mask = mask;
    }
    const std::string sound = path + "/sound";
    if (skin.attribute_exists(sound, "path"))
        d_->sound_template = "data/" + skin.get_string(sound, "path", std::string());
}

bool BasicButton::hit_test(const math::Point2<int>& point)
{
    if (!d_->input_mask)
        return Control::hit_test(point);
    if (!Control::hit_test(point))
        return false;
    // The mask is read one pixel per unit from the control's top left corner, without scaling.
    // With the origin at (100, 50) the point (130, 60) reads pixel (30, 10); a mask only 20 wide
    // rejects it, and so does a pixel of alpha 0.
    const math::Point2<int> origin = absolute_position();
    const int x = point.x - origin.x;
    const int y = point.y - origin.y;
    Kite::MemoryImage& mask = *d_->input_mask;
    if (x < 0 || y < 0 || x >= mask.GetWidth() || y >= mask.GetHeight())
        return false;
    return mask.GetPixel(x, y).GetAlpha() != 0;
}

std::shared_ptr<Tooltip> BasicButton::tooltip() { return d_->hovered ? Control::tooltip() : nullptr; }

EventFilterResult BasicButton::wants_event(const events::Event& event)
{
    return dynamic_cast<const events::CursorEvent*>(&event) != nullptr;
}

EventHandleResult BasicButton::on_event(const events::Event& event)
{
    const auto* cursor = dynamic_cast<const CursorEvent*>(&event);
    if (!cursor)
        return false;
    // An event that is already handled is still looked at: a handled move counts as outside and
    // ends the hover, and a handled release ends the press without a click.
    const bool taken = event.is_handled() != nullptr;
    EventHandleResult result(false);

    if (dynamic_cast<const PositionEvent*>(&event)) {
        const bool inside = !taken && hit_test(cursor->position());
        if (inside) {
            if (!d_->hovered) {
                d_->highlighted = true;
                // The flags change before the notification, so an override that asks for state()
                // sees the new one. Further moves inside find hovered set and do not notify again.
                d_->hovered = true;
                on_activated();
            }
            result.set(true);
        } else if (d_->hovered) {
            d_->highlighted = false;
            d_->hovered = false;
            on_deactivated();
        }
        if (d_->track_hand) {
            if (inside) {
                // Asked again during the hover too, in case something else has changed the cursor
                // since the hand was shown.
                if (!d_->hand_shown || current_cursor() != hand_cursor) {
                    select_cursor(hand_cursor);
                    d_->hand_shown = true;
                }
            } else if (d_->hand_shown) {
                select_cursor(pointer_cursor);
                d_->hand_shown = false;
            }
        }
    } else if (dynamic_cast<const SelectPressEvent*>(&event)) {
        if (taken || !hit_test(cursor->position()))
            return false;
        d_->highlighted = true;
        const bool was_pressed = d_->pressed;
        // A press that arrives while the button is still held, for instance after
        // set_pressed(true), toggles it off with on_deselected and makes no click.
        d_->pressed = !was_pressed;
        was_pressed ? on_deselected() : on_selected();
        result.set(true);
    } else if (dynamic_cast<const SelectReleaseEvent*>(&event)) {
        if (!d_->pressed)
            return false;
        // Only a release over the button clicks, but one outside is consumed as well, because it
        // ends a press that began here.
        if (!taken) {
            if (hit_test(cursor->position()))
                on_pressed();
            result.set(true);
        }
        // The click is reported before on_deselected and the flag is cleared last, so a pressed
        // callback still finds is_pressed() true.
        on_deselected();
        d_->pressed = false;
    } else if (dynamic_cast<const OpenEventA*>(&event)) {
        if (!taken && hit_test(cursor->position())) {
            on_double_clicked();
            result.set(true);
        }
    }
    return result;
}

void BasicButton::on_visibility_changed()
{
    Control::on_visibility_changed();
    if (!is_visible()) {
        // The flags are reset directly, so hiding plays no sound from here and does not call
        // on_hover(false).
        d_->hovered = false;
        d_->pressed = false;
        d_->highlighted = false;
        drop_hand();
    }
}

void BasicButton::on_enabled_changed()
{
    Control::on_enabled_changed();
    if (!is_enabled()) {
        // Unlike hiding, disabling reports the end of the hover, so a listener that got
        // on_hover(true) also gets on_hover(false).
        if (d_->hovered) {
            d_->hovered = false;
            on_deactivated();
        }
        drop_hand();
    }
}

void BasicButton::on_selected() { play_state_sound("selected"); }

void BasicButton::on_deselected() { play_state_sound("deselected"); }

void BasicButton::on_activated()
{
    play_state_sound("activated");
    if (d_->on_hover)
        d_->on_hover(true);
}

void BasicButton::on_deactivated()
{
    play_state_sound("deactivated");
    if (d_->on_hover)
        d_->on_hover(false);
}

void BasicButton::on_pressed()
{
    if (d_->on_pressed)
        d_->on_pressed();
}

void BasicButton::on_double_clicked()
{
    if (d_->on_double_clicked)
        d_->on_double_clicked();
}

void BasicButton::set_on_pressed(Callback callback) { d_->on_pressed = std::move(callback); }

void BasicButton::set_on_double_clicked(Callback callback) { d_->on_double_clicked = std::move(callback); }

void BasicButton::set_on_hover(HoverCallback callback) { d_->on_hover = std::move(callback); }

void BasicButton::set_sound_player(SoundPlayer player) { d_->sound_player = std::move(player); }

void BasicButton::set_sound_path(const std::string& path) { d_->sound_template = path; }

const std::string& BasicButton::sound_path() const { return d_->sound_template; }

void BasicButton::set_pressed(bool pressed)
{
    // Repeating the present value does nothing, so a second set_pressed(true) makes no second
    // click.
    if (pressed == d_->pressed)
        return;
    d_->pressed = pressed;
    if (pressed) {
        on_selected();
        on_pressed();
    } else {
        on_deselected();
    }
}

void BasicButton::cancel_press()
{
    if (!d_->pressed)
        return;
    d_->pressed = false;
    on_deselected();
}

bool BasicButton::is_pressed() const { return d_->pressed; }

bool BasicButton::is_hovered() const { return d_->hovered; }

void BasicButton::set_highlighted(bool highlighted) { d_->highlighted = highlighted; }

bool BasicButton::is_highlighted() const { return d_->highlighted; }

BasicButton::State BasicButton::state() const
{
    // Disabled wins over pressed and pressed over hovered: a button that is both hovered and
    // pressed gives 2, and 3 once it is disabled.
    if (!is_enabled())
        return 3;
    if (d_->pressed)
        return 2;
    return d_->hovered ? 1 : 0;
}

std::string BasicButton::state_name(State state)
{
    switch (state) {
    case 0:
        return "normal";
    case 1:
        return "active";
    case 2:
        return "selected";
    case 3:
        return "disabled";
    default:
        return std::string();
    }
}

void BasicButton::track_hand_cursor()
{
    set_hand_cursor(false);
    d_->track_hand = true;
}

void BasicButton::use_widget_hand_cursor()
{
    set_hand_cursor(true);
    d_->track_hand = false;
}

bool BasicButton::tracks_hand_cursor() const { return d_->track_hand; }

void BasicButton::set_input_mask(const std::shared_ptr<Kite::MemoryImage>& mask)
{
    if (mask)
        track_hand_cursor();
    else
        set_hand_cursor(true);
    d_->input_mask = mask;
}

const std::shared_ptr<Kite::MemoryImage>& BasicButton::input_mask() const { return d_->input_mask; }

void BasicButton::play_state_sound(const std::string& word)
{
    // With no template the player receives the bare word, such as "selected", and without a player
    // the button is silent.
    if (d_->sound_template.empty()) {
        if (d_->sound_player)
            d_->sound_player(word);
        return;
    }
    // A copy, so the template keeps its placeholder for the next word: "data/click_%state%.ogg"
    // with "selected" becomes "data/click_selected.ogg".
    std::string path = d_->sound_template;
    PlaceholderMap<char> map;
    map.set("%state%", word);
    map.apply(path);
    if (d_->sound_player)
        d_->sound_player(path);
    else
        play_sound(path, false, true);
}

void BasicButton::select_cursor(int kind)
{
    Control_Impl_* peer = widget();
    Kite::KiteAppBase* app = peer && peer->mWidgetManager ? peer->mWidgetManager->mApp : nullptr;
    if (app)
        app->SelectCursor(kind);
}

int BasicButton::current_cursor() const
{
    Control_Impl_* peer = widget();
    const Kite::KiteAppBase* app = peer && peer->mWidgetManager ? peer->mWidgetManager->mApp : nullptr;
    // Reporting the pointer when no application can be reached makes on_event ask for the hand
    // again on later moves inside.
    return app ? app->CurrentCursor() : pointer_cursor;
}

void BasicButton::drop_hand()
{
    if (!d_->hand_shown)
        return;
    d_->hand_shown = false;
    select_cursor(pointer_cursor);
}

} // namespace oxlin::kite
