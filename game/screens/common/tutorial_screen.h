#pragma once
// The overlay that shows one tutorial hint: it darkens the window except a cut-out around what the hint is about,
// shows a speech balloon with the hint's text (and, for most hints, a close button) and waits until the player
// closes it: by the button, by a press on the hole once a short delay has passed (any press with
// "any_click_to_skip"), or for "flower" and "water" by doing the action on the tutorial plant. Its look comes from
// the properties at "root/tutorial/" + the hint, its text from the skin text "root/tutorial/@" + the hint.
//
// The dark layer is one window-sized image computed on the processor whenever a fader property or the anchor
// changes; every frame draws it once. Once its texture has it, its 32-bit pixels go to their compressed copy:
// presses and moves read a mask of it instead (DarkLayerMask), which answers every point as its pixels would.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appframework/image/memory_image.h"
#include "game/screens/common/bf_basic_screen.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite {
class App;
class KitePropertyHolder;
class Tooltip;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class GameSession;
class TutorialScreen;

// Which pixels of the dark layer are dark at all (alpha not 0), all that a press or a move asks of it. The layer
// has one alpha outside the cut-out's rectangle, so only that rectangle keeps a bit a pixel: a few kilobytes where
// the layer's pixels would keep the window's size in 32-bit words (about 1.8 MB), and reading them would bring
// back the texture's or the compressed copy's pixels at each move.
class DarkLayerMask {
public:
    // The whole window one answer; no cut-out.
    void reset(int width, int height, bool dark);
    // The cut-out's rectangle (clipped to the window); its pixels start with the answer of the rest.
    void cut(int left, int top, int width, int height);
    // A pixel inside the cut-out's rectangle.
    void set(int x, int y, bool dark);
    // A pixel inside the window.
    bool dark(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool in_cut(int x, int y) const
    {
        return x >= cut_left_ && y >= cut_top_ && x < cut_left_ + cut_width_ && y < cut_top_ + cut_height_;
    }

    int width_ = 0;
    int height_ = 0;
    bool dark_ = false;
    int cut_left_ = 0;
    int cut_top_ = 0;
    int cut_width_ = 0;
    int cut_height_ = 0;
    std::vector<std::uint64_t> cut_bits_;
};

// The root control of a tutorial screen: it takes every event, swallows moves over the darkness, decides what a
// press does, and leaves presses on the hole to the screens below.
class TutorialScreenControl : public kite::ScreenControl {
public:
    explicit TutorialScreenControl(TutorialScreen* screen);

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;

private:
    TutorialScreen* screen_;
};

class TutorialScreen : public BFBasicScreen {
public:
    // The session may be null (no game: the hints that act on the farm then do nothing).
    TutorialScreen(GameSession* session, const std::string& hint);
    ~TutorialScreen() override;

    GameSession* session() const { return session_; }
    const std::string& hint() const { return id_; }
    // "root/tutorial/" + the hint: its properties.
    std::string skin_path() const { return "root/tutorial/" + id_; }

    // The balloon and the cut-out then stand relative to the point.
    void set_anchor(const math::Point2<int>& point);
    std::optional<math::Point2<int>> anchor() const;

    // The value updaters of the properties.
    void set_baloon_base(const std::string& path);
    void set_baloon_pos(const math::Point2<int>& position);
    void set_baloon_x_offset(int offset);
    void set_unfade_img_path(const std::string& path);
    void set_unfade_img_pos(const math::Point2<int>& position);
    void set_fader_alpha(float alpha);
    // The balloon's close callback.
    void request_close() { close_requested_ = true; }

    void on_calculate() override;
    void on_draw(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override;

    bool close_requested() const { return close_requested_; }
    bool any_click_to_skip() const { return any_click_to_skip_; }
    float click_delay_left() const { return click_delay_left_; }
    Kite::MemoryImage& fader() { return fader_; }
    const DarkLayerMask& dark_mask() const { return dark_mask_; }
    const std::shared_ptr<kite::Tooltip>& balloon() const { return balloon_; }
    // The point the balloon points at: baloon_pos, plus the anchor when anchored.
    math::Point2<int> balloon_point() const;
    math::Point2<int> baloon_pos() const { return baloon_pos_; }
    float fader_alpha() const { return fader_alpha_; }
    kite::App* app() const { return app_; }

private:
    friend class TutorialScreenControl;

    void rebuild_balloon();
    void place();
    void rebuild_fader();

    GameSession* session_;
    kite::App* app_;
    std::string id_;
    std::string unfade_img_path_;
    math::Point2<int> unfade_img_pos_{0, 0};
    float fader_alpha_ = 0.5f;
    bool close_requested_ = false;
    Kite::MemoryImage fader_;
    DarkLayerMask dark_mask_;
    math::Point2<int> baloon_pos_{0, 0};
    int baloon_x_offset_ = 20;
    math::Point2<int> anchor_{0, 0};
    bool anchored_ = false;
    std::string baloon_base_ = "root/tutorial/baloon";
    std::shared_ptr<kite::Tooltip> balloon_;
    std::unique_ptr<kite::KitePropertyHolder> properties_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
    bool any_click_to_skip_ = false;
    float delay_to_any_click_ = 0.5f;
    float click_delay_left_ = 0.5f;
    bool built_ = false;
};

} // namespace oxlin::brackenfold
