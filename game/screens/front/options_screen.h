#pragma once
// The options overlay: two sliders for the music and the sound-effects volume, three switches (full screen, the
// game's own cursor, the farm shop's warnings), OK and a way to the credits. The sliders are heard at once (the
// music through a short preview stream while no music plays, the effects through one preview sound at a time) but
// are stored only when the screen stores everything: at every switch toggle and when it closes. There is no
// cancel: leaving always stores what is shown.
//
// Main thread only.
#include <memory>
#include <string>

#include "game/screens/common/bf_basic_screen.h"

namespace oxlin::kite {
class App;
class ImageCheckButton;
class KitePropertyHolder;
class PropertyControlHolder;
class Slidebar;
class StringButton;
class TextSpotProp;
} // namespace oxlin::kite

namespace Kite {
class Image;
}

namespace oxlin::brackenfold {

class GameSession;

class OptionsScreen : public BFBasicScreen {
public:
    explicit OptionsScreen(GameSession* session);
    ~OptionsScreen() override;

    // Writes the five user options from the controls and applies them to the application.
    void apply_options();
    // OK, Escape and Enter: store, close and refresh the system cursor's look.
    void on_ok();
    void on_check_changed(bool checked);
    void on_music_slider(int percent);
    void on_sound_slider(int percent);
    void on_credits();

    void on_hidden() override;
    void on_calculate() override;
    void on_escape() override;
    void on_enter() override;
    void on_draw(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override;
    void on_background(Kite::Graphics* g) override;

    kite::Slidebar& music_slider() { return *music_slider_; }
    kite::Slidebar& sound_slider() { return *sound_slider_; }
    kite::ImageCheckButton& full_screen_button() { return *full_screen_; }
    kite::ImageCheckButton& custom_cursor_button() { return *custom_cursor_; }
    kite::ImageCheckButton& game_warnings_button() { return *game_warnings_; }
    kite::StringButton& ok_button() { return *ok_; }
    kite::StringButton& credits_button() { return *credits_; }
    int music_preview() const { return music_preview_; }
    int sound_preview() const { return sound_preview_; }
    const std::shared_ptr<Kite::Image>& background() const { return background_; }
    // The six captions: the title, then the music, sound, full-screen, cursor and warnings labels.
    kite::TextSpotProp& caption(int index) { return *texts_[index]; }

private:
    OptionsScreen(bool had_dimensions, GameSession* session);
    void place_slider(kite::Slidebar& slider, const std::string& prefix, int* box);

    int music_volume_at_open_ = 0;
    int sound_volume_at_open_ = 0;
    bool full_screen_at_open_ = false;
    bool custom_cursor_at_open_ = false;
    bool game_warnings_at_open_ = false;
    GameSession* session_;
    kite::App* app_;
    std::unique_ptr<kite::Slidebar> music_slider_;
    std::unique_ptr<kite::Slidebar> sound_slider_;
    std::unique_ptr<kite::ImageCheckButton> full_screen_;
    std::unique_ptr<kite::ImageCheckButton> custom_cursor_;
    std::unique_ptr<kite::ImageCheckButton> game_warnings_;
    std::unique_ptr<kite::StringButton> ok_;
    std::unique_ptr<kite::StringButton> credits_;
    int music_preview_ = -1;
    int sound_preview_ = -1;
    std::unique_ptr<kite::TextSpotProp> texts_[6];
    std::unique_ptr<FaderPushScreenEffect> effect_;
    std::unique_ptr<kite::KitePropertyHolder> properties_;
    std::unique_ptr<kite::PropertyControlHolder> check_holders_[3];
    std::shared_ptr<Kite::Image> background_;
    // Left, top, width and height of each slider as the properties give them.
    int music_box_[4] = {0, 0, 0, 0};
    int sound_box_[4] = {0, 0, 0, 0};
};

} // namespace oxlin::brackenfold
