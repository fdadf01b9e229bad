#pragma once
// The spot that shows one line of text in one font and colour. The text is rendered once into a picture of its
// own, with a 10-pixel margin on each side, and the picture is drawn until the text, the font or the colour
// changes. Setting the text does not size the spot: the owner sizes it from text_dimensions, and the spot's width
// clips what is drawn.
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "oxlin_kite/gui/controls/basic_spot.h"

namespace Kite {
class Font;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {

class StringSpot : public BasicSpot {
public:
    StringSpot();
    ~StringSpot() override;
    StringSpot(const StringSpot&) = delete;
    StringSpot& operator=(const StringSpot&) = delete;

    void set_text(const std::wstring& text);
    const std::wstring& text() const { return text_; }
    void set_font(const std::shared_ptr<Kite::Font>& font);
    const std::shared_ptr<Kite::Font>& font() const { return font_; }
    void set_color(const Kite::Color& color);
    const Kite::Color& color() const { return color_; }
    // x then names the text's centre; nothing clears it.
    void set_centered() { centered_ = true; }
    bool is_centered() const { return centered_; }
    void set_angle(float radians) { angle_ = radians; }
    // The size of the rendered text, margins included.
    math::Dimensions2<int> text_dimensions() const { return math::Dimensions2<int>(text_width_, text_height_); }
    // (string width + 20, font height); (0, 0) without a font or text.
    void measure();
    // The cached rendering, null until the next draw after a change.
    const Kite::MemoryImage* text_image() const { return text_image_.get(); }

protected:
    void on_draw(Kite::Graphics* g) override;

private:
    std::wstring text_;
    std::shared_ptr<Kite::Font> font_;
    Kite::Color color_{0, 0, 0, 255};
    bool centered_ = false;
    float angle_ = 0;
    std::unique_ptr<Kite::MemoryImage> text_image_;
    int text_width_ = 0;
    int text_height_ = 0;
};

} // namespace oxlin::kite
