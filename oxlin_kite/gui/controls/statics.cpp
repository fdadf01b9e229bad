/*
 * Implements the mouse pass-through switch and the text and image controls. Each of the two
 * controls keeps its drawing state in a private Impl built around a spot, and most public methods
 * just forward to it. The size is kept twice, in the control and in the spot, so the code that
 * changes one passes it on to the other. Styles and images come from the skin, or for text from
 * live properties when the text property mode is on.
 */
#include "oxlin_kite/gui/controls/statics.h"

#include "appframework/image/image.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::kite {

namespace {

// Starts false and is shared by all static texts. load_style reads it at the moment a style is
// loaded, so switching it later does not change texts that are already built.
bool text_property_mode_on = false;

} // namespace

void set_text_property_mode(bool on) { text_property_mode_on = on; }
bool text_property_mode() { return text_property_mode_on; }

void BasicStatic::set_mouse_transparent(bool transparent)
{
    // Both masks are assigned, not merged, so flags put into this modifier earlier are lost.
    // Setting the unused mask to 0 is what lets a second call undo the first.
    Kite::FlagsModifier& modifier = widget()->mWidgetFlagsMod;
    modifier.mAddFlags = transparent ? 0 : Kite::WIDGETFLAGS_ALLOW_MOUSE;
    modifier.mRemoveFlags = transparent ? Kite::WIDGETFLAGS_ALLOW_MOUSE : 0;
}

// ---- StaticText ---------------------------------------------------------------------------------------------------

class StaticText::Impl : public TextSpot {
public:
    explicit Impl(StaticText* owner_) : owner(owner_) {}

    void load_style(const std::string& path);
    void set_font_id(const std::string& id) { set_font(get_skin().find_font(id)); }

    // Count of characters taken as shown; it starts at 0 and only reveal_all raises it.
    int revealed = 0;
    std::unique_ptr<PropertyControlHolder> holder;
    StaticText* owner;
};

// Sizes the spot and the control alike in both modes. In property mode the path is not used: the
// holder is made for the owner's name, and the text is left as it is.
void StaticText::Impl::load_style(const std::string& path)
{
    if (text_property_mode()) {
        // The old holder goes before the new one is made; the assignment alone would build the
        // second while the first still lived under the same name.
        holder.reset();
        holder = std::make_unique<PropertyControlHolder>(owner, owner->name(), false);
        // The updaters capture this Impl, so the holder must not outlive it.
        holder->get_string("font", "",
                           properties::make_property_value_updater<const std::string&>(
                               [this](const std::string& id) { set_font_id(id); }));
        holder->get_color("color", Kite::Color(0, 0, 0, 255),
                          properties::make_property_value_updater<const Kite::Color&>(
                              [this](const Kite::Color& c) { set_color(c); }));
        const math::Dimensions2<int> size = holder->dimensions();
        set_dimensions(size);
        owner->set_dimensions(size);
        return;
    }
    const Skin& skin = get_skin();
    const math::Dimensions2<int> size = skin.get_dimensions(path);
    set_dimensions(size);
    owner->set_dimensions(size);
    set_text(skin.get_text(path));
    // The same path is tried in two ways: first as an entry that gives a font id, then as a font
    // of its own.
    std::shared_ptr<Kite::Font> font = skin.get_id_font(path + "/font");
    set_font(font ? font : skin.find_font(path + "/font"));
    set_color(skin.get_color(path));
}

StaticText::StaticText() : impl_(std::make_unique<Impl>(this)) {}

StaticText::StaticText(Control& parent) : BasicStatic(parent, std::string()), impl_(std::make_unique<Impl>(this)) {}

// An empty path loads no style, so font, colour and text wait for the setters.
StaticText::StaticText(const std::string& path) : BasicStatic(path), impl_(std::make_unique<Impl>(this))
{
    if (!path.empty())
        impl_->load_style(path);
}

StaticText::StaticText(Control& parent, const std::string& path)
    : BasicStatic(parent, path), impl_(std::make_unique<Impl>(this))
{
    if (!path.empty())
        impl_->load_style(path);
}

StaticText::~StaticText()
{
    // The holder's updaters reach the spot: it goes first.
    impl_->holder.reset();
}

void StaticText::on_draw(Kite::Graphics* g) { impl_->draw(g); }

void StaticText::adjust_dimensions(math::Dimensions2<int>& dimensions)
{
    // Called from the base's construction too, before the spot exists.
    if (impl_)
        impl_->set_dimensions(dimensions);
}

