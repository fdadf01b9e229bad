/*
 * Drives the two overlays that put a user into the session, one by choosing a profile from a list
 * and one by typing a new name. Both constructors take places and colours from the language layout
 * and fall back on what the controls or the skin already hold. Choosing and creating both end in
 * GameSession::select_user and then pop the top screen. A select screen that is activated while
 * the session has a user records that name as the last one and pops itself, so creating a profile
 * closes both overlays. The selected line of the list is the shared state behind OK, delete and
 * the double click.
 */
#include "game/screens/front/user_screens.h"

#include <algorithm>
#include <vector>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/widgets/widget_manager.h"
#include "game/screens/common/list_box_control.h"
#include "game/screens/common/session_screens.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/edit_box.h"
#include "oxlin_kite/gui/controls/scroll_bar.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin/utils/ansi_text.h"

namespace oxlin::brackenfold {

namespace {

const char* const user_select_path = "root/select_user";
const char* const new_user_path = "root/new_user";
const char* const user_button_style = "root/button_styles/normal";

// A null session, or one without an app, gives 0 x 0, so the constructor always has a size to fall
// back on.
math::Dimensions2<int> window_size(GameSession* session)
{
    if (kite::App* app = session ? session->app() : nullptr)
        return math::Dimensions2<int>(app->Width(), app->Height());
    return math::Dimensions2<int>(0, 0);
}

// Pops whatever is on top of the stack; the argument only leads to the screen system. Call it
// while the given screen is the top one, or another screen is closed. Without a screen system it
// does nothing.
void pop_top_of(screens::Screen& screen)
{
    if (screens::ScreenSystem* system = screen.screen_system())
        system->pop_top();
}

} // namespace

// --- SelectUserScreen ---

SelectUserScreen::SelectUserScreen(GameSession* session, bool auto_pick)
    : BFBasicScreen(screens_of(session), user_select_path), session_(session), auto_pick_(auto_pick)
{
    const std::string path = user_select_path;
    kite::ScreenControl& root = control();
    ok_ = std::make_unique<kite::StringButton>(root, path + "/ok", user_button_style, nullptr);
    new_ = std::make_unique<kite::StringButton>(root, path + "/new", user_button_style, nullptr);
    delete_ = std::make_unique<kite::StringButton>(root, path + "/delete", user_button_style, nullptr);
    list_ = std::make_unique<ListBoxControl>(root.widget(), path + "/list_box");
    title_ = std::make_unique<kite::TextSpotProp>(&root, "root/options/title", "common", kite::lang_property_manager_id,
                                                  kite::lang_property_manager_id);
    screen_properties_ = std::make_unique<kite::KitePropertyHolder>(path, kite::lang_property_manager_id);
    list_properties_ = std::make_unique<kite::KitePropertyHolder>(path + "/list_box", kite::lang_property_manager_id);

    // The callbacks hold a bare pointer to this screen; it owns the buttons and the list, and its
    // destructor resets them.
    ok_->set_on_pressed([this] { choose_selected_user(); });
    new_->set_on_pressed([this] { open_new_user_screen(); });
    delete_->set_on_pressed([this] { on_delete_pressed(); });
    // The clicked line number is ignored, because choose_selected_user reads the list's own
    // selection.
    list_->set_on_line_double_clicked([this](int) { choose_selected_user(); });

    const kite::Skin& skin = kite::get_skin();
    ok_->set_text(skin.get_text("root/button/ok/@label"));
    new_->set_text(skin.get_text("root/button/new_user/@label"));
    delete_->set_text(skin.get_text("root/button/delete/@label"));
    title_->spot()->set_text(skin.get_text("root/headers/@select_user"));

    // The size comes from the first source that has one: the layout's "dimensions", then the
    // background picture, then the window.
    math::Dimensions2<int> size = window_size(session_);
    if (const auto& image = root.background_image())
        size = math::Dimensions2<int>(image->GetWidth(), image->GetHeight());
    root.set_dimensions(screen_properties_->get_dimensions("dimensions", size));

    const int x = list_properties_->get_int("list_box_x", list_->mX);
    const int y = list_properties_->get_int("list_box_y", list_->mY);
    const int width = list_properties_->get_int("list_box_width", list_->mWidth);
    const int height = list_properties_->get_int("list_box_height", list_->mHeight);
    list_properties_->get_string("list_box_font", path + "/list_box/font");
    // The position of a name here is the colour index handed to the list below, so reordering the
    // names would swap colours.
    static const char* const colour_names[] = {"background_color", "border_color", "text_color",
                                               "highlight_color",  "select_color", "select_text_color"};
    for (int i = 0; i < 6; ++i) {
        // The list's current colour is the fallback, so a colour missing from the layout stays as
        // it was; opaque black serves where the list has none.
        const Kite::Color current = list_->GetColorOrDefault(i, Kite::Color(0, 0, 0, 255));
        list_->SetColor(i, list_properties_->get_color(colour_names[i], current));
    }
    // The margin is at most a quarter of the shorter side: a 200 x 100 list allows 25, which
    // leaves at least 50 of its height. The inner max keeps the upper bound from falling below 0,
    // since std::clamp needs its bounds in order.
    const int margin =
        std::clamp(list_properties_->get_int("text_margin", 0), 0, std::max(0, std::min(width, height) / 4));
    list_frame_ = list_->background_image();
    list_frame_at_ = math::Point2<int>(x, y);
    // With a margin the picture passes from the list to the screen; left on both it would be drawn
    // twice. For x 40, width 200 and margin 10 the picture stays at 40 while the list starts at 50
    // and is 180 wide.
    if (list_frame_ != nullptr && margin > 0) {
        list_->set_background_image(nullptr);
        list_->Resize(x + margin, y + margin, width - 2 * margin, height - 2 * margin);
    } else {
        // on_draw takes a non-null frame as the sign that the screen draws the picture, so it is
        // dropped here and the list keeps its own.
        list_frame_.reset();
        list_->Resize(x, y, width, height);
    }
}

SelectUserScreen::~SelectUserScreen()
{
    // The overlay goes first, because the callback of the delete question reaches list_ through
    // this screen. This gives up only the screen's own share of it. The controls follow in the
    // reverse order of their creation.
    opened_screen_.reset();
    title_.reset();
    list_.reset();
    delete_.reset();
    new_.reset();
    ok_.reset();
}

// Rebuilds the list from the stored names. The text of a line is also its key: choosing and
// deleting convert it back to find the profile, so a line must hold the bare name and nothing
// else.
void SelectUserScreen::fill_list()
{
    list_->remove_all();
    for (const std::string& name : session_->users().names())
        list_->add_line(ansi_to_wstring(name));
}

// Compares the lines with the stored name in narrow text and stops at the first match. If the last
// user is not in the list, the selection is left as it was.
void SelectUserScreen::select_last_user()
{
    const std::string last = session_->users().last_user();
    for (int i = 0; i < list_->line_count(); ++i) {
        if (wstring_to_ansi(list_->line_text(i)) != last)
            continue;
        list_->set_selected_index(i);
        // The list may have no scroll bar; if it has one, the bar gets the line index as its
        // value.
        if (const auto& bar = list_->scroll_bar())
            bar->SetValue(static_cast<double>(i));
        return;
    }
}

void SelectUserScreen::choose_selected_user()
{
    // Once a user is chosen, further calls do nothing, so a double click followed by OK cannot
    // load a profile twice or pop a second screen. An index of -1 means no line is selected.
    if (user_chosen_ || list_->selected_index() == -1)
        return;
    user_chosen_ = true;
    const std::string name = wstring_to_ansi(list_->line_text(list_->selected_index()));
    UserList& users = session_->users();
    // The session must have its user before the pop, since the pop ends this screen's part in the
    // choice.
    users.set_last_user(name);
    session_->select_user(users.load_user(name));
    pop_top_of(*this);
}

// Replaces the previous overlay in opened_screen_. Without a screen system the new screen is
// created but not shown.
void SelectUserScreen::open_new_user_screen()
{
    opened_screen_ = std::make_shared<NewUserScreen>(screens_of(session_), session_);
    if (screens::ScreenSystem* system = screens::Screen::screen_system())
        system->push_overlay(opened_screen_);
}

void SelectUserScreen::on_delete_pressed()
{
    if (list_->selected_index() == -1)
        return;
    kite::PlaceholderMap<wchar_t> placeholders;
    // Puts the selected name in place of %name% in the skin's question.
    placeholders.set(L"%name%", list_->line_text(list_->selected_index()));
    const std::wstring text = kite::get_skin().get_formatted_text("root/delete_confirmation/@text", placeholders);
    // The callback carries no name: on_delete_answer reads the selection again when the answer
    // arrives.
    opened_screen_ = std::make_shared<MessageScreen>(
        session_->app(), 1, text, [this](MessageScreen::ButtonType answer) { on_delete_answer(answer); });
    if (screens::ScreenSystem* system = screens::Screen::screen_system())
        system->push_overlay(opened_screen_);
}

void SelectUserScreen::on_delete_answer(MessageScreen::ButtonType answer)
{
    // The selection is checked again because the answer comes later than the press that asked for
    // it.
    if (answer == MessageScreen::yes && list_->selected_index() != -1) {
        const int index = list_->selected_index();
        // The name is copied before its line is removed, since the line is the only place it is
        // read from.
        const std::string name = wstring_to_ansi(list_->line_text(index));
        list_->remove_line(index);
        // Clears the selection, so the old index cannot stand for the line that moved up into the
        // gap.
        list_->set_selected_index(-1);
        session_->users().remove_user(name);
    }
    // Set after yes and no alike; it tells the next on_activated that the list is already up to
    // date.
    delete_answered_ = true;
}

// Runs on the first showing and again when the screen comes back from under an overlay. The test
// for a session user comes first, so a profile just created closes this screen before the list is
// touched.
void SelectUserScreen::on_activated()
{
    list_->set_focus();
    BFBasicScreen::on_activated();
    if (session_->has_user()) {
        session_->users().set_last_user(session_->user()->name());
        pop_top_of(*this);
        return;
    }
    // After an answer the list is not refilled, because on_delete_answer has already removed the
    // line itself.
    if (!delete_answered_)
        fill_list();
    if (first_activation_) {
        first_activation_ = false;
        // Only the first activation opens the new-user screen by itself; a player who cancels it
        // comes back to the empty list and is not sent there again.
        if (list_->line_count() == 0) {
            open_new_user_screen();
        } else if (auto_pick_) {
            // A single profile is taken even if it is not the stored last user. With several, the
            // last user is looked up; if that finds nothing and no line is selected,
            // choose_selected_user returns at once and the player chooses by hand.
            if (list_->line_count() == 1)
                list_->set_selected_index(0);
            else
                select_last_user();
            choose_selected_user();
        } else {
            select_last_user();
        }
    } else {
        select_last_user();
    }
    // The flag covers one activation, so the next one without an answer fills the list again, for
    // instance after the new-user screen.
    delete_answered_ = false;
}

void SelectUserScreen::on_calculate()
{
    // Read afresh on each call, so a selection changed by a click, a deletion or the code reaches
    // both buttons without a notification.
    const bool selected = list_->selected_index() != -1;
    ok_->set_enabled(selected);
    delete_->set_enabled(selected);
}

void SelectUserScreen::on_draw(Kite::Graphics* g)
{
    BFBasicScreen::on_draw(g);
    // Drawn at the layout's place without the margin, since the list itself now stands inside it.
    if (list_frame_ != nullptr)
        g->DrawImage(list_frame_, list_frame_at_.x, list_frame_at_.y);
    if (title_->spot())
        title_->spot()->draw(g);
}

void SelectUserScreen::on_background(Kite::Graphics*)
{
    // Loads the picture only when the control has none; on_hidden clears it, so it is fetched
    // again the next time it is needed.
    if (control().background_image())
        return;
    background_ = kite::get_skin().image_by_path("data/select_user/select_user");
    control().set_background_image(background_);
}

void SelectUserScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    // Both references go, the control's and the screen's own, so a hidden screen does not keep the
    // picture alive.
    control().set_background_image(nullptr);
    background_.reset();
}

