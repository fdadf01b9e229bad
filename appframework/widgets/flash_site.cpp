// The two COM objects of the Flash widget: the control's site (client site and windowless in-place site) and
// the sink of its events.
#include <algorithm>

#include "appframework/widgets/flash_widget.h"
#include "platform/core/encoding.h"

namespace Kite {

namespace {

// Answers the calls a hosted Flash control makes to its container and passes on what matters to
// the FlashWidget. ControlSite agrees to windowless activation, reports the widget's rectangle,
// refuses windows and device contexts, and gathers invalidated areas in the widget's dirty
// rectangle for its next Update. FlashSink receives events by number and hands script commands to
// the widget's listener. Both keep a plain pointer to the widget, which the widget clears before
// it gives up its reference, so code that uses the pointer must test it first.
RECT widget_rect(const FlashWidget& w) { return RECT{w.mX, w.mY, w.mX + w.mWidth, w.mY + w.mHeight}; }

// The smallest rectangle that holds both.
Rect bounding(const Rect& a, const Rect& b)
{
    // Sizes can't be merged directly, so the far edges are compared and turned back into a size.
    // (0, 0, 10, 10) and (20, 5, 10, 10) give (0, 0, 30, 15).
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return Rect(left, top, right - left, bottom - top);
}

} // namespace

ControlSite::ControlSite(FlashWidget* widget) : mWidget(widget) {}

HRESULT ControlSite::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The object has two COM bases, each with its own function table, so the cast must match the
    // interface asked for. IUnknown goes through the first base each time, because COM compares
    // that pointer to tell objects apart.
    if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceSite || iid == IID_IOleInPlaceSiteEx ||
        iid == IID_IOleInPlaceSiteWindowless || iid == DIID__IShockwaveFlashEvents) {
        *object = static_cast<IOleInPlaceSiteWindowless*>(this);
    } else if (iid == IID_IOleClientSite) {
        *object = static_cast<IOleClientSite*>(this);
    } else {
        *object = nullptr;
        return E_NOTIMPL;
    }
    // The caller owns the returned reference and must release it, as the widget's constructor does
    // with its client site.
    AddRef();
    return S_OK;
}

void ControlSite::last_release()
{
    // This counts down only if the site dies while the widget still points to it. The widget's
    // destructor clears the pointer first and does the counting itself, so no object is subtracted
    // twice.
    if (mWidget)
        --mWidget->mCOMCount;
    delete this;
}

// There is no window of its own to offer, so the out value is cleared and the call fails.
HRESULT ControlSite::GetWindow(HWND* window)
{
    if (window)
        *window = nullptr;
    return E_FAIL;
}

HRESULT ControlSite::ContextSensitiveHelp(BOOL) { return S_OK; }
HRESULT ControlSite::CanInPlaceActivate() { return S_OK; }
HRESULT ControlSite::OnInPlaceActivate() { return S_OK; }
HRESULT ControlSite::OnUIActivate() { return S_OK; }

HRESULT ControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                      LPRECT clip, LPOLEINPLACEFRAMEINFO frame_info)
{
    if (frame)
        *frame = nullptr;
    if (document)
        *document = nullptr;
    // The control gets the same rectangle as position and clip, or an empty one after the widget
    // has gone.
    const RECT rect = mWidget ? widget_rect(*mWidget) : RECT{};
    if (position)
        *position = rect;
    if (clip)
        *clip = rect;
    // No frame window and no accelerator table are offered; the structure's size field stays as
    // the caller set it.
    if (frame_info) {
        frame_info->fMDIApp = FALSE;
        frame_info->hwndFrame = nullptr;
        frame_info->haccel = nullptr;
        frame_info->cAccelEntries = 0;
    }
    return S_OK;
}

HRESULT ControlSite::Scroll(SIZE) { return S_OK; }
HRESULT ControlSite::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT ControlSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT ControlSite::DiscardUndoState() { return S_OK; }
HRESULT ControlSite::DeactivateAndUndo() { return S_OK; }
HRESULT ControlSite::OnPosRectChange(LPCRECT) { return S_OK; }
HRESULT ControlSite::OnInPlaceActivateEx(BOOL*, DWORD) { return S_OK; }
HRESULT ControlSite::OnInPlaceDeactivateEx(BOOL) { return S_OK; }
HRESULT ControlSite::RequestUIActivate() { return S_FALSE; }
// This consent lets the control activate without a window, which the widget depends on to send it
// mouse messages directly.
HRESULT ControlSite::CanWindowlessActivate() { return S_OK; }
// S_FALSE means that the control does not have the capture, and below that it can't get it. Moves
// during a drag come from the widget's MouseDrag instead.
HRESULT ControlSite::GetCapture() { return S_FALSE; }
HRESULT ControlSite::SetCapture(BOOL) { return S_FALSE; }
HRESULT ControlSite::GetFocus() { return S_OK; }
HRESULT ControlSite::SetFocus(BOOL) { return S_OK; }

