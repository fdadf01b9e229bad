#pragma once
// A widget that hosts the Shockwave Flash ActiveX control windowless in place: it loads the control from
// "flash.ocx" (or through COM), gives it a movie, forwards the mouse to it as window messages, follows the
// cursor the control sets, pauses it while the application window has no focus, collects the areas the control
// invalidates, and tells a listener when a movie ends and when the movie sends a script command.
//
// Nothing draws the control's picture: Draw is empty, and the dirty flag and rectangle are what the widget keeps
// for such drawing. Where no control can be had ("flash.ocx" is not there and the class is not registered, as on
// this system) or the control refuses an interface, each step that needs the missing interface is left out:
// StartAnimation answers false and the state stays idle, pausing only counts, and input goes nowhere.
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "appframework/base/rect.h"
#include "appframework/widgets/widget.h"
#include "platform/win32/ole.h"
#include "platform/win32/ref_counted.h"

namespace Kite {

class ControlSite;
class FlashSink;
class Graphics;
class Image;

class FlashListener {
public:
    virtual ~FlashListener() = default;
    virtual void AnimationEnded(int id) = 0;
    virtual void FlashCommand(int id, const std::string& command, const std::string& arguments) = 0;
};

// Anything the user of a widget wants destroyed with it.
class FlashOwnedObject {
public:
    virtual ~FlashOwnedObject() = default;
};

class FlashWidget : public Widget {
public:
    enum State { STATE_IDLE = 0, STATE_PLAYING = 1, STATE_STOPPED = 2 };

    // The listener may be null.
    FlashWidget(int id, FlashListener* listener);
    ~FlashWidget() override;

    // Plays a movie file (a relative path is taken from the current folder); false when there is no control or
    // it does not play.
    bool StartAnimation(const std::string& path);
    // Nested: the movie plays again when every Pause has its Unpause. A stopped movie stays stopped.
    void Pause();
    void Unpause();

    virtual void DrawBackground(Graphics* g);

    void Update() override;
    void SystemColorsChanged() override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;

    // Shows the control's cursor as the application's override cursor, or the arrow kind again.
    void UpdateCursor();

    int mState = STATE_IDLE;
    int mId;
    FlashListener* mListener;
    HMODULE mControlLibrary = nullptr;
    ControlSite* mSite = nullptr;
    FlashSink* mSink = nullptr;
    IShockwaveFlash* mFlashInterface = nullptr;
    IOleObject* mOleObject = nullptr;
    IOleInPlaceObjectWindowless* mWindowlessObject = nullptr;
    int mCOMCount = 0;
    std::unique_ptr<FlashOwnedObject> mOwnedObject;
    int mPauseCount = 0;
    bool mPausedForFocus = false;
    Rect mDirtyRect;
    bool mFlashDirty = true;
    int mControlCursor = 0;
    bool mAutoPause = true;
    Image* mImage = nullptr;
    Rect mImageRect;
    Color mBgColor{0, 0, 0, 255};
    int mHasBgColor = 0;

private:
    // Sends a window message to the control at a widget-relative point.
    void send_mouse(UINT message, WPARAM flags, int x, int y);
};

// The control's client site and windowless in-place site. Deleted by its last Release.
class ControlSite : public platform::RefCounted<IOleInPlaceSiteWindowless, IOleClientSite> {
public:
    explicit ControlSite(FlashWidget* widget);

    HRESULT QueryInterface(REFIID iid, void** object) override;

    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL enter_mode) override;
    HRESULT CanInPlaceActivate() override;
    HRESULT OnInPlaceActivate() override;
    HRESULT OnUIActivate() override;
    HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position, LPRECT clip,
                             LPOLEINPLACEFRAMEINFO frame_info) override;
    HRESULT Scroll(SIZE extent) override;
    HRESULT OnUIDeactivate(BOOL undoable) override;
    HRESULT OnInPlaceDeactivate() override;
    HRESULT DiscardUndoState() override;
    HRESULT DeactivateAndUndo() override;
    HRESULT OnPosRectChange(LPCRECT position) override;
    HRESULT OnInPlaceActivateEx(BOOL* no_redraw, DWORD flags) override;
    HRESULT OnInPlaceDeactivateEx(BOOL no_redraw) override;
    HRESULT RequestUIActivate() override;
    HRESULT CanWindowlessActivate() override;
    HRESULT GetCapture() override;
    HRESULT SetCapture(BOOL capture) override;
    HRESULT GetFocus() override;
    HRESULT SetFocus(BOOL focus) override;
    HRESULT GetDC(LPCRECT rect, DWORD flags, HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT InvalidateRect(LPCRECT rect, BOOL erase) override;
    HRESULT InvalidateRgn(HRGN region, BOOL erase) override;
    HRESULT ScrollRect(INT dx, INT dy, LPCRECT scroll, LPCRECT clip) override;
    HRESULT AdjustRect(LPRECT rect) override;
    HRESULT OnDefWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

    HRESULT SaveObject() override;
    HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    HRESULT GetContainer(IOleContainer** container) override;
    HRESULT ShowObject() override;
    HRESULT OnShowWindow(BOOL show) override;
    HRESULT RequestNewObjectLayout() override;

    // Null once the widget is gone while the control still holds the site.
    FlashWidget* mWidget;

private:
    ~ControlSite() override = default;
    // The widget counts the objects the control still holds.
    void last_release() override;
};

// The receiver of the control's events (_IShockwaveFlashEvents). Deleted by its last Release.
class FlashSink : public platform::RefCounted<IDispatch> {
public:
    explicit FlashSink(FlashWidget* widget);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    // 150, the movie's script command with its two strings, reaches the listener; 1958 (progress) and -609
    // (ready state) are taken; anything else is DISP_E_MEMBERNOTFOUND.
    HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argument_error) override;

    IConnectionPoint* mConnectionPoint = nullptr;
    DWORD mCookie = 0;
    FlashWidget* mWidget;

private:
    ~FlashSink() override = default;
    void last_release() override;
};

} // namespace Kite