// --- NewUserScreen ---

NewUserScreen::NewUserScreen(kite::ScreenSystem* screen_system, GameSession* session)
    : BFBasicScreen(screen_system, new_user_path), session_(session)
{
    const std::string path = new_user_path;
    kite::ScreenControl& root = control();
    edit_ = std::make_unique<kite::EditBox>(root.widget(), path + "/edit");
    ok_ = std::make_unique<kite::StringButton>(root, path + "/ok", user_button_style, nullptr);
    cancel_ = std::make_unique<kite::StringButton>(root, path + "/cancel", user_button_style, nullptr);
    // The header is created without a parent control, so on_draw has to draw it explicitly.
    header_ = std::make_unique<kite::StringSpot>();
    properties_ = std::make_unique<kite::KitePropertyHolder>(path, kite::lang_property_manager_id);

    ok_->set_on_pressed([this] { on_ok(); });
    cancel_->set_on_pressed([this] { pop_top_of(*this); });
    const kite::Skin& skin = kite::get_skin();
    ok_->set_text(skin.get_text("root/button/ok/@label"));
    cancel_->set_text(skin.get_text("root/button/cancel/@label"));
    // The limit is fixed at 180 here, whatever width the layout gives the field below.
    edit_->set_max_pixels(180);

    root.set_dimensions(properties_->get_dimensions("dimensions", math::Dimensions2<int>(0, 0)));
    const int x = properties_->get_int("edit_x", edit_->mX);
    const int y = properties_->get_int("edit_y", edit_->mY);
    const int width = properties_->get_int("width", edit_->mWidth);
    const int height = properties_->get_int("height", edit_->mHeight);
    // The picture keeps the field's place; the widget, and so the text, stands the margin inside it.
    const int margin = std::clamp(properties_->get_int("text_margin", 0), 0, std::max(0, width / 4));
    // The margin is capped at a quarter of the width, so 60 asked of a 200 wide field becomes 50.
    // From here on a non-null field_ means that the screen draws the picture and the widget does
    // not.
    field_ = edit_->background_image();
    field_at_ = math::Point2<int>(x, y);
    if (field_ != nullptr && margin > 0)
        edit_->set_background_image(nullptr);
    else
        field_.reset();
    // With the picture at x 40, width 200 and margin 10, the widget starts at 50 and is 180 wide.
    // Unlike the list's margin, this one leaves the top and the height alone.
    edit_->Resize(x + margin, y, width - 2 * (field_ != nullptr ? margin : 0), height);
    edit_->set_text_color(properties_->get_color("text_color", Kite::Color(255, 255, 255, 255)));
    edit_->set_hilite_color(properties_->get_color("highlight_color", Kite::Color(0, 0, 0, 255)));
    edit_->set_hilite_text_color(properties_->get_color("highlight_text_color", Kite::Color(255, 255, 255, 255)));

    header_->set_font(skin.font("root/font/default"));
    // The header stands on the dialog's own paper, so its ink comes with the paper's layout.
    header_->set_color(properties_->get_color("header_color", Kite::Color(255, 255, 255, 255)));
    header_->set_text(skin.get_text("root/headers/@enter_new_user_name"));
    // Measuring has to follow the font and the text, as the size read next depends on both.
    header_->measure();
    const math::Dimensions2<int> header_size = header_->text_dimensions();
    header_->set_dimensions(header_size);
    math::Point2<int> at = skin.get_position(path + "/header");
    // The skin gives the middle of the header: at x 300 a 120 wide text starts at 240. A
    // "header_pos" from the layout replaces the whole point and is used as it is, without
    // centring.
    at.x -= header_size.width / 2;
    header_->set_position(properties_->get_position("header_pos", at));
}

