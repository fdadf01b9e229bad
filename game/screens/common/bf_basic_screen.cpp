#include "game/screens/common/bf_basic_screen.h"

#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/screens/common/tutorial_screen.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/screens/screen_images.h"
#include "oxlin_kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold {

namespace {

// Whether the top screen takes every event nobody handled: a tutorial hint on top keeps the screens below from
// acting on what it lets through.
bool top_screen_takes_events(const screens::ScreenSystem* system)
{
    return system != nullptr && std::dynamic_pointer_cast<TutorialScreen>(system->top()) != nullptr;
}

} // namespace

BFBasicScreen::BFBasicScreen(kite::ScreenSystem* screen_system, const std::string& skin_path)
    : BasicScreen(screen_system, skin_path, new BFScreenControl(skin_path, this))
{
}

BFBasicScreen::BFBasicScreen(kite::ScreenSystem* screen_system, const std::string& skin_path,
                             kite::ScreenControl* root_control)
    : BasicScreen(screen_system, skin_path, root_control)
{
}

BFBasicScreen::~BFBasicScreen() = default;

void BFBasicScreen::on_activated()
{
    BasicScreen::on_activated();
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    if (app != nullptr && app->mD3DInterface != nullptr)
        app->mD3DInterface->ReleaseVideoMemory();
}

void BFBasicScreen::on_background(Kite::Graphics*) {}

BFScreenControl::BFScreenControl(const std::string& skin_path, BFBasicScreen* screen)
    : ScreenControl(skin_path, screen), screen_(screen)
{
}

BFScreenControl::~BFScreenControl() = default;

kite::EventHandleResult BFScreenControl::on_event(const kite::events::Event& event)
{
    kite::EventHandleResult result = ScreenControl::on_event(event);
    if (!result.get() && screen_ != nullptr && top_screen_takes_events(screen_->screens::Screen::screen_system()))
        result.set(true);
    return result;
}

void BFScreenControl::on_draw(Kite::Graphics* g)
{
    if (screen_ != nullptr)
        screen_->on_background(g);
    ScreenControl::on_draw(g);
}

FaderPushScreenEffect::FaderPushScreenEffect(kite::BasicScreen* screen, Kite::KiteAppBase* app, float duration)
    : PushScreenEffect(screen), app_(app),
      // A fade of no length (or a negative one) is over at its first step instead of dividing by zero.
      speed_(duration > 0.0f ? 1.0f / duration : 0.0f)
{
    // The framework application knows the step of its updates; a bare application base its configured frame.
    std::int64_t frame_ms = 0;
    if (auto* framework = dynamic_cast<kite::App*>(app))
        frame_ms = framework->frame_time_ms();
    else if (app != nullptr)
        frame_ms = app->FrameTime();
    step_ = static_cast<float>(static_cast<std::uint64_t>(frame_ms)) / 1000.0f;
}

FaderPushScreenEffect::~FaderPushScreenEffect() { delete captured_; }

void FaderPushScreenEffect::on_started()
{
    progress_ = 0.0f;
    delete captured_;
    captured_ = nullptr;
    if (screen() != nullptr)
        captured_ = kite::create_screen_image(*screen());
}

bool FaderPushScreenEffect::advance()
{
    progress_ = speed_ > 0.0f ? progress_ + speed_ * step_ : 1.0f;
    if (progress_ > 1.0f)
        progress_ = 1.0f;
    return progress_ < 1.0f;
}

void FaderPushScreenEffect::on_draw(Kite::Graphics* g)
{
    if (g == nullptr || app_ == nullptr)
        return;
    const int width = app_->Width();
    const int height = app_->Height();
    const Kite::Color saved = g->GetColor();
    g->SetColor(Kite::Color(0, 0, 0, static_cast<int>(progress_ * 0.5f * 255.0f + 0.5f)));
    g->FillRect(0, 0, width, height);
    g->SetColor(saved);
    Kite::Image* dest = g->GetDestImage();
    if (captured_ == nullptr || dest == nullptr)
        return;
    const int w = captured_->GetWidth();
    const int h = captured_->GetHeight();
    // Straight onto the destination: the overlay's picture is centred in the window, whatever the translation
    // and clip of the Graphics.
    dest->Blt(captured_, width / 2 - w / 2, height / 2 - h / 2, Kite::Rect(0, 0, w, h),
              Kite::Color(255, 255, 255, static_cast<int>(progress_ * 255.0f + 0.5f)), 0);
}

void FaderPushScreenEffect::on_stopped()
{
    delete captured_;
    captured_ = nullptr;
}

} // namespace oxlin::brackenfold
