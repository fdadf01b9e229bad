// The Flash widget: setting the control up and tearing it down, playing and pausing, the per-frame checks, and
// the input it forwards.
#include "appframework/widgets/flash_widget.h"

#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/widgets/widget_manager.h"
#include "platform/core/encoding.h"
#include "platform/win32.h"

namespace Kite {

namespace {

// A relative path resolved against the current folder.
std::string full_path(const std::string& path)
{
    // Without a buffer the call returns the size needed, including the terminator, or 0 on
    // failure.
    const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::vector<char> buffer(needed + 1);
    const DWORD got = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // On success the length comes back without the terminator and is below the buffer size. A
    // larger value means that the path no longer fits, for instance after a change of folder
    // between the calls, and the path is used as given.
    if (got == 0 || got >= buffer.size())
        return path;
    return std::string(buffer.data(), got);
}

// Hands a wide text to a call that takes a BSTR.
template <typename Call>
HRESULT with_bstr(const std::wstring& text, Call call)
{
    // The string belongs to this function and lives only for the call, so the callee must copy
    // what it wants to keep.
    BSTR bstr = SysAllocString(text.c_str());
    const HRESULT hr = call(bstr);
    SysFreeString(bstr);
    return hr;
}

bool app_has_focus()
{
    // Without an application object the focus counts as present, so the widget is not paused for
    // good.
    KiteAppBase* app = GetKiteApp();
    return !app || app->IsActive();
}

} // namespace

FlashWidget::FlashWidget(int id, FlashListener* listener) : mId(id), mListener(listener)
{
    // A widget made while the window has no focus starts paused for it, and plays once the focus comes.
    if (!app_has_focus()) {
        mPausedForFocus = true;
        mPauseCount = 1;
    }
    // COM has to be ready on this thread before the control is created.
    CoInitialize(nullptr);
    mSite = new ControlSite(this);
    // mCOMCount follows the site and the sink; each is subtracted when its last reference goes.
    ++mCOMCount;

    // Going straight to the library's class factory needs no registration. The COM route below is
    // tried only when the library can't be loaded; if it loads but gives no object, mOleObject
    // stays null.
    mControlLibrary = LoadLibraryA("flash.ocx");
    if (mControlLibrary) {
        auto get_class_object =
            reinterpret_cast<DllGetClassObject_t>(GetProcAddress(mControlLibrary, "DllGetClassObject"));
        IClassFactory* factory = nullptr;
        if (get_class_object &&
            SUCCEEDED(get_class_object(CLSID_ShockwaveFlash, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
            factory) {
            factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&mOleObject));
            // The factory is needed only for this one object, but the library must stay loaded as
            // long as the control lives.
            factory->Release();
        }
    } else {
        CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                         reinterpret_cast<void**>(&mOleObject));
    }

    if (mOleObject) {
        IOleClientSite* client = nullptr;
        mSite->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&client));
        // The site has to be in place before activation, because the control calls it back while
        // it activates.
        mOleObject->SetClientSite(client);
        if (FAILED(mOleObject->QueryInterface(IID_IShockwaveFlash, reinterpret_cast<void**>(&mFlashInterface))))
            mFlashInterface = nullptr;
        // Transparent mode draws without a window of its own, so it is chosen before the verb
        // below activates the control.
        if (mFlashInterface)
            with_bstr(L"Transparent", [&](BSTR mode) { return mFlashInterface->put_WMode(mode); });
        mOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, client, 0, nullptr, nullptr);
        if (client)
            client->Release();
        // The windowless interface is asked for after activation; without it send_mouse does
        // nothing.
        if (FAILED(mOleObject->QueryInterface(IID_IOleInPlaceObjectWindowless,
                                              reinterpret_cast<void**>(&mWindowlessObject))))
            mWindowlessObject = nullptr;
    }

    mSink = new FlashSink(this);
    ++mCOMCount;
    if (mOleObject) {
        IConnectionPointContainer* container = nullptr;
        if (SUCCEEDED(
                mOleObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
            container) {
            if (FAILED(container->FindConnectionPoint(DIID__IShockwaveFlashEvents, &mSink->mConnectionPoint)))
                mSink->mConnectionPoint = nullptr;
            container->Release();
        }
        // The connection takes its own reference to the sink. A cookie of 0 records that there is
        // no connection, so the destructor knows not to undo one.
        if (mSink->mConnectionPoint &&
            FAILED(mSink->mConnectionPoint->Advise(static_cast<IDispatch*>(mSink), &mSink->mCookie)))
            mSink->mCookie = 0;
    }
}

