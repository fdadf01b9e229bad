#include "game/screens/common/bf_basic_screen.h"

#include "appframework/d3d/d3d_interface.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/screens/common/tutorial_screen.h"
#include "oxlin/kite/app/app.h"
#include "oxlin/kite/gui/screens/screen_images.h"
#include "oxlin/kite/gui/screens/screen_system.h"

namespace oxlin::brackenfold {

BFBasicScreen::BFBasicScreen(kite::ScreenSystem* screen_system, const std::string& skin_path)
    : kite::BasicScreen(screen_system, skin_path, new BFScreenControl(skin_path, this))
{
}

BFBasicScreen::BFBasicScreen(kite::ScreenSystem* screen_system, const std::string& skin_path,
                             kite::ScreenControl* root_control)
    : kite::BasicScreen(screen_system, skin_path, root_control)
{
}

BFBasicScreen::~BFBasicScreen() = default;

void BFBasicScreen::on_activated()
{
    kite::BasicScreen::on_activated();
    if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        if (app->mD3DInterface)
            app->mD3DInterface->ReleaseVideoMemory();
}

void BFBasicScreen::on_background(Kite::Graphics*) {}

BFScreenControl::BFScreenControl(const std::string& skin_path, BFBasicScreen* screen)
    : kite::ScreenControl(skin_path, screen), screen_(screen)
{
}

BFScreenControl::~BFScreenControl() = default;

kite::EventHandleResult BFScreenControl::on_event(const kite::events::Event& event)
{
    kite::EventHandleResult result = kite::ScreenControl::on_event(event);
    // While a tutorial hint is on top, nothing it leaves unhandled may reach the screens below it.
    if (!result.get() && screen_ && screen_->screen_system())
        if (std::dynamic_pointer_cast<TutorialScreen>(screen_->screen_system()->top()))
            result.set(true);
    return result;
}

void BFScreenControl::on_draw(Kite::Graphics* g)
{
    if (screen_)
        screen_->on_background(g);
    kite::ScreenControl::on_draw(g);
}

FaderPushScreenEffect::FaderPushScreenEffect(kite::BasicScreen* screen, kite::App* app, float duration)
    : kite::PushScreenEffect(screen), app_(app),
      step_(app ? static_cast<float>(app->frame_time_ms()) / 1000.0f : 0.032f), speed_(1.0f / duration)
{
}

FaderPushScreenEffect::~FaderPushScreenEffect() { delete captured_; }

void FaderPushScreenEffect::on_started()
{
    progress_ = 0;
    delete captured_;
    captured_ = nullptr;
    captured_ = kite::create_screen_image(*screen());
}

bool FaderPushScreenEffect::advance()
{
    progress_ += speed_ * step_;
    if (progress_ > 1)
        progress_ = 1;
    return progress_ < 1;
}

void FaderPushScreenEffect::on_draw(Kite::Graphics* g)
{
    const int width = app_ ? app_->Width() : 800;
    const int height = app_ ? app_->Height() : 600;
    const Kite::Color saved = g->GetColor();
    g->SetColor(Kite::Color(0, 0, 0, static_cast<int>(progress_ * 0.5f * 255 + 0.5f)));
    g->FillRect(0, 0, width, height);
    g->SetColor(saved);
    if (!captured_ || !g->GetDestImage())
        return;
    const int w = captured_->GetWidth();
    const int h = captured_->GetHeight();
    g->GetDestImage()->Blt(captured_, width / 2 - w / 2, height / 2 - h / 2, Kite::Rect(0, 0, w, h),
                           Kite::Color(255, 255, 255, static_cast<int>(progress_ * 255 + 0.5f)), 0);
}

void FaderPushScreenEffect::on_stopped()
{
    delete captured_;
    captured_ = nullptr;
}

} // namespace oxlin::brackenfold
