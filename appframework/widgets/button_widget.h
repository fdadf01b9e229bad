#pragma once
// The push button of the framework and the arrow button of its scroll bar, with the listener both report to.
//
// A button draws either the default bevelled look in its colour table (0 label, 1 label while hovered, 2 dark,
// 3 light and 4 medium outline, 5 background) or its images, one per state, each optionally a source rectangle
// of its image. Its over image fades in and out by the over alpha, one step per update. The listener hears of
// presses, of the release over the button (the activation), of every update it is held and of the pointer.
#include <memory>
#include <string>

#include "appframework/base/rect.h"
#include "appframework/widgets/widget.h"

namespace Kite {

class Font;
class Image;

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    // The default passes the press on without its click count.
    virtual void OnPressClicks(int id, int clicks);
    virtual void OnPress(int id);
    // Released while the pointer was still over the button and the window had the focus.
    virtual void OnRelease(int id);
    // Every update while the button is held with the pointer over it.
    virtual void OnHoldTick(int id);
    virtual void OnMouseEnter(int id);
    virtual void OnMouseLeave(int id);
    // Widget coordinates.
    virtual void OnMouseMove(int id, int x, int y);
};

class ButtonWidget : public Widget {
public:
    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    // The rectangle of the image at (x, y), or the whole image when the rectangle's width is 0.
    virtual void DrawButtonImage(Graphics* g, const std::shared_ptr<Image>& image, const Rect& rect, int x, int y);
    virtual void SetFont(const std::shared_ptr<Font>& font);
    // Down with the pointer over it and not disabled.
    virtual bool IsButtonDown();

    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void Update() override;

    // A state has a look of its own when its image is set or its rectangle has a width.
    static bool HasImageState(const std::shared_ptr<Image>& image, const Rect& rect)
    {
        return image != nullptr || rect.width != 0;
    }

    int mId;
    std::wstring mLabel;
    int mLabelJustify = 0; // 0 centred, 1 right, -1 left
    std::shared_ptr<Font> mFont;
    std::shared_ptr<Image> mButtonImage; // the normal image
    std::shared_ptr<Image> mOverImage;
    std::shared_ptr<Image> mDownImage;
    std::shared_ptr<Image> mDisabledImage;
    Rect mNormalRect;
    Rect mOverRect;
    Rect mDownRect;
    Rect mDisabledRect;
    bool mInverted = false;
    bool mBtnNoDraw = false;
    bool mFrameNoDraw = false;
    ButtonListener* mButtonListener;
    double mOverAlpha = 0;
    double mOverAlphaSpeed = 0;       // fade-out step per update; 0 drops at once
    double mOverAlphaFadeInSpeed = 0; // fade-in step per update; 0 does not fade in

protected:
    // A state's image, or the normal image when only its rectangle is set (states cut from one sheet).
    const std::shared_ptr<Image>& StateImage(const std::shared_ptr<Image>& image) const
    {
        return image != nullptr ? image : mButtonImage;
    }
    // The label's position for the font and the label, as the default look places it.
    void LabelPosition(int* x, int* y);
    void MarkDirtyIfLookChanges();

private:
    void DrawDefaultLook(Graphics* g, bool down, int label_x, int label_y);
    void DrawImageLook(Graphics* g, bool down, int label_x, int label_y);
    void DrawLabel(Graphics* g, int color_index, int x, int y);
};

// An arrow button: type 0 points by id (0 up or left, else down or right), 1 up, 2 down, 3 left, 4 right.
class ScrollbuttonWidget : public ButtonWidget {
public:
    ScrollbuttonWidget(int id, ButtonListener* listener, int type);

    void Draw(Graphics* g) override;

    bool mHorizontal = false;
    int mType;
};

} // namespace Kite
