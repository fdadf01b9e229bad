#pragma once
// The text button of the game's menus, dialogs and shop controls: a basic button that draws an optional background
// image and a caption through an embedded text spot, with a font and a colour per visual state, a shrink of the
// pressed state, an optional rotation, and a hit test that may follow the background's opaque pixels. Its looks
// come from properties: its own node at its skin path (followed for its whole life) and a style node shared by the
// buttons of one style (read once, at construction). Its caption comes from the language texts.
//
// The rectangle holder through which the layout editor sees the button is a member, reached with holder().
//
// Main thread only.
#include <map>
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "kite_base/properties/rect_property_holder.h"

namespace Kite {
class Font;
class Image;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {

class StringButtonFontLoader;
class TextSpot;

class StringButton : public BasicButton {
public:
    // The style is the skin's "button_style" of the path; the caption is set from the text key when it is not
    // empty.
    StringButton(Control& parent, const std::string& path, const std::string& text_key);
    // An empty loader means the resource font loader.
    StringButton(Control& parent, const std::string& path, const std::string& style_path,
                 const std::shared_ptr<StringButtonFontLoader>& font_loader);
    ~StringButton() override;

    bool hit_test(const math::Point2<int>& point) override;
    void on_draw(Kite::Graphics* g) override;
    // The base bodies (state sound, hover callback), then the cached picture is emptied.
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    void set_text(const std::wstring& text);
    const std::wstring& text() const;
    void set_text_key(const std::string& key);
    void refresh_text();
    const std::string& text_key() const { return text_key_; }
    int edit_cursor() const { return edit_cursor_; }
    void set_edit_cursor(int cursor) { edit_cursor_ = cursor; }
    bool is_editing() const { return editing_; }
    void set_editing(bool editing) { editing_ = editing; }

    void set_back_image(const std::shared_ptr<Kite::Image>& image);
    const std::shared_ptr<Kite::Image>& back_image() const;
    math::Vector2<int> back_offset() const;
    void set_back_offset(int x, int y);
    void set_angle(float radians);
    void set_on_select_scale(float scale);
    void set_align(const std::string& align);
    const std::string& align() const { return align_; }
    void clear_auto_resize();
    bool auto_resize() const;
    bool use_by_mask() const;

    // Filled by the font loader; an empty font clears the state's entry.
    void set_state_font(int state, const std::shared_ptr<Kite::Font>& font);
    std::shared_ptr<Kite::Font> state_font(int state) const;
    void set_state_color(int state, const Kite::Color& color);
    // The font and colour the state draws with (the normal state's, then white, standing in for missing ones).
    std::shared_ptr<Kite::Font> drawn_font(int state) const;
    Kite::Color drawn_color(int state) const;
    // The caption rendered for scaled or rotated drawing; empty until such a drawing and after a change of state.
    const std::shared_ptr<Kite::MemoryImage>& cached_image() const;
    TextSpot& spot();
    RectanglePropertyHolder& holder();

private:
    struct Impl;
    class Holder;

    void bind(const std::string& path, const std::string& style_path,
              const std::shared_ptr<StringButtonFontLoader>& font_loader);
    void drop_cached_image();
    void remove_cursor_character();

    std::unique_ptr<Impl> impl_;
    std::string align_;
    float angle_ = 0;
    std::string text_key_;
    int edit_cursor_ = -1;
    bool editing_ = false;
};

} // namespace oxlin::kite
