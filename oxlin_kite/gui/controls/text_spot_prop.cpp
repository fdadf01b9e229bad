/*
 * Connects a text spot to its properties and to the skin's text. Construction makes the spot,
 * binds updaters that pass property changes on to it, offers value choosers to the editor and
 * finally loads the text. Later texts come through refresh or a change of path. The reveal state
 * is kept here, advanced by the owner's calls and copied into the spot's shown and appearing
 * counts, which setting a text overwrites.
 */
#include "oxlin_kite/gui/controls/text_spot_prop.h"

#include "kite_base/config/config_values.h"
#include "oxlin_kite/editor/value_selecters.h"
#include "oxlin_kite/editor/visual_holders_listener.h"
#include "oxlin_kite/gui/controls/font_loaders.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/editor/visual_holders_manager.h"

namespace oxlin::kite {

namespace {

// Shared by all text properties and null until set_font_selecter is called; a function-local
// static is created at its first use.
std::shared_ptr<properties::PropertyValueSelecter>& font_selecter()
{
    static std::shared_ptr<properties::PropertyValueSelecter> selecter;
    return selecter;
}

template <class F>
properties::UpdaterPtr on_string(F f)
{
    return properties::make_property_value_updater<const std::string&>(boost::function<void(const std::string&)>(f));
}

class HorizontalWords : public properties::StringListPropertyValueSelecter {
public:
    int item_count() override { return 3; }
    const char* item(int index) override
    {
        static const char* const words[] = {"left", "center", "right"};
        // The words must match those compared in construct; a word unknown there changes nothing.
        return index >= 0 && index < 3 ? words[index] : nullptr;
    }
};

class VerticalWords : public properties::StringListPropertyValueSelecter {
public:
    int item_count() override { return 3; }
    const char* item(int index) override
    {
        static const char* const words[] = {"top", "center", "bottom"};
        return index >= 0 && index < 3 ? words[index] : nullptr;
    }
};

} // namespace

// The layout editor names them so.
using RectHorAligmentPropertyValueSelecter = HorizontalWords;
using RectVerAligmentPropertyValueSelecter = VerticalWords;

void TextSpotProp::UndoRedo::push(const std::wstring& text)
{
    undo_.push_front(text);
    redo_.clear();
    redo_.push_front(text);
}

std::wstring TextSpotProp::UndoRedo::undo()
{
    // Copied before the pop destroys the list's element. The text moves to the front of the redo
    // list, from where redo can bring it back.
    last_ = undo_.front();
    redo_.push_front(last_);
    undo_.pop_front();
    return last_;
}

std::wstring TextSpotProp::UndoRedo::redo()
{
    last_ = redo_.front();
    undo_.push_front(last_);
    redo_.pop_front();
    return last_;
}

TextSpotProp::TextSpotProp(Control* parent, const std::string& holder_path, const std::string& text_path,
                           const std::string& spot_manager_id, const std::string& style_manager_id)
    : text_path_(text_path)
{
    construct(parent, holder_path, spot_manager_id, style_manager_id);
}

TextSpotProp::TextSpotProp(Control* parent, const std::string& holder_path,
                           const std::shared_ptr<FontLoader>& font_loader, const std::string& text_path,
                           const std::string& spot_manager_id, const std::string& style_manager_id)
    : font_loader_(font_loader), text_path_(text_path)
{
    construct(parent, holder_path, spot_manager_id, style_manager_id);
}

void TextSpotProp::construct(Control* parent, const std::string& holder_path, const std::string& spot_manager_id,
                             const std::string& style_manager_id)
{
    // The spot and the font loader must exist before the bindings, whose updaters use both.
    spot_ = std::make_shared<TextSpot>();
    spot_holder_ = std::make_unique<PropertySpotHolder>(spot_.get(), parent, holder_path, false, spot_manager_id);
    style_holder_ = std::make_unique<KitePropertyHolder>(holder_path, style_manager_id);
    if (!font_loader_)
        font_loader_ = make_universal_font_loader();

    style_holder_->get_string("font", "", on_string([this](const std::string& name) {
                                  // A name that yields no font leaves the current one in place.
                                  if (std::shared_ptr<Kite::Font> font = font_loader_->load(name))
                                      spot_->set_font(font);
                              }));
    style_holder_->get_color(
        "color", Kite::Color(0, 0, 0, 255),
        properties::make_property_value_updater<const Kite::Color&>(
            boost::function<void(const Kite::Color&)>([this](const Kite::Color& color) { spot_->set_color(color); })));
    style_holder_->get_string("align", "left", on_string([this](const std::string& word) {
                                  // Any other word keeps the present alignment; the two rectangle
                                  // alignments below behave alike.
                                  if (word == "center")
                                      spot_->set_align(1);
                                  else if (word == "left")
                                      spot_->set_align(0);
                                  else if (word == "right")
                                      spot_->set_align(2);
                              }));
    spot_holder_->get_string("rect_alignment_hor", "left", on_string([this](const std::string& word) {
                                 if (word == "left")
                                     spot_->set_rect_alignment_hor(0);
                                 else if (word == "center")
                                     spot_->set_rect_alignment_hor(1);
                                 else if (word == "right")
                                     spot_->set_rect_alignment_hor(2);
                             }));
    spot_holder_->get_string("rect_alignment_ver", "top", on_string([this](const std::string& word) {
                                 if (word == "top")
                                     spot_->set_rect_alignment_ver(0);
                                 else if (word == "center")
                                     spot_->set_rect_alignment_ver(1);
                                 else if (word == "bottom")
                                     spot_->set_rect_alignment_ver(2);
                             }));

    install_editor_hooks(holder_path);

    style_holder_->get_int("chars_per_time", 0,
                           properties::make_property_value_updater<int>(boost::function<void(int)>([this](int n) {
                               chars_per_time_ = n;
                               // Revealing depends on the time alone, so a character count without
                               // a time stores the number and starts nothing.
                               revealing_ = time_appear_ != 0;
                               if (revealing_)
                                   restart_reveal();
                           })));
    style_holder_->get_float(
        "time_appear", 0,
        properties::make_property_value_updater<float>(boost::function<void(float)>([this](float seconds) {
            time_appear_ = seconds;
            revealing_ = seconds != 0;
            if (revealing_)
                restart_reveal();
        })));
    refresh();
}

void TextSpotProp::install_editor_hooks(const std::string& holder_path)
{
    if (KiteVisualHoldersManager* editor = KiteVisualHoldersManager::instance()) {
        if (settings::text_spot_can_edit_text.get()) {
            listener_ = make_text_spot_prop_listener(*this);
            editor->add_listener(spot_holder_.get(), listener_.get());
        }
    }
    if (PropertyValueSelecters* selecters = property_value_selecters()) {
        // Without a registered chooser the "font" property gets none, while the alignment words
        // are offered regardless.
        if (font_selecter())
            selecters->set_selecter(holder_path, "font", font_selecter());
        selecters->set_selecter(holder_path, "rect_alignment_hor",
                                std::make_shared<RectHorAligmentPropertyValueSelecter>());
        selecters->set_selecter(holder_path, "rect_alignment_ver",
                                std::make_shared<RectVerAligmentPropertyValueSelecter>());
        selecters->set_selecter(holder_path, "align", std::make_shared<RectHorAligmentPropertyValueSelecter>());
    }
}

TextSpotProp::~TextSpotProp()
{
    // The cursor character stands in the skin's stored text, not just in the spot, so it would
    // outlive this object if it were not taken out. The removal refreshes the spot, which can call
    // the spot's callback from here.
    if (cursor_inserted_)
        remove_cursor_character();
    // The editor keeps a pointer to the listener: take it out before it goes (the editor may have gone first).
    if (listener_) {
        if (KiteVisualHoldersManager* editor = KiteVisualHoldersManager::instance())
            editor->remove_listener(spot_holder_.get(), listener_.get());
    }
}

void TextSpotProp::remove_cursor_character()
{
    if (text_path_.empty())
        return;
    std::wstring text = get_skin().get_text(text_path_);
    // A cursor of -1 or past the end erases nothing. With "ab_c" and the cursor at 2 the text
    // becomes "abc".
    if (edit_cursor_ >= 0 && edit_cursor_ < static_cast<int>(text.size()))
        text.erase(static_cast<std::size_t>(edit_cursor_), 1);
    get_skin().set_text(text_path_, text);
    refresh();
}

void TextSpotProp::refresh()
{
    if (text_path_.empty())
        return;
    Skin& skin = get_skin();
    // A missing text is created empty first, so that the read below finds an entry at the path.
    if (!skin.text_exists(text_path_))
        skin.set_text(text_path_, std::wstring());
    spot_->set_text(skin.get_text(text_path_));
}

void TextSpotProp::set_text_path(const std::string& path)
{
    if (path == text_path_)
        return;
    // Must come before the path and the cursor are replaced: the removal uses both to find the
    // character in the old text.
    if (cursor_inserted_ && !text_path_.empty() && settings::text_spot_can_edit_text.get()) {
        remove_cursor_character();
        cursor_inserted_ = false;
    }
    edit_cursor_ = -1;
    text_path_ = path;
    refresh();
    // Must follow refresh, because a new text makes the spot show all its characters; restarting
    // sets the count back to 0.
    if (revealing_)
        restart_reveal();
}

void TextSpotProp::set_text_path_only(const std::string& path)
{
    text_path_ = path;
    // An empty path leaves the spot's last text standing.
    if (!path.empty())
        spot_->set_text(get_skin().get_text(path));
}

void TextSpotProp::set_spot_callback(std::function<void()> callback) { spot_->set_callback(std::move(callback)); }

void TextSpotProp::set_reveal(int chars_per_time, float time_appear)
{
    chars_per_time_ = chars_per_time;
    time_appear_ = time_appear;
    revealing_ = time_appear != 0;
}

void TextSpotProp::restart_reveal()
{
    if (!revealing_)
        return;
    elapsed_ = 0;
    fraction_ = 0;
    shown_ = 0;
    appearing_ = chars_per_time_;
    // At fraction 0 the first group has alpha 0, so nothing is visible until the reveal advances.
    spot_->set_appearing_chars(chars_per_time_, 0);
    spot_->set_shown_chars(0);
}

void TextSpotProp::advance_reveal(float seconds)
{
    if (!revealing_)
        return;
    // Whole intervals become shown groups and the remainder sets the fade. With 3 characters per
    // 0.5 seconds, an advance of 1.2 from the start gives 6 shown, about 0.2 left over and a
    // fraction of about 0.4 for the next 3. An elapsed time equal to the interval stays at
    // fraction 1, and its group is counted as shown at a later advance.
    elapsed_ += seconds;
    // A negative interval would never end the loop; such a reveal simply shows nothing more.
    while (time_appear_ > 0 && time_appear_ < elapsed_) {
        shown_ += chars_per_time_;
        elapsed_ -= time_appear_;
    }
    // revealing_ is set only together with a time other than 0, so the divisor is not 0.
    fraction_ = elapsed_ / time_appear_;
    spot_->set_shown_chars(shown_);
    spot_->set_appearing_chars(appearing_, fraction_);
}

// Compares with the whole stored text, including feeds and spaces that drawing does not count, so
// it can turn true after the last character is visible: "ab\ncd" needs 5 though 4 are drawn. If no
// reveal has ever advanced, the count is 0 and the result is true just for an empty text.
bool TextSpotProp::reveal_done() const { return shown_ >= static_cast<int>(spot_->text().size()); }

void TextSpotProp::set_font_selecter(const std::shared_ptr<properties::PropertyValueSelecter>& selecter)
{
    font_selecter() = selecter;
}

} // namespace oxlin::kite