FlashWidget::~FlashWidget()
{
    // The owned object goes first, while the control and the widget's members are still usable.
    mOwnedObject.reset();
    if (mWindowlessObject)
        mWindowlessObject->Release();
    mWindowlessObject = nullptr;
    if (mFlashInterface)
        mFlashInterface->Release();
    mFlashInterface = nullptr;
    if (IConnectionPoint* point = mSink->mConnectionPoint) {
        // Disconnecting stops the events and makes the control drop its reference, so the Release
        // below can be the sink's last.
        if (mSink->mCookie != 0)
            point->Unadvise(mSink->mCookie);
        point->Release();
        mSink->mConnectionPoint = nullptr;
    }
    // A control that still holds the site or the sink must not reach this widget any more.
    FlashSink* sink = mSink;
    mSink = nullptr;
    // With the pointer cleared, last_release leaves the count alone, so it is lowered here if the
    // object really went. If the control still holds the sink, it lives on without a widget.
    sink->mWidget = nullptr;
    if (sink->Release() == 0)
        --mCOMCount;
    if (mOleObject) {
        // The site still points to the widget during Close, so calls the control makes while
        // closing are answered normally.
        mOleObject->Close(OLECLOSE_NOSAVE);
        mOleObject->Release();
        mOleObject = nullptr;
    }
    ControlSite* site = mSite;
    mSite = nullptr;
    site->mWidget = nullptr;
    if (site->Release() == 0)
        --mCOMCount;
    // The library goes last, because every Release above on a control made from it runs code
    // inside it.
    if (mControlLibrary)
        FreeLibrary(mControlLibrary);
    mControlLibrary = nullptr;
}

bool FlashWidget::StartAnimation(const std::string& path)
{
    if (!mFlashInterface)
        return false;
    const std::wstring movie = platform::utf8_to_wide(full_path(path));
    with_bstr(movie, [&](BSTR text) { return mFlashInterface->put_Movie(text); });
    // While a pause is outstanding, Play is left out and the call still succeeds.
    if (mPauseCount == 0 && FAILED(mFlashInterface->Play()))
        return false;
    // If the pointer already rests on the widget, no move would tell the new movie about it, so
    // one is sent. With the mouse at 120 and the widget at 100, 20 is passed on and send_mouse
    // adds the 100 again.
    if (mWidgetManager && mIsOver) {
        const Point at = GetAbsPos();
        MouseMove(mWidgetManager->mLastMouseX - at.mX, mWidgetManager->mLastMouseY - at.mY);
    }
    mState = STATE_PLAYING;
    return true;
}

void FlashWidget::Pause()
{
    // Only the step from 0 to 1 stops the movie; later calls just raise the count, which must then
    // be brought down as often.
    const bool first = mPauseCount == 0;
    ++mPauseCount;
    if (!mFlashInterface)
        return;
    if (mState != STATE_STOPPED)
        mState = STATE_IDLE;
    if (first && mState != STATE_STOPPED)
        mFlashInterface->StopPlay();
}

void FlashWidget::Unpause()
{
    // An Unpause without its Pause would leave the count below zero and the next Pause without effect.
    if (mPauseCount == 0)
        return;
    --mPauseCount;
    // After two pauses the first Unpause leaves 1 and does nothing; the second reaches 0 and
    // plays.
    if (mPauseCount == 0 && mState != STATE_STOPPED && mFlashInterface) {
        mState = STATE_PLAYING;
        mFlashInterface->Play();
    }
}

