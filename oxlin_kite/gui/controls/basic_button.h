#pragma once
// The button state machine under every button of the framework and the game. It follows the screen system's typed
// cursor events, keeps two flags (hovered and pressed), turns them into six notifications, plays a sound for each
// of the first four, can switch the application cursor to the hand over its exact shape (a pixel mask narrows the
// hit test), and calls the callbacks screens register, above all the pressed one. It draws nothing: the concrete
// buttons derive from it and override the drawing and the hover and press notifications.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "oxlin_kite/gui/controls/control.h"

namespace Kite {
class MemoryImage;
}

namespace oxlin::kite {

class BasicButton : public Control {
public:
    // 0 normal, 1 active (hovered), 2 selected (pressed), 3 disabled.
    using State = int;
    using Callback = std::function<void()>;
    using HoverCallback = std::function<void(bool)>;
    using SoundPlayer = std::function<void(const std::string&)>;

    // Reads the mask (path + "/input_mask") and the sound template (path + "/sound", "path") from the skin.
    BasicButton(Control& parent, const std::string& path,
                const std::string& property_manager_id = lang_property_manager_id);
    BasicButton();
    ~BasicButton() override;

    bool hit_test(const math::Point2<int>& point) override;
    std::shared_ptr<Tooltip> tooltip() override;
    EventFilterResult wants_event(const events::Event& event) override;
    EventHandleResult on_event(const events::Event& event) override;
    void on_visibility_changed() override;
    void on_enabled_changed() override;

    // A press began; the press ended (wherever the cursor is); the cursor entered; the cursor left (or the button
    // was disabled while hovered); a click; a double click.
    virtual void on_selected();
    virtual void on_deselected();
    virtual void on_activated();
    virtual void on_deactivated();
    virtual void on_pressed();
    virtual void on_double_clicked();

    void set_on_pressed(Callback callback);
    void set_on_double_clicked(Callback callback);
    void set_on_hover(HoverCallback callback);
    // When set, the notification sounds go to it instead of play_sound.
    void set_sound_player(SoundPlayer player);
    // The notification sound's path with "%state%" standing for the word.
    void set_sound_path(const std::string& path);
    const std::string& sound_path() const;

    // A click made by the program: true raises on_selected then on_pressed, false on_deselected.
    void set_pressed(bool pressed);
    // Ends a press without a click.
    void cancel_press();
    bool is_pressed() const;
    bool is_hovered() const;
    void set_highlighted(bool highlighted);
    void clear_highlighted() { set_highlighted(false); }
    bool is_highlighted() const;

    State state() const;
    static std::string state_name(State state);

    // The button shows the hand itself exactly while its own hit test passes (the widget's hand cursor is off).
    void track_hand_cursor();
    void use_widget_hand_cursor();
    bool tracks_hand_cursor() const;
    // A non-empty mask also turns hand-cursor tracking on.
    void set_input_mask(const std::shared_ptr<Kite::MemoryImage>& mask);
    const std::shared_ptr<Kite::MemoryImage>& input_mask() const;

protected:
    // Plays the sound of a notification word ("selected", "deselected", "activated", "deactivated").
    void play_state_sound(const std::string& word);

private:
    struct Private;

    void read_skin(const std::string& path);
    void select_cursor(int kind);
    int current_cursor() const;
    void drop_hand();

    std::unique_ptr<Private> d_;
};

} // namespace oxlin::kite
