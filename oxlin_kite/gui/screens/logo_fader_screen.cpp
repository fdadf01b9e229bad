// The logo fader screen and its three kinds of logo.
#include "oxlin_kite/gui/screens/logo_fader_screen.h"

#include <cstdint>
#include <list>

#include "animation/render/animation_render.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/flash_widget.h"
#include "oxlin_kite/gui/screens/screen_control.h"

namespace oxlin::kite {

namespace {

// Seconds. Used until a calculation finds an application and takes its frame time instead.
constexpr float kInitialStep = 0.032f;

// The window's logical size (800 x 600 before there is an application).
SIZE window_size()
{
    if (const Kite::KiteAppBase* app = Kite::GetKiteApp())
        return SIZE{app->Width(), app->Height()};
    return SIZE{800, 600};
}

SIZE game_area_size()
{
    if (const Kite::KiteAppBase* app = Kite::GetKiteApp())
        return app->GameAreaSize();
    return window_size();
}

// An image of the window's size in one colour.
std::unique_ptr<Kite::MemoryImage> solid_image(const Kite::Color& color)
{
    const SIZE size = window_size();
    auto image = std::make_unique<Kite::MemoryImage>();
    image->Create(size.cx, size.cy);
    // Without a pixel buffer the image is returned unfilled.
    if (std::uint32_t* bits = image->GetBits()) {
        const std::uint32_t argb = color.ToUInt();
        // Widened before multiplying, so that the product is not computed in int.
        const std::size_t n = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy);
        for (std::size_t i = 0; i < n; ++i)
            bits[i] = argb;
        // The pixels were written straight into the buffer, so the image has to be told that they
        // changed.
        image->BitsChanged();
    }
    return image;
}

// Rounds to the nearest step: 0.5 gives 128. The opacity must lie in 0..1 to give an alpha in
// 0..255.
int alpha_of(float opacity) { return static_cast<int>(opacity * 255.0f + 0.5f); }

// Only a negative time means "not given"; 0 is a real time and stays 0.
float or_default(float time, float fallback) { return time < 0 ? fallback : time; }

} // namespace

// ---- the logos ----

void LogoFaderObject::update(float) {}
float LogoFaderObject::show_time() { return -1.0f; }
float LogoFaderObject::fade_in_time() { return -1.0f; }
float LogoFaderObject::fade_out_time() { return -1.0f; }

ImageLogoFaderObject::ImageLogoFaderObject(std::shared_ptr<Kite::Image> image) : image_(std::move(image)) {}

void ImageLogoFaderObject::draw(Kite::Graphics* g, float opacity)
{
    if (!image_)
        return;
    const SIZE window = window_size();
    const SIZE area = game_area_size();
    g->PushState();
    g->ClipRect(0, 0, window.cx, window.cy);
    g->SetColorizeImages(true);
    g->SetColor(Kite::Color(255, 255, 255, alpha_of(opacity)));
    g->SetDrawMode(0);
    g->SetFastStretch(true);
    // Centres the area in the window: a window 1024 wide with an area 800 wide puts the left edge
    // at 112.
    g->DrawImage(image_.get(), (window.cx - area.cx) / 2, (window.cy - area.cy) / 2, area.cx, area.cy);
    g->PopState();
}

A3DLogoFaderObject::A3DLogoFaderObject(const boost::shared_ptr<a3d::Animation>& animation)
    : render_(std::make_shared<a3d::AnimationRender>())
{
    render_->set_animation(animation);
    if (Kite::KiteAppBase* app = Kite::GetKiteApp()) {
        // Read once at construction; a later change of the offset does not move the animation.
        render_->x = static_cast<float>(-app->GameAreaOffset().x);
        render_->y = static_cast<float>(-app->GameAreaOffset().y);
    }
}

void A3DLogoFaderObject::update(float dt) { render_->update(dt); }

void A3DLogoFaderObject::draw(Kite::Graphics* g, float)
{
    if (!render_->is_finished())
        render_->draw(g);
}

float A3DLogoFaderObject::show_time() { return render_->play_time(); }
// With both fades at 0, time left is already below 0 at the first draw, so the opacity is clamped
// to 1 and the logo goes straight on to showing. In the fade-out the opacity comes to 0 or less,
// so the logo is not drawn again.
float A3DLogoFaderObject::fade_in_time() { return 0.0f; }
float A3DLogoFaderObject::fade_out_time() { return 0.0f; }

namespace {

// The veil over the movie: a black image drawn with the alpha the logo's opacity leaves.
class Fader : public Kite::Widget {
public:
    // Keeps the address, not the value, so each draw reads the opacity of that moment. The float
    // must outlive the veil.
    explicit Fader(float* opacity) : opacity_(opacity), black_(solid_image(Kite::Color(0, 0, 0, 255)))
    {
        const SIZE size = window_size();
        Resize(0, 0, size.cx, size.cy);
    }