void FlashWidget::DrawBackground(Graphics* g)
{
    if (mHasBgColor) {
        g->SetColor(mBgColor);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    if (mImage) {
        // A source rectangle with a zero width or height stands for the whole image.
        if (mImageRect.width != 0 && mImageRect.height != 0)
            g->DrawImage(mImage, 0, 0, mImageRect);
        else
            g->DrawImage(mImage, 0, 0);
    }
}

void FlashWidget::Update()
{
    if (mAutoPause) {
        if (!app_has_focus()) {
            // The flag makes a loss of focus count as one Pause, not one per frame, and keeps it
            // apart from the caller's own pauses. A movie paused by the caller therefore stays
            // paused when the focus returns.
            if (!mPausedForFocus) {
                mPausedForFocus = true;
                Pause();
            }
            // Without the focus, the check for the movie's end and the repaint request are left
            // out too.
            return;
        }
        if (mPausedForFocus) {
            mPausedForFocus = false;
            Unpause();
        }
    }
    if (mState == STATE_PLAYING && mFlashInterface) {
        // Starting from true means that a failed query isn't taken for the end of the movie.
        VARIANT_BOOL playing = VARIANT_TRUE;
        if (SUCCEEDED(mFlashInterface->IsPlaying(&playing)) && playing == VARIANT_FALSE) {
            // The state changes before the listener is called, so the end is reported once and a
            // listener that starts another movie keeps its playing state.
            mState = STATE_STOPPED;
            if (mListener && mPauseCount == 0)
                mListener->AnimationEnded(mId);
        }
    }
    if (mFlashDirty)
        MarkDirty();
}

void FlashWidget::SystemColorsChanged()
{
    mFlashDirty = true;
    mDirtyRect = Rect(mX, mY, mWidth, mHeight);
    MarkDirty();
}

void FlashWidget::Resize(int x, int y, int width, int height)
{
    // The base class goes first, since the rectangle for the control is read from the members it
    // updates.
    Widget::Resize(x, y, width, height);
    mDirtyRect = Rect(x, y, width, height);
    if (!mOleObject)
        return;
    IOleInPlaceObject* in_place = nullptr;
    if (SUCCEEDED(mOleObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&in_place))) && in_place) {
        const RECT rect{mX, mY, mX + mWidth, mY + mHeight};
        // The control has no window that could be resized, so it learns its place only from this
        // call; position and clip are the same.
        in_place->SetObjectRects(&rect, &rect);
        in_place->Release();
    }
}

void FlashWidget::send_mouse(UINT message, WPARAM flags, int x, int y)
{
    if (!mWindowlessObject)
        return;
    const Point at = GetAbsPos();
    // Window messages carry x in the low and y in the high 16 bits, in the coordinates of the
    // surrounding window. The casts keep the sign bits: -1 becomes 0xFFFF, which is read back as
    // -1.
    const LPARAM where = MAKELPARAM(static_cast<WORD>(at.mX + x), static_cast<WORD>(at.mY + y));
    LRESULT result = 0;
    mWindowlessObject->OnWindowMessage(message, flags, where, &result);
}

void FlashWidget::MouseMove(int x, int y)
{
    send_mouse(WM_MOUSEMOVE, 0, x, y);
    // The control may set its cursor while it handles the move, so the cursor is read afterwards,
    // and only if the pointer is over the widget.
    if (mIsOver)
        UpdateCursor();
}

void FlashWidget::MouseDown(int x, int y, int button, int)
{
    // Only button 0 is passed on, as the left button.
    if (button != 0)
        return;
    send_mouse(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    UpdateCursor();
}

void FlashWidget::MouseUp(int x, int y, int button, int)
{
    if (button != 0)
        return;
    // The flags name the buttons still down, so the release carries none.
    send_mouse(WM_LBUTTONUP, 0, x, y);
    UpdateCursor();
}

void FlashWidget::MouseDrag(int x, int y)
{
    // Bit 1 is the left button; a drag with other buttons alone is not passed on.
    if (!mWidgetManager || !(mWidgetManager->mDownButtons & 1))
        return;
    send_mouse(WM_MOUSEMOVE, MK_LBUTTON, x, y);
    UpdateCursor();
}

void FlashWidget::MouseLeave()
{
    // A point just outside the top left corner lets the movie end its hover effects. The override
    // is dropped after that, so a cursor set during this last move does not remain.
    MouseMove(-1, -1);
    if (KiteAppBase* app = GetKiteApp()) {
        app->mOverrideCursor = nullptr;
        app->SelectCursor(0);
    }
}

void FlashWidget::UpdateCursor()
{
    KiteAppBase* app = GetKiteApp();
    HCURSOR cursor = GetCursor();
    // System cursors are shared and loading one again gives the same handle, so comparing handles
    // is enough to recognize the arrow. With no current cursor neither branch runs and the earlier
    // choice stays.
    if (cursor == LoadCursorA(nullptr, IDC_ARROW)) {
        mControlCursor = 0;
        if (app) {
            app->mOverrideCursor = nullptr;
            app->SelectCursor(0);
        }
    } else if (cursor) {
        mControlCursor = 1;
        if (app) {
            app->mOverrideCursor = cursor;
            app->SelectCursor(1);
        }
    }
}

} // namespace Kite
