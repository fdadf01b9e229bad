#pragma once
// The veil under an overlay screen: every widget drawn before the fader's target goes into an off-screen picture
// instead of the screen, and when the target's turn comes the picture is put on the screen and darkened with
// translucent black, so the screens underneath show at about half brightness.
//
// The picture is a render-target image of the application's size, made by the host once and drawn into again at
// every frame: the renderer's images make it once they exist; until then the default host makes a memory image.
#include <memory>

#include "appframework/widgets/input_processor.h"

namespace Kite {

class Image;

class WidgetsFaderHost {
public:
    virtual ~WidgetsFaderHost() = default;
    virtual int GetAppWidth() = 0;
    virtual int GetAppHeight() = 0;
    virtual std::shared_ptr<Image> CreateRenderTargetImage(int width, int height) = 0;
};

// The host every fader effect asks; null restores the default one (memory images, 800 x 600 unless set).
void SetWidgetsFaderHost(WidgetsFaderHost* host);
WidgetsFaderHost& GetWidgetsFaderHost();
void SetDefaultFaderHostSize(int width, int height);

class BlackWidgetsFaderEffect : public WidgetsFaderEffect {
public:
    BlackWidgetsFaderEffect();
    ~BlackWidgetsFaderEffect() override;

    bool IsActive() override;
    void Compose(Graphics* screen) override;
    void DrawWidget(Widget* widget) override;
    void BeginFrame() override;
    void UpdateEffect(float seconds) override;

    bool mActive = false;
    bool mPrepared = false;
    int mAlpha = 128;
    std::shared_ptr<Image> mPicture;
    // Whether mPicture is the host's render target, kept from frame to frame (a memory picture is made anew).
    bool mPictureIsTarget = false;
    std::shared_ptr<Graphics> mPictureGraphics;
};

} // namespace Kite