// The control can't draw through the site between paints; it has to invalidate an area instead.
HRESULT ControlSite::GetDC(LPCRECT, DWORD, HDC* dc)
{
    if (dc)
        *dc = nullptr;
    return E_INVALIDARG;
}

HRESULT ControlSite::ReleaseDC(HDC) { return E_INVALIDARG; }

HRESULT ControlSite::InvalidateRect(LPCRECT rect, BOOL)
{
    if (!mWidget)
        return S_OK;
    FlashWidget& w = *mWidget;
    if (rect) {
        const Rect area(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        // The flag tells whether an earlier area is still waiting. If so, the new one is joined to
        // it; otherwise the old rectangle is stale and is replaced.
        w.mDirtyRect = w.mFlashDirty ? bounding(w.mDirtyRect, area) : area;
    } else {
        w.mDirtyRect = Rect(w.mX, w.mY, w.mWidth, w.mHeight);
    }
    // Only the flag is set here; the widget's Update turns it into MarkDirty, so several
    // invalidations in a frame are gathered first.
    w.mFlashDirty = true;
    return S_OK;
}

HRESULT ControlSite::InvalidateRgn(HRGN, BOOL)
{
    if (mWidget) {
        // The region's shape is not examined; the whole widget counts as invalid.
        mWidget->mDirtyRect = Rect(mWidget->mX, mWidget->mY, mWidget->mWidth, mWidget->mHeight);
        mWidget->mFlashDirty = true;
    }
    return S_OK;
}

HRESULT ControlSite::ScrollRect(INT, INT, LPCRECT, LPCRECT) { return S_OK; }
// The rectangle is accepted unchanged.
HRESULT ControlSite::AdjustRect(LPRECT rect) { return rect ? S_OK : E_INVALIDARG; }
HRESULT ControlSite::OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) { return S_FALSE; }

HRESULT ControlSite::SaveObject() { return S_OK; }

HRESULT ControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (moniker)
        *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT ControlSite::GetContainer(IOleContainer** container)
{
    if (container)
        *container = nullptr;
    return E_NOINTERFACE;
}

HRESULT ControlSite::ShowObject() { return E_NOTIMPL; }
HRESULT ControlSite::OnShowWindow(BOOL) { return E_NOTIMPL; }
HRESULT ControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

FlashSink::FlashSink(FlashWidget* widget) : mWidget(widget) {}

HRESULT FlashSink::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // There is a single COM base here, so one pointer serves all three interfaces.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IShockwaveFlashEvents) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOTIMPL;
}

void FlashSink::last_release()
{
    // The same rule as for the site: a cleared pointer means that the widget does its own
    // counting.
    if (mWidget)
        --mWidget->mCOMCount;
    delete this;
}

// Events arrive through Invoke with fixed numbers, so neither type information nor name lookup is
// offered.
HRESULT FlashSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT FlashSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT FlashSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT FlashSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*)
{
    switch (member) {
    case DISPID_FLASH_FSCOMMAND: {
        // FSCommand(command, arguments): COM passes the arguments last first.
        if (!params || params->cArgs != 2 || !params->rgvarg)
            return S_OK;
        const VARIANT& arguments = params->rgvarg[0];
        const VARIANT& command = params->rgvarg[1];
        // Arguments of another type are ignored, yet the event still counts as handled.
        if (command.vt != VT_BSTR || arguments.vt != VT_BSTR)
            return S_OK;
        if (mWidget && mWidget->mListener) {
            // A null BSTR is a valid way to pass an empty string, so it must not reach the
            // conversion.
            const std::string c = command.bstrVal ? platform::wide_to_utf8(command.bstrVal) : std::string();
            const std::string a = arguments.bstrVal ? platform::wide_to_utf8(arguments.bstrVal) : std::string();
            mWidget->mListener->FlashCommand(mWidget->mId, c, a);
        }
        return S_OK;
    }
    case DISPID_FLASH_ONPROGRESS:
    case DISPID_READYSTATECHANGE:
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace Kite