NewUserScreen::~NewUserScreen()
{
    // The members go in the reverse order of their creation.
    properties_.reset();
    header_.reset();
    cancel_.reset();
    ok_.reset();
    edit_.reset();
}

// With "Ann" in the list, "Ann" is refused while "ann" and "Ann " are accepted, because the typed
// text is compared untrimmed.
void NewUserScreen::update_ok_button()
{
    const std::string name = wstring_to_ansi(edit_->text());
    const bool acceptable =
        !name.empty() && name.find_first_not_of(' ') != std::string::npos && session_->users().names().count(name) == 0;
    ok_->set_enabled(acceptable);
}

void NewUserScreen::on_ok()
{
    // Enter comes here without touching the button, so its enabled state is tested again; without
    // this, Enter would accept a name the button refuses.
    if (!ok_->is_enabled())
        return;
    // The user is created before the pop, so that the select screen finds it in the session when
    // it is activated and closes too.
    create_user(wstring_to_ansi(edit_->text()));
    pop_top_of(*this);
}

void NewUserScreen::create_user(const std::string& name) { session_->select_user(session_->users().create_user(name)); }

void NewUserScreen::on_calculate()
{
    BFBasicScreen::on_calculate();
    // The name is tested on each call, so OK follows the typing without an edit callback.
    update_ok_button();
}

