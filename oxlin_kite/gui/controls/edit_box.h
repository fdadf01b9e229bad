#pragma once
// The framework's skinned single-line text input: an edit widget that takes its rectangle, font, background image
// and colours from the main skin, attaches itself to a parent widget for its whole life, and turns the edit
// widget's listener calls into callbacks (text entered, text changed, a character filter). It is a widget, not a
// control: a screen puts it into a control's widget.
//
// The text-changed callback runs at most once per update, after the widget has handled the frame's input, and also
// after text set from code; setting the same text again calls nothing.
#include <functional>
#include <memory>
#include <string>

#include "appframework/widgets/edit_widget.h"

namespace Kite {
class Font;
class Image;
class WidgetContainer;
} // namespace Kite

namespace oxlin::kite {

class EditBox : public Kite::EditWidget {
public:
    EditBox(Kite::WidgetContainer* parent, const std::string& path);
    explicit EditBox(Kite::WidgetContainer* parent);
    ~EditBox() override;

    void Update() override;
    void Draw(Kite::Graphics* g) override;
    void KeyChar(wchar_t ch) override;

    virtual bool allow_key(int key);
    // True without a filter, else the filter's answer.
    virtual bool allow_char(wchar_t ch);
    virtual bool allow_text(const std::wstring& text);

    int id() const { return mId; }
    void set_focus();
    const std::wstring& text() const { return mString; }
    void set_text(const std::wstring& text);
    void set_max_chars(int count) { mMaxChars = count; }
    void set_max_pixels(int pixels) { mMaxPixels = pixels; }
    void set_font(const std::shared_ptr<Kite::Font>& font);
    void set_background_image(const std::shared_ptr<Kite::Image>& image);
    const std::shared_ptr<Kite::Image>& background_image() const;
    void set_background_color(const Kite::Color& color) { SetColor(0, color); }
    void set_border_color(const Kite::Color& color) { SetColor(1, color); }
    void set_text_color(const Kite::Color& color) { SetColor(2, color); }
    void set_hilite_color(const Kite::Color& color) { SetColor(3, color); }
    void set_hilite_text_color(const Kite::Color& color) { SetColor(4, color); }
    void set_on_text_entered(std::function<void(const std::wstring&)> callback);
    void set_on_text_changed(std::function<void()> callback);
    void set_char_filter(std::function<bool(wchar_t)> filter);
    // Called by the listener when Enter was pressed.
    void on_text_entered();

private:
    struct Impl;
    void apply_skin();

    std::unique_ptr<Impl> impl_;
};

namespace impl {
// The one listener every edit box hands to its widget.
Kite::EditListener& edit_box_listener();
} // namespace impl

} // namespace oxlin::kite