    void Draw(Kite::Graphics* g) override
    {
        g->PushState();
        g->SetColorizeImages(true);
        // The veil is the logo's opposite: opacity 0.25 gives alpha 191, opacity 1 gives 0.
        g->SetColor(Kite::Color(255, 255, 255, static_cast<int>((1.0f - *opacity_) * 255.0f + 0.5f)));
        g->DrawImage(black_.get(), 0, 0);
        g->PopState();
    }

private:
    float* opacity_;
    std::unique_ptr<Kite::MemoryImage> black_;
};

} // namespace

// Member order matters: opacity comes before the fader that holds its address, so it is built
// earlier and destroyed later.
struct FlashLogoFaderObject::Impl {
    float opacity = 0.0f;
    Kite::FlashWidget flash{0, nullptr};
    Fader fader{&opacity};
};

FlashLogoFaderObject::FlashLogoFaderObject(const std::string& movie_path) : impl_(std::make_unique<Impl>())
{
    const SIZE size = window_size();
    impl_->flash.Resize(0, 0, size.cx, size.cy);
    impl_->flash.StartAnimation(movie_path);
    impl_->flash.AddWidget(&impl_->fader);
}

// The fader is destroyed before the flash widget, so it is taken out of it while both still exist.
FlashLogoFaderObject::~FlashLogoFaderObject() { impl_->flash.RemoveWidget(&impl_->fader); }

void FlashLogoFaderObject::draw(Kite::Graphics* g, float opacity)
{
    // Set before drawing, because the fader reads it through its pointer.
    impl_->opacity = opacity;
    impl_->flash.Draw(g);
    impl_->fader.Draw(g);
}

Kite::FlashWidget& FlashLogoFaderObject::flash() const { return impl_->flash; }

// ---- the screen ----

struct LogoFaderScreen::Impl {
    // The front is the current logo; it stays in the queue until its fade-out has ended.
    std::list<std::shared_ptr<LogoFaderObject>> queue;
    std::unique_ptr<Kite::MemoryImage> background = solid_image(Kite::Color(0, 0, 0, 255));
    float default_time = 2.0f;
    float fade_time = 2.0f;
    // Seconds left in the current phase. It may fall below 0, and what is overrun is not taken off
    // the next phase.
    float left = 0.0f;
    // Starts true so that the first calculation can start a logo before anything has been drawn.
    bool drawn = true;
    int phase = 0;
    bool skippable = true;
    float step = kInitialStep;
    std::function<void()> on_finished;
    // Set when the screen finished for an empty queue; a new logo arms it again. Finishing at every later
    // calculation would call the callback again and again, or post one pop of the stack after another.
    bool finished = false;

    float fade_in(LogoFaderObject& logo) const { return or_default(logo.fade_in_time(), default_time); }
    float show(LogoFaderObject& logo) const { return or_default(logo.show_time(), default_time); }
    float fade_out(LogoFaderObject& logo) const { return or_default(logo.fade_out_time(), fade_time); }
};

LogoFaderScreen::LogoFaderScreen() : impl_(std::make_unique<Impl>())
{
    const SIZE size = window_size();
    control().set_position(math::Point2<int>(0, 0));
    control().set_dimensions(math::Dimensions2<int>(size.cx, size.cy));
}

LogoFaderScreen::~LogoFaderScreen()
{
    impl_->on_finished = nullptr;
    impl_->background.reset();
    impl_->queue.clear();
}

void LogoFaderScreen::add_logo(const std::shared_ptr<LogoFaderObject>& logo)
{
    // The logo must not be null: the calculation and the draw use the front of the queue
    // unchecked.
    impl_->queue.push_back(logo);
    impl_->finished = false;
}

void LogoFaderScreen::add_image_logo(const std::shared_ptr<Kite::Image>& image)
{
    add_logo(std::make_shared<ImageLogoFaderObject>(image));
}

void LogoFaderScreen::add_a3d_logo(const boost::shared_ptr<a3d::Animation>& animation)
{
    add_logo(std::make_shared<A3DLogoFaderObject>(animation));
}

void LogoFaderScreen::set_default_time(float seconds) { impl_->default_time = seconds; }
void LogoFaderScreen::set_fade_time(float seconds) { impl_->fade_time = seconds; }
float LogoFaderScreen::fade_time() const { return impl_->fade_time; }

void LogoFaderScreen::set_background_color(const Kite::Color& color) { impl_->background = solid_image(color); }

void LogoFaderScreen::set_on_finished(std::function<void()> callback) { impl_->on_finished = std::move(callback); }
void LogoFaderScreen::set_skippable(bool skippable) { impl_->skippable = skippable; }
void LogoFaderScreen::forbid_skip() { impl_->skippable = false; }

