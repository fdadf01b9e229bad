/*
 * Builds a tooltip around a single label and sizes it to the wrapped text. The constructor picks
 * the text, font and colour and then calls relayout(), which wraps the label, hands it to the base
 * class as content and sets position and size with the margins. The setters for text, margins and
 * maximum width store their value and go through relayout() again. Presses take a separate path:
 * on_event() tests them against the tooltip's area and runs the stored callback.
 */
#include "oxlin_kite/gui/controls/text_tooltip.h"

#include "appframework/app/kite_app_base.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin/utils/ansi_text.h"

namespace oxlin::kite {

struct TextTooltip::Impl {
    // Shared, because the base class keeps the same label as its content.
    std::shared_ptr<StaticText> text = std::make_shared<StaticText>();
    int margin_left = 0;
    int margin_top = 0;
    int margin_right = 0;
    int margin_bottom = 0;
    int max_width = 0;
    std::function<void()> on_click;
};

namespace {

int window_width()
{
    if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        return app->Width();
    // With no application object the screen's width stands in for the window's.
    return get_screen_size()[0];
}

} // namespace

TextTooltip::TextTooltip(const std::string& path, const std::wstring& text)
    : TextTooltip(path, get_skin().find_font(path + "/font"), text)
{
}

// The base class is built first, so the paddings have been read from the properties by the time
// the label is placed.
TextTooltip::TextTooltip(const std::string& path, const std::shared_ptr<Kite::Font>& font, const std::wstring& text)
    : Tooltip(path, common_property_manager_id), text_impl_(std::make_unique<Impl>())
{
    Skin& skin = get_skin();
    StaticText& label = *text_impl_->text;
    label.set_position(math::Point2<int>(padding_left(), padding_top()));
    std::wstring shown;
    if (text.empty()) {
        shown = skin.get_text(path + "/text");
    } else {
        // A text that names a text of the skin shows that text.
        const std::string key = wstring_to_ansi(text);
        shown = skin.text_exists(key) ? skin.get_text(key) : text;
    }
    label.set_text(shown);
    label.set_font(font);
    label.set_color(skin.get_color(path + "/text"));
    relayout();
}

// Defined here, where Impl is a complete type, as std::unique_ptr needs that to delete it.
TextTooltip::~TextTooltip() = default;

std::shared_ptr<TextTooltip> TextTooltip::create(const std::string& path, const std::wstring& text)
{
    return std::make_shared<TextTooltip>(path, text);
}

std::shared_ptr<TextTooltip> TextTooltip::create(const std::string& path, const std::shared_ptr<Kite::Font>& font,
                                                 const std::wstring& text)
{
    return std::make_shared<TextTooltip>(path, font, text);
}

EventFilterResult TextTooltip::wants_event(const events::Event& event)
{
    return dynamic_cast<const SelectPressEvent*>(&event) != nullptr;
}

EventHandleResult TextTooltip::on_event(const events::Event& event)
{
    const auto* press = dynamic_cast<const SelectPressEvent*>(&event);
    // Without a callback the press is refused and stays unhandled.
    if (!press || press->is_handled() || !hit_test(press->position()) || !text_impl_->on_click)
        return false;
    // Marked as handled before the callback runs, so the callback already sees the press as taken.
    event.set_handled_by(this);
    text_impl_->on_click();
    return true;
}

void TextTooltip::relayout()
{
    Impl& d = *text_impl_;
    // Whole-number division: a window 1000 wide gives a limit of 333.
    const int limit = d.max_width > 0 ? d.max_width : window_width() / 3;
    StaticText& label = *d.text;
    label.set_dimensions(math::Dimensions2<int>(limit, 0));
    label.fit_dimensions_to_text();
    // The base class places the label at the paddings alone and sizes the tooltip without margins,
    // so the position and size with margins must be set after this call.
    set_content(d.text);
    label.set_position(math::Point2<int>(padding_left() + d.margin_left, padding_top() + d.margin_top));
    const math::Dimensions2<int> size = label.dimensions();
    set_dimensions(
        math::Dimensions2<int>(size.width + padding_left() + d.margin_left + padding_right() + d.margin_right,
                               size.height + padding_top() + d.margin_top + padding_bottom() + d.margin_bottom));
}

// The text is shown as given: unlike in the constructor, an empty text stays empty and the name of
// a skin text is not looked up.
void TextTooltip::set_text(const std::wstring& text)
{
    text_impl_->text->set_text(text);
    relayout();
}

// Gives the text shown, so a tooltip made with the name of a skin text returns that text and not
// the name.
const std::wstring& TextTooltip::text() const { return text_impl_->text->text_spot().text(); }

void TextTooltip::set_margins(int left, int top, int right, int bottom)
{
    text_impl_->margin_left = left;
    text_impl_->margin_top = top;
    text_impl_->margin_right = right;
    text_impl_->margin_bottom = bottom;
    relayout();
}

void TextTooltip::set_max_width(int width)
{
    text_impl_->max_width = width;
    relayout();
}

// An empty function turns clicks off again, since on_event() then refuses the press.
void TextTooltip::set_on_click(std::function<void()> callback) { text_impl_->on_click = std::move(callback); }

// No relayout follows from handing out the label; a caller that changes what its size depends on
// calls relayout() to apply the width limit again.
StaticText& TextTooltip::static_text() { return *text_impl_->text; }

} // namespace oxlin::kite
