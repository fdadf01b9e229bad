#pragma once
// The screen that opens the game: a queue of logos shown one after the other over a solid background. Each
// logo fades in, stays and fades out; when the queue runs empty the screen calls its finished callback, or
// closes itself when it has none. Demo recording and playback are suspended while the screen is on the stack.
//
// Time moves only with what is seen: a calculation advances the current logo by the frame step only when a draw
// came since the last one, and the phases change after draws. A derived screen may fill the queue through
// on_queue_empty, at the start and whenever it runs empty. Nothing calls skip from input; an owner may.
//
// Logos are image logos (stretched into the game area, centred in the window), a3d animations (shown at once
// for their play time) and Flash movies (over the Flash widget, which draws nothing here: only the black veil
// fading over the background shows).
#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "appframework/base/color.h"
#include "oxlin_kite/gui/screens/basic_screen.h"

namespace Kite {
class FlashWidget;
class Graphics;
class Image;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {

namespace a3d {
class Animation;
class AnimationRender;
} // namespace a3d

// One logo of the queue. A negative time means the screen's default.
class LogoFaderObject {
public:
    virtual ~LogoFaderObject() = default;
    virtual void update(float dt);
    // opacity: 0..1.
    virtual void draw(Kite::Graphics* g, float opacity) = 0;
    virtual float show_time();
    virtual float fade_in_time();
    virtual float fade_out_time();
};

// A still image stretched into the game area.
class ImageLogoFaderObject : public LogoFaderObject {
public:
    explicit ImageLogoFaderObject(std::shared_ptr<Kite::Image> image);
    void draw(Kite::Graphics* g, float opacity) override;
    const std::shared_ptr<Kite::Image>& image() const { return image_; }

private:
    std::shared_ptr<Kite::Image> image_;
};

// A playing a3d animation, placed at minus the game area's offset: no fades, shown for its play time.
class A3DLogoFaderObject : public LogoFaderObject {
public:
    explicit A3DLogoFaderObject(const boost::shared_ptr<a3d::Animation>& animation);
    void update(float dt) override;
    void draw(Kite::Graphics* g, float opacity) override;
    float show_time() override;
    float fade_in_time() override;
    float fade_out_time() override;
    const std::shared_ptr<a3d::AnimationRender>& render() const { return render_; }

private:
    std::shared_ptr<a3d::AnimationRender> render_;
};

// A Flash movie of the window's size under a black veil whose alpha follows the opacity.
class FlashLogoFaderObject : public LogoFaderObject {
public:
    explicit FlashLogoFaderObject(const std::string& movie_path);
    ~FlashLogoFaderObject() override;
    void draw(Kite::Graphics* g, float opacity) override;
    Kite::FlashWidget& flash() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

class LogoFaderScreen : public BasicScreen {
public:
    LogoFaderScreen();
    ~LogoFaderScreen() override;

    void add_logo(const std::shared_ptr<LogoFaderObject>& logo);
    void add_image_logo(const std::shared_ptr<Kite::Image>& image);
    void add_a3d_logo(const boost::shared_ptr<a3d::Animation>& animation);
    // The fade-in and show time of logos that give none, and the fade-out time (the length of every fade).
    void set_default_time(float seconds);
    void set_fade_time(float seconds);
    float fade_time() const;
    // A new background of the window's size in the colour.
    void set_background_color(const Kite::Color& color);
    // Called in place of closing, once each time the queue runs empty.
    void set_on_finished(std::function<void()> callback);
    void set_skippable(bool skippable);
    void forbid_skip();
    // When skippable: empties the queue and finishes.
    void skip();

    // The logo shown now (null when the queue is empty) and its phase: 0 not started, 1 fading in, 2 showing,
    // 3 fading out.
    std::shared_ptr<LogoFaderObject> current_logo() const;
    int phase() const;
    float time_left() const;

    void on_init() override;
    void on_added() override;
    void on_removed() override;
    void on_calculate() override;
    void on_draw(Kite::Graphics* g) override;

    // Asked whenever the queue is empty where a logo is wanted; empty here.
    virtual void on_queue_empty();

    struct Impl;

private:
    void finish();
    void advance();

    std::unique_ptr<Impl> impl_;
};

} // namespace oxlin::kite