void LogoFaderScreen::skip()
{
    if (!impl_->skippable)
        return;
    impl_->queue.clear();
    // The next logo starts from its fade-in, not in the phase the skipped one had reached.
    impl_->phase = 0;
    // Goes to finish without asking on_queue_empty; the next calculation asks it. Being last, it
    // lets the callback see an empty queue in phase 0 and add new logos.
    finish();
}

std::shared_ptr<LogoFaderObject> LogoFaderScreen::current_logo() const
{
    return impl_->queue.empty() ? nullptr : impl_->queue.front();
}

int LogoFaderScreen::phase() const { return impl_->phase; }
float LogoFaderScreen::time_left() const { return impl_->left; }

void LogoFaderScreen::finish()
{
    if (impl_->finished)
        return;
    // Set before the callback runs, so that a logo added inside it can clear the flag again. Set
    // afterwards, it would undo that, and the screen would not finish when the new logo ends.
    impl_->finished = true;
    if (impl_->on_finished)
        impl_->on_finished();
    else
        close();
}

void LogoFaderScreen::on_init()
{
    // No resource groups: the logos bring their own pictures. The root control is started so that it draws.
    control().start();
    if (impl_->queue.empty())
        on_queue_empty();
}

void LogoFaderScreen::on_added()
{
    if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        app->SetDemoSuspended(true);
    BasicScreen::on_added();
}

void LogoFaderScreen::on_removed()
{
    if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        app->SetDemoSuspended(false);
    BasicScreen::on_removed();
}

void LogoFaderScreen::on_calculate()
{
    Impl& d = *impl_;
    if (const Kite::KiteAppBase* app = Kite::GetKiteApp())
        d.step = static_cast<float>(app->FrameTime()) / 1000.0f;
    // While the queue is empty the hook is asked at every calculation, even after the screen has
    // finished. A logo it adds starts within this same call; otherwise the return keeps front()
    // from being used on an empty queue.
    if (d.queue.empty()) {
        on_queue_empty();
        if (d.queue.empty()) {
            finish();
            return;
        }
    }
    if (!d.drawn)
        return;
    d.drawn = false;
    // A logo that starts here also loses its first step in this call: a fade-in of 2 seconds with
    // a step of 0.016 leaves 1.984.
    if (d.phase == 0) {
        d.phase = 1;
        d.left = d.fade_in(*d.queue.front());
    }
    if (!d.queue.empty())
        d.queue.front()->update(d.step);
    d.left -= d.step;
}

void LogoFaderScreen::on_draw(Kite::Graphics* g)
{
    Impl& d = *impl_;
    // Set ahead of the early return, so a draw with nothing but the background counts too.
    // Otherwise, after a skip between a calculation and its draw, a logo added later would never
    // start.
    d.drawn = true;
    g->DrawImage(d.background.get(), 0, 0);
    if (d.phase == 0 || d.queue.empty())
        return;
    // The ramp is measured against fade_time, however long the phase is. With fade_time 2, a
    // fade-in of 3 seconds begins at a negative opacity and shows nothing until less than 2
    // seconds are left, while one of 1 second begins at about half. Fading out with 0.5 left gives
    // 1 - 1.5 / 2 = 0.25.
    const float t = d.fade_time;
    float opacity = 1.0f;
    // A fade of no length is instant: opaque at once while fading in, gone at once while fading out.
    if (d.phase == 1)
        opacity = t > 0 ? (t - d.left) / t : 1.0f;
    else if (d.phase == 3)
        opacity = t > 0 ? 1.0f - (t - d.left) / t : 0.0f;
    // Time left may be below 0 at the last draw of a fade-in, which takes the ramp past 1. Values
    // below 0 need no clamp, since the logo is then not drawn.
    if (opacity > 1.0f)
        opacity = 1.0f;
    if (opacity > 0.0f)
        d.queue.front()->draw(g, opacity);
    // Comes last, so a phase ends only after it has been drawn, and because it may run the
    // finished callback or close the screen.
    advance();
}

void LogoFaderScreen::advance()
{
    Impl& d = *impl_;
    // At most one phase change is made per draw, even when the time was overrun by more than the
    // next phase lasts.
    if (d.left > 0 || d.queue.empty())
        return;
    switch (d.phase) {
    case 1:
        d.phase = 2;
        d.left = d.show(*d.queue.front());
        break;
    case 2:
        d.phase = 3;
        d.left = d.fade_out(*d.queue.front());
        break;
    case 3:
        // Removed before the hook is asked, so the hook sees the queue empty and can refill it.
        // The next logo then enters its fade-in here, without passing through phase 0.
        d.queue.pop_front();
        if (d.queue.empty())
            on_queue_empty();
        if (d.queue.empty()) {
            // Reset before finish, so that a logo added by the callback is started by the next
            // calculation.
            d.phase = 0;
            finish();
        } else {
            d.phase = 1;
            d.left = d.fade_in(*d.queue.front());
        }
        break;
    default:
        break;
    }
}

void LogoFaderScreen::on_queue_empty() {}

} // namespace oxlin::kite