void NewUserScreen::on_escape() { pop_top_of(*this); }

void NewUserScreen::on_enter() { on_ok(); }

kite::PushScreenEffect* NewUserScreen::show_effect() { return nullptr; }

void NewUserScreen::on_activated()
{
    BFBasicScreen::on_activated();
    // Centred, the box would hide the list of players under it, the names a new one must differ from: the layout
    // may give it a place of its own, below the list.
    const math::Point2<int> unplaced(-1, -1);
    // The point (-1, -1) stands for no place in the layout, and the screen then stays where it is.
    // A single -1 still counts as a place: (-1, 20) is applied. This follows the base call, so the
    // layout has the last word.
    const math::Point2<int> at = properties_->get_position("position", unplaced);
    if (at.x != unplaced.x || at.y != unplaced.y)
        control().set_position(at);
    edit_->set_focus();
}

void NewUserScreen::on_background(Kite::Graphics*)
{
    if (!control().background_image()) {
        background_ = kite::get_skin().image_by_path("data/select_user/new_user");
        control().set_background_image(background_);
    }
}

void NewUserScreen::on_draw(Kite::Graphics* g)
{
    BFBasicScreen::on_draw(g);
    // The field's picture keeps the full width of the field, outside the margin in which the
    // widget stands.
    if (field_ != nullptr)
        g->DrawImage(field_, field_at_.x, field_at_.y);
    // Drawn over the paper, not under it: under it the header would stand on the dimmed list of players.
    header_->draw(g);
}

void NewUserScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    // Drops both references to the picture; on_background loads it again at the next showing.
    control().set_background_image(nullptr);
    background_.reset();
}

} // namespace oxlin::brackenfold
