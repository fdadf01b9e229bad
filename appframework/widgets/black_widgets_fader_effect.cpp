#include "appframework/widgets/black_widgets_fader_effect.h"

#include <typeinfo>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget.h"
#include "appframework/widgets/widget_manager.h"

namespace Kite {

namespace {

class MemoryFaderHost : public WidgetsFaderHost {
public:
    int GetAppWidth() override { return width_; }
    int GetAppHeight() override { return height_; }
    std::shared_ptr<Image> CreateRenderTargetImage(int width, int height) override
    {
        auto image = std::make_shared<MemoryImage>();
        image->Create(width, height);
        return image;
    }
    void set_size(int width, int height)
    {
        width_ = width;
        height_ = height;
    }

private:
    int width_ = 800;
    int height_ = 600;
};

MemoryFaderHost g_default_host;
WidgetsFaderHost* g_fader_host = nullptr;

// Whether the frame the widget is drawn in goes to a plain memory image (a picture of the window made in
// software, such as a screenshot) rather than to the renderer: its veil's picture is then made in memory too, since
// the software drawing could not read back what the renderer's picture holds.
bool frame_in_memory(Widget* widget)
{
    WidgetManager* manager = widget != nullptr ? widget->mWidgetManager : nullptr;
    Graphics* frame = manager != nullptr ? manager->mCurrentGraphics : nullptr;
    Image* dest = frame != nullptr ? frame->GetDestImage() : nullptr;
    return dest != nullptr && typeid(*dest) == typeid(MemoryImage);
}

} // namespace

void SetWidgetsFaderHost(WidgetsFaderHost* host) { g_fader_host = host; }

WidgetsFaderHost& GetWidgetsFaderHost() { return g_fader_host ? *g_fader_host : g_default_host; }

void SetDefaultFaderHostSize(int width, int height) { g_default_host.set_size(width, height); }

BlackWidgetsFaderEffect::BlackWidgetsFaderEffect() = default;
BlackWidgetsFaderEffect::~BlackWidgetsFaderEffect() = default;

bool BlackWidgetsFaderEffect::IsActive() { return mActive; }

void BlackWidgetsFaderEffect::BeginFrame()
{
    mActive = true;
    mPrepared = false;
}

void BlackWidgetsFaderEffect::DrawWidget(Widget* widget)
{
    if (!mPrepared) {
        mPictureGraphics.reset();
        WidgetsFaderHost& host = GetWidgetsFaderHost();
        const int width = host.GetAppWidth();
        const int height = host.GetAppHeight();
        if (frame_in_memory(widget)) {
            auto picture = std::make_shared<MemoryImage>();
            picture->Create(width, height);
            mPicture = picture;
            mPictureIsTarget = false;
        } else if (!mPictureIsTarget || !mPicture || mPicture->GetWidth() != width || mPicture->GetHeight() != height) {
            // A render target clears itself when drawing into it begins, so the veil keeps one for as long as it
            // lives instead of making a window-sized texture at every frame.
            mPicture = host.CreateRenderTargetImage(width, height);
            mPictureIsTarget = mPicture != nullptr;
        }
        mPictureGraphics = std::make_shared<Graphics>(mPicture.get());
        mPrepared = true;
        mPictureGraphics->BeginDraw();
    }
    Graphics& g = *mPictureGraphics;
    g.PushState();
    const Point abs = widget->GetAbsPos();
    if (widget->mClip)
        g.ClipRect(abs.mX, abs.mY, widget->mWidth, widget->mHeight);
    g.Translate(abs.mX, abs.mY);
    widget->Draw(&g);
    g.PopState();
}

void BlackWidgetsFaderEffect::Compose(Graphics* screen)
{
    if (mPictureGraphics)
        mPictureGraphics->EndDraw();
    mActive = false;
    mPrepared = true;
    // The picture lies at the window's origin whatever container the target sits in.
    screen->Translate(-screen->GetTransX(), -screen->GetTransY());
    screen->ClearClipRect();
    if (mPicture)
        screen->DrawImage(mPicture.get(), 0, 0);
    WidgetsFaderHost& host = GetWidgetsFaderHost();
    screen->SetColor(Color(0, 0, 0, mAlpha));
    screen->FillRect(0, 0, host.GetAppWidth(), host.GetAppHeight());
    mPictureGraphics.reset();
    if (!mPictureIsTarget)
        mPicture.reset();
}

void BlackWidgetsFaderEffect::UpdateEffect(float) {}

} // namespace Kite