// The order matters: the spot first takes the control's present size, whose width sets the
// wrapping, then measures its text, and the control takes the result.
void StaticText::fit_dimensions_to_text()
{
    impl_->set_dimensions(dimensions());
    impl_->fit_dimensions_to_text();
    set_dimensions(impl_->dimensions());
}

TextSpot& StaticText::text_spot() { return *impl_; }
const std::shared_ptr<Kite::Font>& StaticText::font() const { return impl_->font(); }
void StaticText::set_text(const std::wstring& text) { impl_->set_text(text); }
void StaticText::set_font(const std::shared_ptr<Kite::Font>& font) { impl_->set_font(font); }
void StaticText::set_color(const Kite::Color& color) { impl_->set_color(color); }
// Compares with the present text, so an empty text counts as revealed at once. With 5 characters
// and revealed at 0 this is false; after reveal_all it is true until a longer text is set.
bool StaticText::is_fully_revealed() const { return impl_->revealed >= static_cast<int>(impl_->text().size()); }

void StaticText::reveal_all()
{
    impl_->revealed = static_cast<int>(impl_->text().size());
    impl_->set_shown_chars(impl_->revealed);
}

// ---- StaticImage --------------------------------------------------------------------------------------------------

class StaticImage::Impl {
public:
    Impl(StaticImage* owner_, const std::string& path) : owner(owner_), image_path(path) {}

    void load_image();

    StaticImage* owner;
    std::string image_path;
    ImageSpot spot;
};

// Looks the path up as an image path first and as an image name second. An empty path returns
// early and leaves the present image and spot size alone; if both lookups find nothing, the spot
// is given a null image.
void StaticImage::Impl::load_image()
{
    if (image_path.empty())
        return;
    const Skin& skin = get_skin();
    std::shared_ptr<Kite::Image> image = skin.get_path_image(image_path);
    if (!image)
        image = skin.find_image(image_path);
    spot.set_image(image);
    spot.set_dimensions(owner->dimensions());
}

StaticImage::StaticImage() : impl_(std::make_unique<Impl>(this, std::string())) { impl_->load_image(); }

StaticImage::StaticImage(Control& parent)
    : BasicStatic(parent, std::string()), impl_(std::make_unique<Impl>(this, std::string()))
{
    impl_->load_image();
}

StaticImage::StaticImage(const std::string& path, const std::string& property_manager_id)
    : BasicStatic(path, property_manager_id), impl_(std::make_unique<Impl>(this, path))
{
    impl_->load_image();
}

StaticImage::StaticImage(Control& parent, const std::string& path, const std::string& property_manager_id)
    : BasicStatic(parent, path, property_manager_id), impl_(std::make_unique<Impl>(this, path))
{
    impl_->load_image();
}

StaticImage::~StaticImage() = default;

bool StaticImage::is_layout_editable() { return true; }

// The base draws first, so the image lies on top of whatever the control itself paints.
void StaticImage::on_draw(Kite::Graphics* g)
{
    Control::on_draw(g);
    impl_->spot.draw(g);
}

void StaticImage::on_resized()
{
    Control::on_resized();
    if (impl_)
        fit_spot();
}

void StaticImage::fit_spot() { impl_->spot.set_dimensions(dimensions()); }

// The comparison is with the stored path, not with the image shown: after set_image, giving the
// old path again returns early and the image stays.
void StaticImage::set_image_path(const std::string& path)
{
    if (path == impl_->image_path)
        return;
    impl_->image_path = path;
    impl_->load_image();
}

const std::string& StaticImage::image_path() const { return impl_->image_path; }

void StaticImage::set_image(const std::shared_ptr<Kite::Image>& image)
{
    impl_->spot.set_image(image);
    // A 64 by 32 image makes the control 64 by 32. A null image empties the spot but leaves the
    // control's size as it was.
    if (image)
        set_dimensions(math::Dimensions2<int>(image->GetWidth(), image->GetHeight()));
}

const std::shared_ptr<Kite::Image>& StaticImage::image() const { return impl_->spot.image(); }
math::Dimensions2<int> StaticImage::image_dimensions() const { return impl_->spot.image_dimensions(); }
void StaticImage::set_scale(float scale) { impl_->spot.set_scale(scale); }
float StaticImage::scale() const { return impl_->spot.scale(); }
void StaticImage::set_mirrored(bool mirrored) { impl_->spot.set_mirrored(mirrored); }
bool StaticImage::is_mirrored() const { return impl_->spot.is_mirrored(); }
ImageSpot& StaticImage::image_spot() { return impl_->spot; }

} // namespace oxlin::kite
