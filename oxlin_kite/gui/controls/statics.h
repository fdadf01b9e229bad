#pragma once
// Static controls: they show something and take no input of their own. BasicStatic is their base (it can let the
// mouse pass through to what lies beneath), StaticText shows a block of text through a text spot that always has
// the control's size, and StaticImage shows an image through an image spot that crops or centres it in the
// control's rectangle.
//
// The text property mode (on from start-up) decides where a static text takes its style: with it, "font" and
// "color" are properties of the control's node, followed live; without it, the skin gives the size, the text, the
// font and the colour once.
#include <memory>
#include <string>

#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/image_spot.h"
#include "oxlin_kite/gui/controls/text_spot.h"

namespace oxlin::kite {

class PropertyControlHolder;

void set_text_property_mode(bool on);
bool text_property_mode();

class BasicStatic : public Control {
public:
    BasicStatic() = default;
    explicit BasicStatic(const std::string& path, const std::string& property_manager_id = lang_property_manager_id)
        : Control(path, property_manager_id)
    {
    }
    BasicStatic(Control& parent, const std::string& path,
                const std::string& property_manager_id = lang_property_manager_id)
        : Control(parent, path, property_manager_id)
    {
    }

    // True: the widget layer passes over the control and its children when it looks for the widget under the
    // mouse.
    void set_mouse_transparent(bool transparent);
};

class StaticText : public BasicStatic {
public:
    StaticText();
    explicit StaticText(Control& parent);
    explicit StaticText(const std::string& path);
    StaticText(Control& parent, const std::string& path);
    ~StaticText() override;

    void on_draw(Kite::Graphics* g) override;
    // The spot takes the size the control is about to take; the request stands.
    void adjust_dimensions(math::Dimensions2<int>& dimensions) override;

    // The control shrinks or grows to its text, wrapped at its present width.
    void fit_dimensions_to_text();
    TextSpot& text_spot();
    const std::shared_ptr<Kite::Font>& font() const;
    void set_text(const std::wstring& text);
    void set_font(const std::shared_ptr<Kite::Font>& font);
    void set_color(const Kite::Color& color);
    bool is_fully_revealed() const;
    void reveal_all();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

class StaticImage : public BasicStatic {
public:
    StaticImage();
    explicit StaticImage(Control& parent);
    explicit StaticImage(const std::string& path, const std::string& property_manager_id = lang_property_manager_id);
    StaticImage(Control& parent, const std::string& path,
                const std::string& property_manager_id = lang_property_manager_id);
    ~StaticImage() override;

    // Every static image may be picked in the layout editor.
    bool is_layout_editable() override;
    void on_draw(Kite::Graphics* g) override;
    void on_resized() override;

    // The spot takes the control's size.
    void fit_spot();
    // Loads the image again only when the path changes.
    void set_image_path(const std::string& path);
    const std::string& image_path() const;
    // The control takes the image's size.
    void set_image(const std::shared_ptr<Kite::Image>& image);
    const std::shared_ptr<Kite::Image>& image() const;
    math::Dimensions2<int> image_dimensions() const;
    void set_scale(float scale);
    float scale() const;
    void set_mirrored(bool mirrored);
    bool is_mirrored() const;
    ImageSpot& image_spot();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace oxlin::kite
