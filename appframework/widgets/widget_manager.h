#pragma once
// The root of the widget tree and the dispatcher of mouse and keyboard input. The application base owns one
// manager for the whole run and calls it with input already mapped into game coordinates (RemapMouse), from its
// update step (UpdateFrame) and from its drawing step (DrawScreen). The manager tracks the widget under the mouse,
// the widget that captured the mouse with a press, the keyboard focus, a stack of modal layers, one popup widget,
// the keys held down and whether the window has the focus; every input event then goes to the input processor.
#include <memory>
#include <vector>

#include "appframework/widgets/input_processor.h"
#include "appframework/widgets/widget.h"

namespace Kite {

class KiteAppBase;

class WidgetManager : public WidgetContainer {
public:
    struct ModalRecord {
        Widget* mWidget = nullptr;
        Widget* mPrevModalWidget = nullptr;
        Widget* mPrevFocusWidget = nullptr;
        FlagsModifier mPrevBelowModalFlagsMod;
    };

    explicit WidgetManager(KiteAppBase* app);
    ~WidgetManager() override;

    void DisableWidget(Widget* widget) override;
    void SetFocus(Widget* widget) override;

    // Input from the application.
    void MouseMove(int x, int y);
    void MouseDrag(int x, int y);
    void MouseDown(int x, int y, int click_code);
    void MouseUp(int x, int y, int click_code);
    void MouseWheel(int notches);
    void MouseExit(int x, int y);
    void MouseHover(int x, int y);
    void MouseLeaveWindow();
    void KeyDown(int key);
    void KeyUp(int key);
    void KeyChar(wchar_t ch);
    void AppGotFocus();
    void AppLostFocus();
    void ReleaseMouse();
    void ReleaseButtons(Widget* widget, int mask);
    bool IsKeyDown(int key) const;

    // Frames.
    bool UpdateFrame();
    bool UpdateFrameFraction(float fraction);
    void DrawWidgetsTo(Graphics* g);
    bool DrawScreen();

    // Modal layers, popup, effects.
    void PushModal(Widget* widget, const FlagsModifier& below);
    void PushModal(Widget* widget);
    void PopModal(Widget* widget);
    void SetModalLayer(Widget* widget, const FlagsModifier& below);
    void AddPopupWidget(Widget* widget);
    void RemovePopupWidget();
    void GetModalFlags(ModalFlags* flags);
    void SetFaderEffect(Widget* target, const std::shared_ptr<WidgetsFaderEffect>& effect);
    void SetInputProcessor(const std::shared_ptr<InputProcessorBase>& processor);

    // Hover, used by the widgets themselves.
    void UpdateHover(int x, int y);
    void RecheckHover();

    // Letterbox mapping of window points into the game area.
    void SetScreenMapping(const Rect& dest, const Rect& src);
    void RemapMouse(int& x, int& y) const;

    Widget* mDefaultTab = nullptr;
    Graphics* mCurrentGraphics = nullptr;
    KiteAppBase* mApp;
    Image* mImage = nullptr;
    Widget* mPopupWidget = nullptr;
    bool mHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mLastDownWidget = nullptr; // the pressed widget
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr; // the modal widget
    Widget* mFaderTarget = nullptr;
    std::shared_ptr<WidgetsFaderEffect> mFaderEffect;
    FlagsModifier mLostFocusFlagsMod;
    FlagsModifier mBelowModalFlagsMod;
    FlagsModifier mDefaultBelowModalFlagsMod{0, WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS};
    std::vector<ModalRecord> mModalStack;
    Rect mMouseDestRect;
    Rect mMouseSourceRect;
    bool mMouseIn = false;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    int mDownButtons = 0;
    int mActualDownButtons = 0;
    int mLastInputUpdateCnt = 0;
    bool mKeyDown[255] = {};
    int mLastDownButtonId = 0;
    int mWidgetFlags =
        WIDGETFLAGS_UPDATE | WIDGETFLAGS_DRAW | WIDGETFLAGS_CLIP | WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS;
    std::shared_ptr<InputProcessorBase> mInputProcessor;

private:
    int BaseFlags() const;
    Widget* GetWidgetAt(int x, int y, int* widget_x, int* widget_y);
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
};

} // namespace Kite
