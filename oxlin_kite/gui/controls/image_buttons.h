#pragma once
// Three buttons that show one prepared image per visual state and switch the image in the hover and press
// notifications (after the basic button's own body: state sound, hover callback):
// - ImagePushButton: four images from the skin, stretched to the button;
// - ImageCheckButton: a two-state switch with eight images that flips when a press ends over it;
// - StringPushButton: its label rendered with per-state fonts and colours into four images of the text's own size
//   (the selected one shrunk), the button sized to the text; it tracks the hand cursor itself.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "oxlin_kite/gui/controls/basic_button.h"

namespace Kite {
class Font;
class Image;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {

class ImagePushButton : public BasicButton {
public:
    ImagePushButton(Control& parent, const std::string& path,
                    const std::string& property_manager_id = lang_property_manager_id);
    ImagePushButton();
    ~ImagePushButton() override;

    bool is_layout_editable() override { return true; }
    void on_draw(Kite::Graphics* g) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    // The normal image also becomes the current one.
    void set_normal_image(const std::shared_ptr<Kite::Image>& image);
    void set_active_image(const std::shared_ptr<Kite::Image>& image);
    void set_selected_image(const std::shared_ptr<Kite::Image>& image);
    void set_disabled_image(const std::shared_ptr<Kite::Image>& image);
    const std::shared_ptr<Kite::Image>& normal_image() const { return normal_; }
    const std::shared_ptr<Kite::Image>& active_image() const { return active_; }
    const std::shared_ptr<Kite::Image>& selected_image() const { return selected_; }
    const std::shared_ptr<Kite::Image>& disabled_image() const { return disabled_; }
    const std::shared_ptr<Kite::Image>& current_image() const { return current_; }

private:
    std::shared_ptr<Kite::Image> normal_, active_, selected_, disabled_, current_;
};

class ImageCheckButton : public BasicButton {
public:
    using ToggleCallback = std::function<void(bool)>;

    ImageCheckButton(Control& parent, const std::string& path);
    ~ImageCheckButton() override;

    bool is_layout_editable() override { return true; }
    void on_draw(Kite::Graphics* g) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    // A new value updates the image and is reported to the toggle callback.
    void set_checked(bool checked);
    bool is_checked() const { return checked_; }
    void set_on_toggled(ToggleCallback callback) { on_toggled_ = std::move(callback); }

    // Only the normal image touches the current one, and only while there is none.
    void set_normal_image(const std::shared_ptr<Kite::Image>& image);
    void set_active_image(const std::shared_ptr<Kite::Image>& image) { images_[1] = image; }
    void set_selected_image(const std::shared_ptr<Kite::Image>& image) { images_[2] = image; }
    void set_disabled_image(const std::shared_ptr<Kite::Image>& image) { images_[3] = image; }
    void set_checked_normal_image(const std::shared_ptr<Kite::Image>& image) { images_[4] = image; }
    void set_checked_active_image(const std::shared_ptr<Kite::Image>& image) { images_[5] = image; }
    void set_checked_selected_image(const std::shared_ptr<Kite::Image>& image) { images_[6] = image; }
    void set_checked_disabled_image(const std::shared_ptr<Kite::Image>& image) { images_[7] = image; }
    const std::shared_ptr<Kite::Image>& current_image() const { return current_; }

private:
    // 0 normal, 1 active, 2 selected, 3 disabled; 4 to 7 the same checked.
    const std::shared_ptr<Kite::Image>& image(int index) const { return images_[index + (checked_ ? 4 : 0)]; }
    void flip(bool checked);

    std::shared_ptr<Kite::Image> images_[8];
    std::shared_ptr<Kite::Image> current_;
    bool checked_ = false;
    ToggleCallback on_toggled_;
};

class StringPushButton : public BasicButton {
public:
    // Draws nothing until it has a font.
    explicit StringPushButton(Control& parent);
    // The font, colours, scale and label from the skin at the path.
    StringPushButton(Control& parent, const std::string& path);
    // Placed at the path's "position"; the looks from the style path, the label from path + "/@label".
    StringPushButton(Control& parent, const std::string& path, const std::string& style_path);
    // The label from label_path + "/@label".
    StringPushButton(Control& parent, const std::string& path, const std::string& style_path,
                     const std::string& label_path);
    ~StringPushButton() override;

    bool is_layout_editable() override { return true; }
    void on_draw(Kite::Graphics* g) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    // Each setter rebuilds the images.
    void set_font(const std::shared_ptr<Kite::Font>& font);
    void set_active_font(const std::shared_ptr<Kite::Font>& font);
    void set_selected_font(const std::shared_ptr<Kite::Font>& font);
    void set_disabled_font(const std::shared_ptr<Kite::Font>& font);
    void set_normal_color(const Kite::Color& color);
    void set_active_color(const Kite::Color& color);
    void set_selected_color(const Kite::Color& color);
    void set_disabled_color(const Kite::Color& color);
    void set_on_select_scale(float scale);
    void set_label(const std::wstring& label);
    const std::wstring& label() const { return label_; }
    void rebuild();

    // 0 normal, 1 active, 2 selected, 3 disabled; null before the first rebuild with a font.
    Kite::MemoryImage* image(int state) const { return images_[state].get(); }
    Kite::MemoryImage* current_image() const { return current_; }

private:
    void read_skin(const std::string& from, const std::string* label_path);
    void show(int state);

    std::unique_ptr<Kite::MemoryImage> images_[4];
    Kite::MemoryImage* current_ = nullptr;
    std::shared_ptr<Kite::Font> font_, active_font_, selected_font_, disabled_font_;
    Kite::Color normal_color_{0, 0, 0, 255};
    Kite::Color active_color_{0, 0, 0, 255};
    Kite::Color selected_color_{255, 255, 255, 255};
    Kite::Color disabled_color_{0, 0, 0, 255};
    float on_select_scale_ = 0.95f;
    std::wstring label_;
};

} // namespace oxlin::kite
