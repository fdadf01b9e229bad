/*
 * Implements buttons whose hover and press notifications only choose which prepared image is
 * current; drawing then shows that image, or the disabled one while the button is disabled. Two of
 * them take their images from the skin, and the third renders its label into images of its own
 * whenever text, font, colour or scale changes. Each notification runs the basic button's body
 * first and then picks the image from the hovered and pressed state.
 */
#include "oxlin_kite/gui/controls/image_buttons.h"

#include "appframework/fonts/font.h"
#include "appframework/fonts/image_font.h"
#include "appframework/image/drawing_record_testing.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin_kite/gui/controls/image_drawing.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin/utils/matrix.h"

namespace oxlin::kite {

// ---- ImagePushButton

ImagePushButton::ImagePushButton(Control& parent, const std::string& path, const std::string& property_manager_id)
    : BasicButton(parent, path, property_manager_id)
{
    // Without a path the images stay empty and nothing is drawn until they are set from code.
    if (path.empty())
        return;
    const Skin& skin = get_skin();
    normal_ = skin.find_image(path + "/normal");
    active_ = skin.find_image(path + "/active");
    selected_ = skin.find_image(path + "/selected");
    disabled_ = skin.find_image(path + "/disabled");
    current_ = normal_;
}

ImagePushButton::ImagePushButton() = default;

// Detaching happens here and not in a base destructor, so that virtual calls made meanwhile still
// reach this class and its images still exist.
ImagePushButton::~ImagePushButton() { detach(); }

void ImagePushButton::on_draw(Kite::Graphics* g)
{
    // The current image is left alone while disabled, so an enabled button shows its last state
    // again at once. A state without an image draws nothing; only a missing disabled image has a
    // fallback.
    Kite::Image* image = !is_enabled() && disabled_ ? disabled_.get() : current_.get();
    if (!image)
        return;
    const math::Dimensions2<int> size = dimensions();
    g->DrawImage(image, 0, 0, size.width, size.height);
}

void ImagePushButton::on_selected()
{
    BasicButton::on_selected();
    current_ = selected_;
    mark_dirty();
}

void ImagePushButton::on_deselected()
{
    BasicButton::on_deselected();
    // A press that ends over the button returns to the hover look, one that ends elsewhere to the
    // normal look.
    current_ = is_hovered() ? active_ : normal_;
    mark_dirty();
}

void ImagePushButton::on_activated()
{
    BasicButton::on_activated();
    // The pointer can come back with the button still held, and the pressed look then returns.
    current_ = is_pressed() ? selected_ : active_;
    mark_dirty();
}

void ImagePushButton::on_deactivated()
{
    BasicButton::on_deactivated();
    current_ = normal_;
    mark_dirty();
}

void ImagePushButton::set_normal_image(const std::shared_ptr<Kite::Image>& image)
{
    normal_ = image;
    current_ = image;
}

// Seen from the next hover notification on, since the current image is not replaced here. The same
// goes for the selected image, while the disabled one is read at each draw.
void ImagePushButton::set_active_image(const std::shared_ptr<Kite::Image>& image) { active_ = image; }

void ImagePushButton::set_selected_image(const std::shared_ptr<Kite::Image>& image) { selected_ = image; }

void ImagePushButton::set_disabled_image(const std::shared_ptr<Kite::Image>& image) { disabled_ = image; }

// ---- ImageCheckButton

ImageCheckButton::ImageCheckButton(Control& parent, const std::string& path)
    : BasicButton(parent, path, lang_property_manager_id)
{
    // The order is the index order that image() relies on: the checked variant of a state lies
    // four places further, so state 2 is entry 2 unchecked and entry 6 checked.
    static const char* const names[8] = {"/normal",           "/active",          "/selected",
                                         "/disabled",         "/checked-normal",  "/checked-active",
                                         "/checked-selected", "/checked-disabled"};
    const Skin& skin = get_skin();
    for (int i = 0; i < 8; ++i)
        images_[i] = skin.find_image(path + names[i]);
    current_ = images_[0];
}

ImageCheckButton::~ImageCheckButton() { detach(); }

void ImageCheckButton::on_draw(Kite::Graphics* g)
{
    // A disabled switch shows the unchecked disabled image whatever its state.
    Kite::Image* shown = !is_enabled() && images_[3] ? images_[3].get() : current_.get();
    if (shown)
        g->DrawImage(shown, 0, 0);
}

void ImageCheckButton::on_selected()
{
    BasicButton::on_selected();
    // Pressing does not switch yet, so this is the pressed look of the present value.
    current_ = image(2);
}

void ImageCheckButton::on_deselected()
{
    BasicButton::on_deselected();
    // Only a press that ends over the button switches it. Dragging off before the release cancels,
    // and the value stays.
    if (is_hovered())
        flip(!checked_);
    else
        current_ = image(0);
}

void ImageCheckButton::on_activated()
{
    BasicButton::on_activated();
    current_ = image(is_pressed() ? 2 : 1);
}

void ImageCheckButton::on_deactivated()
{
    BasicButton::on_deactivated();
    current_ = image(0);
}

void ImageCheckButton::set_checked(bool checked)
{
    // Setting the present value again does nothing, so a toggle callback may safely repeat the
    // value it was given without starting a loop.
    if (checked != checked_)
        flip(checked);
}

void ImageCheckButton::flip(bool checked)
{
    // The value must change before image() is called, which chooses by it: switching on while
    // hovered gives entry 1 + 4 = 5. The callback comes last and sees the new value and image.
    checked_ = checked;
    current_ = image(is_hovered() ? 1 : 0);
    if (on_toggled_)
        on_toggled_(checked);
}

void ImageCheckButton::set_normal_image(const std::shared_ptr<Kite::Image>& image)
{
    images_[0] = image;
    if (!current_)
        current_ = image;
}

// ---- StringPushButton

StringPushButton::StringPushButton(Control& parent) : BasicButton(parent, std::string(), lang_property_manager_id)
{
    track_hand_cursor();
}

StringPushButton::StringPushButton(Control& parent, const std::string& path)
    : BasicButton(parent, path, lang_property_manager_id)
{
    track_hand_cursor();
    read_skin(path, nullptr);
    // Stored directly because the rebuild below renders it; until then the label is empty and the
    // setters in read_skin() have rendered empty text.
    label_ = get_skin().get_text(path);
    rebuild();
}

StringPushButton::StringPushButton(Control& parent, const std::string& path, const std::string& style_path)
    : BasicButton(parent, path, lang_property_manager_id)
{
    track_hand_cursor();
    // Only the position comes from this path. The size follows from the rendered label.
    set_position(get_skin().get_position(path));
    read_skin(style_path, nullptr);
    set_label(get_skin().get_text(path + "/@label"));
}

StringPushButton::StringPushButton(Control& parent, const std::string& path, const std::string& style_path,
                                   const std::string& label_path)
    : StringPushButton(parent, path, style_path)
{
    // Replaces the label that the delegated constructor has already read from the first path and
    // rendered.
    set_label(get_skin().get_text(label_path + "/@label"));
}

StringPushButton::~StringPushButton() { detach(); }

// Goes through the public setters, so the images are rendered anew after each value. Selected font
// and colour are not read here: unless code sets a selected font, the pressed look is made from
// the active one.
void StringPushButton::read_skin(const std::string& from, const std::string*)
{
    const Skin& skin = get_skin();
    // A missing font resource is an error of the skin.
    set_font(skin.font(from + "/font"));
    set_active_font(skin.find_font(from + "/active_font"));
    set_disabled_font(skin.find_font(from + "/disabled_font"));
    set_normal_color(skin.get_color(from + "/normal"));
    set_active_color(skin.get_color(from + "/active"));
    set_disabled_color(skin.get_color(from + "/disabled"));
    // Without the attribute the member's default of 0.95 stays.
    if (skin.attribute_exists(from, "on_select_scale"))
        set_on_select_scale(skin.get_float(from, "on_select_scale"));
}

namespace {

std::unique_ptr<Kite::MemoryImage> render(const std::wstring& label, Kite::Font& font, const Kite::Color& color, int w,
                                          int h)
{
    auto image = std::make_unique<Kite::MemoryImage>();
    image->Create(w, h);
    image->Clear();
    Kite::Graphics g(image.get());
    // The text is placed by its baseline, so it starts one ascent below the top edge to fit the
    // image.
    font.DrawString(&g, 0, font.GetAscent(), label, color, Kite::Rect(0, 0, w, h));
    return image;
}

} // namespace

// Renders all four state images again and resizes the button to them. The setters depend on it
// being callable at any time, also before there is a font.
void StringPushButton::rebuild()
{
    // Without a font there is nothing to measure, and images from an earlier font stay in use.
    if (!font_)
        return;
    // The normal font sets the size for all states, so the button does not change size on hover.
    // An active, disabled or selected font should not run wider or higher, as whatever lies
    // outside is cut off.
    const int w = font_->StringWidth(label_);
    const int h = font_->GetHeight();
    images_[0] = render(label_, *font_, normal_color_, w, h);
    images_[1] = render(label_, active_font_ ? *active_font_ : *font_, active_color_, w, h);
    images_[3] = render(label_, disabled_font_ ? *disabled_font_ : *font_, disabled_color_, w, h);

    // The unscaled pressed look: the label in the selected font if there is one, else a copy of
    // the active image, which therefore has to be rendered before this.
    std::unique_ptr<Kite::MemoryImage> source;
    if (selected_font_) {
        source = render(label_, *selected_font_, selected_color_, w, h);
    } else {
        source = std::make_unique<Kite::MemoryImage>();
        source->Create(w, h);
        source->Clear();
        Kite::Graphics copy(source.get());
        draw_image_at(images_[1].get(), &copy, 0, 0);
    }
    auto selected = std::make_unique<Kite::MemoryImage>();
    selected->Create(w, h);
    selected->Clear();
    {
        Kite::Graphics g(selected.get());
        Kite::Transform2D t;
        t.Scale(on_select_scale_, on_select_scale_);
        g.SetDrawMode(3);
        // The offset is the image's middle, so the text shrinks towards its centre. At scale 0.95
        // a label of 100 by 20 is drawn 95 by 19 around (50, 10).
        g.DrawImageTransform(source.get(), t, w / 2.0f, h / 2.0f);
    }
    images_[2] = std::move(selected);

    set_dimensions(math::Dimensions2<int>(images_[0]->GetWidth(), images_[0]->GetHeight()));
    // The old images have just been freed, so the plain pointer must be set again before anything
    // draws. A rebuild thus returns to the normal look, even under the pointer, until the next
    // notification.
    current_ = images_[0].get();
    mark_dirty();
}

// Takes 0 to 3 as in image(). Before the first rebuild the entry is null, and on_draw() then draws
// nothing.
void StringPushButton::show(int state)
{
    current_ = images_[state].get();
    mark_dirty();
}

void StringPushButton::on_draw(Kite::Graphics* g)
{
    Kite::MemoryImage* shown = !is_enabled() && images_[3] ? images_[3].get() : current_;
    if (!shown)
        return;
    if (Kite::testing::drawing_record() != nullptr) {
        // The label reaches the screen as a picture of itself: it counts as text drawn in the state's colour.
        const Kite::Color colors[4] = {normal_color_, active_color_, selected_color_, disabled_color_};
        int state = 0;
        // Finds the state by comparing pointers. The search stops at 3 without testing it, so an
        // image that is none of the first three counts as disabled: with the active image shown,
        // state ends at 1.
        while (state < 3 && images_[state].get() != shown)
            ++state;
        // An image font reports its point size if it has one; other fonts give their height, and
        // no font gives 0.
        const auto* image_font = font_ ? dynamic_cast<const Kite::ImageFont*>(font_.get()) : nullptr;
        const int size = image_font != nullptr && image_font->mPointSize > 0 ? image_font->mPointSize
                                                                             : (font_ ? font_->GetHeight() : 0);
        // A false answer means that the picture is not to be drawn.
        if (!Kite::testing::note_text_picture(g, Kite::Rect(0, 0, shown->GetWidth(), shown->GetHeight()), size, label_,
                                              colors[state]))
            return;
    }
    g->DrawImage(shown, 0, 0);
}

void StringPushButton::on_selected()
{
    BasicButton::on_selected();
    show(2);
}

void StringPushButton::on_deselected()
{
    BasicButton::on_deselected();
    show(is_hovered() ? 1 : 0);
}

void StringPushButton::on_activated()
{
    BasicButton::on_activated();
    // As with the image button, coming back with the button held shows the pressed look again.
    show(is_pressed() ? 2 : 1);
}

void StringPushButton::on_deactivated()
{
    BasicButton::on_deactivated();
    show(0);
}

void StringPushButton::set_font(const std::shared_ptr<Kite::Font>& font)
{
    font_ = font;
    rebuild();
}

void StringPushButton::set_active_font(const std::shared_ptr<Kite::Font>& font)
{
    active_font_ = font;
    rebuild();
}

// An empty font brings back the pressed look derived from the active image.
void StringPushButton::set_selected_font(const std::shared_ptr<Kite::Font>& font)
{
    selected_font_ = font;
    rebuild();
}

void StringPushButton::set_disabled_font(const std::shared_ptr<Kite::Font>& font)
{
    disabled_font_ = font;
    rebuild();
}

void StringPushButton::set_normal_color(const Kite::Color& color)
{
    normal_color_ = color;
    rebuild();
}

void StringPushButton::set_active_color(const Kite::Color& color)
{
    active_color_ = color;
    rebuild();
}

// Shows only together with a selected font, since the copy of the active image keeps the active
// colour.
void StringPushButton::set_selected_color(const Kite::Color& color)
{
    selected_color_ = color;
    rebuild();
}

void StringPushButton::set_disabled_color(const Kite::Color& color)
{
    disabled_color_ = color;
    rebuild();
}

// Applies to the pressed look from either source. With 1 the text keeps its size; above 1 it grows
// past the image, whose size stays that of the label.
void StringPushButton::set_on_select_scale(float scale)
{
    on_select_scale_ = scale;
    rebuild();
}

// Also changes the button's size, as the rebuild fits it to the new text.
void StringPushButton::set_label(const std::wstring& label)
{
    label_ = label;
    rebuild();
}

} // namespace oxlin::kite
