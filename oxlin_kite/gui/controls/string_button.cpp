/*
 * Turns the properties of a button's node and of its style into drawing state, and draws the
 * button from that state. Both constructors run bind, which ties each property to a setter that
 * writes into Impl, the caption's spot or the font loader. Fonts and colours are keyed by state: 0
 * is normal, 1 and 2 are active, 3 is disabled. on_draw picks the pair for the current state and
 * draws the caption directly or, when it is scaled or rotated, through a cached picture. A change
 * of state drops that picture, and the next such draw builds it again.
 */
#include "oxlin_kite/gui/controls/string_button.h"

#include <cmath>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/editor/value_selecters.h"
#include "oxlin_kite/gui/controls/font_loaders.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/matrix.h"

namespace oxlin::kite {

namespace {

const Kite::Color white(255, 255, 255, 255);

// T has to be written out at each call because it must match the argument type of the property;
// only F is deduced from the lambda.
template <class T, class F>
properties::UpdaterPtr setter(F f)
{
    return properties::make_property_value_updater<T>(boost::function<void(T)>(f));
}

// A closed list of words given as one text separated by ";".
class WordListSelecter : public properties::StringListPropertyValueSelecter {
public:
    explicit WordListSelecter(const std::string& words)
    {
        // For "left;center;right" the start moves from 0 to 5 to 12 and three words result. The
        // last word has no separator after it, so it is stored before the loop ends; an empty text
        // gives one empty word.
        std::string::size_type from = 0;
        for (;;) {
            const auto at = words.find(';', from);
            words_.push_back(words.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos)
                break;
            from = at + 1;
        }
    }
    int item_count() override { return static_cast<int>(words_.size()); }
    // An index out of range gives null. The pointer belongs to words_, so it is good only as long
    // as the selecter lives.
    const char* item(int index) override
    {
        return index >= 0 && index < item_count() ? words_[static_cast<std::size_t>(index)].c_str() : nullptr;
    }

private:
    std::vector<std::string> words_;
};

// Looks font names up in the skin and stores the results in the button. It keeps a plain
// reference, so it must not be used after the button is gone, even though it is handed out as a
// shared pointer.
class ResourceFontLoader : public StringButtonFontLoader {
public:
    explicit ResourceFontLoader(StringButton& button) : button_(button) {}
    void load_normal(const std::string& name) override { button_.set_state_font(0, get_skin().find_font(name)); }
    void load_active(const std::string& name) override
    {
        // One lookup serves states 1 and 2, which share the active font.
        std::shared_ptr<Kite::Font> font = get_skin().find_font(name);
        button_.set_state_font(1, font);
        button_.set_state_font(2, font);
    }
    void load_disabled(const std::string& name) override { button_.set_state_font(3, get_skin().find_font(name)); }

private:
    StringButton& button_;
};

} // namespace

std::shared_ptr<StringButtonFontLoader> make_resource_font_loader(StringButton& button)
{
    return std::make_shared<ResourceFontLoader>(button);
}

// The layout editor's view of the button: the position is asked from the button each time, so it
// follows the button when it moves, and a hidden button or one off the top screen cannot be
// edited.
class StringButton::Holder : public RectanglePropertyHolder {
public:
    Holder(StringButton& button, const std::string& path)
        : RectanglePropertyHolder(path, lang_property_manager_id), button_(button)
    {
    }
    math::Point2<int> screen_position() override { return button_.absolute_position(); }
    bool is_editable() override { return button_.is_visible() && button_.is_on_top_screen(); }

private:
    StringButton& button_;
};

struct StringButton::Impl {
    std::shared_ptr<Kite::Image> back_image;
    math::Vector2<int> back_offset{0, 0};
    std::shared_ptr<Kite::MemoryImage> cached_image;
    // Keyed by state. A state with no entry borrows that of state 0 when it is drawn.
    std::map<int, std::shared_ptr<Kite::Font>> fonts;
    std::map<int, Kite::Color> colors;
    float on_select_scale = 0.95f;
    TextSpot spot;
    std::shared_ptr<StringButtonFontLoader> font_loader;
    bool auto_resize = false;
    bool use_by_mask = false;
    // Declared last and so destroyed first, before the fields above that its updaters write to.
    std::unique_ptr<Holder> holder;
};

StringButton::StringButton(Control& parent, const std::string& path, const std::string& text_key)
    : BasicButton(parent, path, lang_property_manager_id), impl_(std::make_unique<Impl>())
{
    bind(path, get_skin().get_string(path, "button_style", ""), nullptr);
    // Comes after bind, so the text of the key replaces a caption that bind took from the "@label"
    // entry.
    if (!text_key.empty()) {
        text_key_ = text_key;
        refresh_text();
    }
}

StringButton::StringButton(Control& parent, const std::string& path, const std::string& style_path,
                           const std::shared_ptr<StringButtonFontLoader>& font_loader)
    : BasicButton(parent, path, lang_property_manager_id), impl_(std::make_unique<Impl>())
{
    bind(path, style_path, font_loader);
}

StringButton::~StringButton()
{
    // During editing the cursor is a character inside the skin's text itself. It is taken out
    // here, since that text outlives the button.
    if (editing_)
        remove_cursor_character();
    detach();
}

// Builds the button's state in a fixed order: holder, font loader, own properties, style, caption.
// The holder comes first because the properties are read through it.
void StringButton::bind(const std::string& path, const std::string& style_path,
                        const std::shared_ptr<StringButtonFontLoader>& font_loader)
{
    impl_->holder = std::make_unique<Holder>(*this, path);
    Holder& h = *impl_->holder;
    // Must be set before the style is read below, because the font setters there call it.
    impl_->font_loader = font_loader ? font_loader : make_resource_font_loader(*this);

    // Without a selecter registry the word lists are skipped; the properties work the same.
    if (PropertyValueSelecters* selecters = property_value_selecters()) {
        selecters->set_selecter(path, "align", std::make_shared<WordListSelecter>("left;center;right"));
        selecters->set_selecter(path, "rect_alignment_hor", std::make_shared<WordListSelecter>("left;center;right"));
        selecters->set_selecter(path, "rect_alignment_ver", std::make_shared<WordListSelecter>("top;center;bottom"));
    }

    h.get_offset("back_offset", math::Vector2<int>(0, 0),
                 setter<const math::Vector2<int>&>([this](const math::Vector2<int>& v) { impl_->back_offset = v; }));
    h.get_dimensions("dimensions", math::Dimensions2<int>(50, 50),
                     setter<const math::Dimensions2<int>&>([this](const math::Dimensions2<int>& d) {
                         set_dimensions(d);
                         impl_->spot.set_dimensions(d);
                     }));
    h.get_bool("use_by_mask", false, setter<bool>([this](bool on) { impl_->use_by_mask = on; }));
    // A word outside the three leaves the spot's alignment as it was, but is still kept in align_.
    h.get_string("align", "left", setter<const std::string&>([this](const std::string& word) {
                     if (word == "center")
                         impl_->spot.set_align(1);
                     else if (word == "left")
                         impl_->spot.set_align(0);
                     else if (word == "right")
                         impl_->spot.set_align(2);
                     align_ = word;
                 }));
    h.get_string("rect_alignment_hor", "left", setter<const std::string&>([this](const std::string& word) {
                     if (word == "center")
                         impl_->spot.set_rect_alignment_hor(1);
                     else if (word == "left")
                         impl_->spot.set_rect_alignment_hor(0);
                     else if (word == "right")
                         impl_->spot.set_rect_alignment_hor(2);
                     // The caption's place is baked into the cached picture, so the picture has to
                     // be rendered anew.
                     drop_cached_image();
                 }));
    h.get_string("rect_alignment_ver", "top", setter<const std::string&>([this](const std::string& word) {
                     if (word == "center")
                         impl_->spot.set_rect_alignment_ver(1);
                     else if (word == "top")
                         impl_->spot.set_rect_alignment_ver(0);
                     else if (word == "bottom")
                         impl_->spot.set_rect_alignment_ver(2);
                     drop_cached_image();
                 }));
    // Read after "align" because its default depends on align_: false for "center", true for
    // "left" and "right".
    h.get_bool("auto_resize_by_content", align_ != "center",
               setter<bool>([this](bool on) { impl_->auto_resize = on; }));
    h.get_string("back_image", "", setter<const std::string&>([this](const std::string& image_path) {
                     impl_->back_image = image_path.empty() ? nullptr : get_skin().image_by_path(image_path);
                 }));
    h.get_float("angle", 0, setter<float>([this](float radians) { angle_ = radians; }));

    // A style passed by the caller wins: the read in the else branch drops its result and only
    // offers that style as the default. With no style passed, the node's own value is used.
    std::string style = style_path;
    if (style.empty())
        style = h.get_string("button_style", "");
    else
        h.get_string("button_style", style);
    // Read once: the holder goes when construction ends, so later changes of the style do not reach the button.
    if (boost::shared_ptr<KitePropertyHolder> s = h.make_linked_holder("button_style", style)) {
        s->get_string("sound_path", "data/sounds/buttons/simple_button_%state%",
                      setter<const std::string&>([this](const std::string& p) { set_sound_path(p); }));
        s->get_string("normal_font", "", setter<const std::string&>([this](const std::string& name) {
                          impl_->font_loader->load_normal(name);
                      }));
        s->get_string("active_font", "", setter<const std::string&>([this](const std::string& name) {
                          impl_->font_loader->load_active(name);
                      }));
        s->get_string("disabled_font", "", setter<const std::string&>([this](const std::string& name) {
                          impl_->font_loader->load_disabled(name);
                      }));
        s->get_color("normal_color", white,
                     setter<const Kite::Color&>([this](const Kite::Color& c) { impl_->colors[0] = c; }));
        // The active colour fills states 1 and 2, just as the active font does.
        s->get_color("active_color", white, setter<const Kite::Color&>([this](const Kite::Color& c) {
                         impl_->colors[1] = c;
                         impl_->colors[2] = c;
                     }));
        s->get_color("disabled_color", white,
                     setter<const Kite::Color&>([this](const Kite::Color& c) { impl_->colors[3] = c; }));
        s->get_float("on_select_scale", 0.95f, setter<float>([this](float scale) { impl_->on_select_scale = scale; }));
    }

    const std::string label = path + "/@label";
    if (get_skin().text_exists(label))
        impl_->spot.set_text(get_skin().get_text(label));
}

// Without a background the base decides. With one, the point is made relative to the button and
// tested against its size, right and bottom edges excluded: for a 50 by 50 button at (100, 20),
// the point (149, 69) hits and (150, 20) misses.
bool StringButton::hit_test(const math::Point2<int>& point)
{
    if (!impl_->back_image)
        return BasicButton::hit_test(point);
    const math::Point2<int> origin = absolute_position();
    const math::Dimensions2<int> size = dimensions();
    const int x = point.x - origin.x;
    const int y = point.y - origin.y;
    if (x < 0 || y < 0 || x >= size.width || y >= size.height)
        return false;
    // Without the mask the whole rectangle counts, including parts the background does not cover.
    if (!impl_->use_by_mask)
        return true;
    // The image's own size bounds the lookup: a back image smaller than the button misses outside itself.
    Kite::Image& image = *impl_->back_image;
    if (x >= image.GetWidth() || y >= image.GetHeight())
        return false;
    // The background is drawn unscaled at (0, 0), so button coordinates are also pixel
    // coordinates. Only alpha 0 misses; a faint pixel with alpha 1 hits.
    return image.GetPixel(x, y).GetAlpha() != 0;
}

// Tries the state's own font, then that of state 0. The result may be null, and on_draw then
// leaves the caption out.
std::shared_ptr<Kite::Font> StringButton::drawn_font(int state) const
{
    const auto at = impl_->fonts.find(state);
    if (at != impl_->fonts.end() && at->second)
        return at->second;
    const auto normal = impl_->fonts.find(0);
    return normal != impl_->fonts.end() ? normal->second : nullptr;
}

Kite::Color StringButton::drawn_color(int state) const
{
    auto at = impl_->colors.find(state);
    if (at == impl_->colors.end())
        at = impl_->colors.find(0);
    return at != impl_->colors.end() ? at->second : white;
}

// Draws the background first, never scaled or rotated, then the caption. The spot is borrowed for
// the draw: its font, colour, position and size are set here, and the last two are put back at the
// end.
void StringButton::on_draw(Kite::Graphics* g)
{
    if (impl_->back_image)
        g->DrawImage(impl_->back_image.get(), 0, 0);
    const int s = state();
    std::shared_ptr<Kite::Font> font = drawn_font(s);
    if (!font)
        return;
    TextSpot& spot = impl_->spot;
    spot.set_font(font);
    spot.set_color(drawn_color(s));

    // Saved because the offset is added to the spot's present position. Without the restore below,
    // an offset of 2 would push the caption 2 pixels further at each draw.
    const math::Point2<int> saved_position(spot.rect().left, spot.rect().top);
    const math::Dimensions2<int> saved_size = spot.dimensions();
    spot.set_position(
        math::Point2<int>(saved_position.x + impl_->back_offset.x, saved_position.y + impl_->back_offset.y));
    spot.set_dimensions(dimensions());

    // Only state 2 is scaled, while an angle applies in every state. A scale of exactly 1 with no
    // angle takes the direct way and leaves the cache untouched.
    if ((s == 2 && impl_->on_select_scale != 1.0f) || angle_ != 0) {
        if (!impl_->cached_image) {
            auto image = std::make_shared<Kite::MemoryImage>();
            image->Create(spot.dimensions().width, spot.dimensions().height);
            image->Clear();
            Kite::Graphics cache(image.get());
            // The picture has its own origin, so the spot moves to (0, 0) while it is rendered and
            // then returns. The offset is left out of the picture and added when it is drawn.
            const math::Point2<int> at(spot.rect().left, spot.rect().top);
            spot.set_position(math::Point2<int>(0, 0));
            spot.draw(&cache);
            spot.set_position(at);
            impl_->cached_image = image;
        }
        const float w = static_cast<float>(impl_->cached_image->GetWidth());
        const float h = static_cast<float>(impl_->cached_image->GetHeight());
        Kite::Transform2D t;
        // At a scale of 0.95, a 100 by 40 picture is drawn 95 by 38.
        if (s == 2)
            t.Scale(impl_->on_select_scale, impl_->on_select_scale);
        if (angle_ != 0) {
            t.Translate(w / 2, h / 2);
            t.RotateRadians(angle_);
            t.Translate(-w / 2, -h / 2);
        }
        // The point passed is the picture's middle, hence the half sizes: a 100 by 40 picture with
        // offset (3, 2) is placed at (53, 22).
        g->DrawImageTransform(impl_->cached_image.get(), t, impl_->back_offset.x + w / 2, impl_->back_offset.y + h / 2);
    } else {
        spot.draw(g);
    }

    spot.set_dimensions(saved_size);
    spot.set_position(saved_position);
}

// The cached picture holds the font and colour of the state it was rendered in, so this handler
// and the three below drop it, or the old look would be drawn in the new state.
void StringButton::on_selected()
{
    BasicButton::on_selected();
    drop_cached_image();
}

void StringButton::on_deselected()
{
    BasicButton::on_deselected();
    drop_cached_image();
}

void StringButton::on_activated()
{
    BasicButton::on_activated();
    drop_cached_image();
}

void StringButton::on_deactivated()
{
    BasicButton::on_deactivated();
    drop_cached_image();
}

void StringButton::set_text(const std::wstring& text) { impl_->spot.set_text(text); }

const std::wstring& StringButton::text() const { return impl_->spot.text(); }

void StringButton::set_text_key(const std::string& key)
{
    // This has to run before the key changes, because the cursor character is removed from the
    // text of the current key. An empty key, or the setting being off, leaves the editing state as
    // it is.
    if (editing_ && !key.empty() && settings::string_button_can_edit_text.get()) {
        remove_cursor_character();
        editing_ = false;
    }
    text_key_ = key;
    refresh_text();
}

// With an empty key the caption stays, so one given through set_text survives. Nothing here
// watches the skin's text; call this again after it changes.
void StringButton::refresh_text()
{
    if (!text_key_.empty())
        impl_->spot.set_text(get_skin().get_text(text_key_));
}

// Edits the skin's text, not just this caption, so other readers of the key see the result. With
// the cursor at 2, "ab|c" becomes "abc". A cursor out of range, such as the initial -1, erases
// nothing, and the text is written back unchanged.
void StringButton::remove_cursor_character()
{
    if (text_key_.empty())
        return;
    std::wstring text = get_skin().get_text(text_key_);
    if (edit_cursor_ >= 0 && edit_cursor_ < static_cast<int>(text.size()))
        text.erase(static_cast<std::size_t>(edit_cursor_), 1);
    get_skin().set_text(text_key_, text);
    refresh_text();
}

void StringButton::set_back_image(const std::shared_ptr<Kite::Image>& image) { impl_->back_image = image; }

const std::shared_ptr<Kite::Image>& StringButton::back_image() const { return impl_->back_image; }

math::Vector2<int> StringButton::back_offset() const { return impl_->back_offset; }

void StringButton::set_back_offset(int x, int y) { impl_->back_offset = math::Vector2<int>(x, y); }

// The cached picture stays valid here, as angle, scale and offset are applied when it is drawn and
// are not part of it.
void StringButton::set_angle(float radians) { angle_ = radians; }

void StringButton::set_on_select_scale(float scale) { impl_->on_select_scale = scale; }

void StringButton::set_align(const std::string& align)
{
    align_ = align;
    drop_cached_image();
}

void StringButton::clear_auto_resize() { impl_->auto_resize = false; }

bool StringButton::auto_resize() const { return impl_->auto_resize; }

bool StringButton::use_by_mask() const { return impl_->use_by_mask; }

// A null font erases the entry instead of storing null, so the state goes back to the font of
// state 0. Erasing state 0 leaves states without their own font with no caption.
void StringButton::set_state_font(int state, const std::shared_ptr<Kite::Font>& font)
{
    if (font)
        impl_->fonts[state] = font;
    else
        impl_->fonts.erase(state);
}

// Gives the state's own entry only, without the fallback to state 0 that drawn_font has.
std::shared_ptr<Kite::Font> StringButton::state_font(int state) const
{
    const auto at = impl_->fonts.find(state);
    return at != impl_->fonts.end() ? at->second : nullptr;
}

void StringButton::set_state_color(int state, const Kite::Color& color) { impl_->colors[state] = color; }

const std::shared_ptr<Kite::MemoryImage>& StringButton::cached_image() const { return impl_->cached_image; }

// A font or colour set through this reference lasts only until the next draw that has a font,
// which overwrites both. Position and size persist, because on_draw restores them.
TextSpot& StringButton::spot() { return impl_->spot; }

RectanglePropertyHolder& StringButton::holder() { return *impl_->holder; }

// Only releases the picture; the next scaled or rotated draw makes a new one at the button's size
// at that time.
void StringButton::drop_cached_image() { impl_->cached_image.reset(); }

} // namespace oxlin::kite
