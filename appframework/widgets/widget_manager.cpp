// Input dispatch, focus, modal layers, frames and the letterbox mapping of the widget manager.
#include "appframework/widgets/widget_manager.h"

#include <algorithm>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"

namespace Kite {

namespace {

// Gives each of the three buttons its own bit: click code 3 gives 4, negative codes give 2 and the
// other codes give 1. The sign alone picks between the last two, so 1 and 2 both give 1, and 3
// must be tested first because it is positive too.
int button_mask(int click_code)
{
    if (click_code == 3)
        return 4;
    return click_code < 0 ? 2 : 1;
}

// Sorts codes as button_mask does but yields an identifier instead of a bit: 3 gives 2, negative
// codes give -1, the rest 1. These values must not be combined like masks.
int button_id(int click_code)
{
    if (click_code == 3)
        return 2;
    return click_code < 0 ? -1 : 1;
}

} // namespace

// The root points at itself as its own manager, so code that reads mWidgetManager from a container
// works on the root as well as on its descendants.
WidgetManager::WidgetManager(KiteAppBase* app) : mApp(app) { mWidgetManager = this; }

// The processor and the fader are shared, so this may drop the last reference to either; doing it
// in the body means their destructors run while the manager's other members still exist.
WidgetManager::~WidgetManager()
{
    mInputProcessor.reset();
    mFaderEffect.reset();
    mModalStack.clear();
}

// The table has 255 entries, so only 0 to 254 can be held; every other code reads as not down.
bool WidgetManager::IsKeyDown(int key) const { return key >= 0 && key < 255 && mKeyDown[key]; }

// Starting flags for hit tests, updates and drawing. Without the window focus they pass through
// mLostFocusFlagsMod, which changes nothing until someone fills it in.
int WidgetManager::BaseFlags() const { return mHasFocus ? mWidgetFlags : mLostFocusFlagsMod.Apply(mWidgetFlags); }

Widget* WidgetManager::GetWidgetAt(int x, int y, int* widget_x, int* widget_y)
{
    bool found = false;
    int wx = 0;
    int wy = 0;
    Widget* widget = FindWidgetAt(this, x, y, BaseFlags(), &found, &wx, &wy);
    // A disabled widget hides what lies beneath it: the hit becomes null and the search is not
    // repeated further down. The coordinates are still written out, so callers must test the
    // returned pointer first.
    if (widget && widget->mDisabled)
        widget = nullptr;
    if (widget_x)
        *widget_x = wx;
    if (widget_y)
        *widget_y = wy;
    return widget;
}

// Callers set mOverWidget before calling this, and mIsOver is set before MouseEnter, so the
// callback already sees the hover state in place.
void WidgetManager::EnterWidget(Widget* widget)
{
    widget->mIsOver = true;
    widget->MouseEnter();
    if (widget->mDoFinger)
        widget->ShowFinger(true);
}

// Callers clear mOverWidget before calling this, so a MouseLeave handler that comes back into the
// manager does not find the widget still hovered and leave it twice.
void WidgetManager::LeaveWidget(Widget* widget)
{
    widget->mIsOver = false;
    widget->MouseLeave();
    if (widget->mDoFinger)
        widget->ShowFinger(false);
}

// Takes the widget out of each role it holds here and tells it so through the usual callbacks.
// Each pointer is cleared before its callback runs, so nested calls see the role as vacant.
void WidgetManager::DisableWidget(Widget* widget)
{
    if (mOverWidget == widget) {
        mOverWidget = nullptr;
        LeaveWidget(widget);
    }
    if (mLastDownWidget == widget) {
        mLastDownWidget = nullptr;
        ReleaseButtons(widget, mDownButtons);
        mDownButtons = 0;
    }
    if (mFocusWidget == widget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    // With no base modal widget GetModalFlags starts the pass with the "over" flags, so the rest
    // of the tree is no longer held back.
    if (mBaseModalWidget == widget)
        mBaseModalWidget = nullptr;
    if (mFaderTarget == widget)
        mFaderTarget = nullptr;
}

// The old widget hears LostFocus before the new one hears GotFocus. Null, or a widget of another
// manager, leaves nobody focused.
void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == mFocusWidget)
        return;
    if (mFocusWidget)
        mFocusWidget->LostFocus();
    if (widget && widget->mWidgetManager == this) {
        mFocusWidget = widget;
        // While the window is inactive the widget is only remembered; AppGotFocus delivers the
        // GotFocus later.
        if (mHasFocus)
            widget->GotFocus();
    } else {
        mFocusWidget = nullptr;
    }
}

// Stores the position, finds the widget there and moves the hover to it. The old widget is left
// before the new one is entered, with mOverWidget null in between.
void WidgetManager::UpdateHover(int x, int y)
{
    const int previous_x = mLastMouseX;
    const int previous_y = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int wx = 0;
    int wy = 0;
    Widget* widget = GetWidgetAt(x, y, &wx, &wy);
    if (widget != mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        if (old)
            LeaveWidget(old);
        mOverWidget = widget;
        if (widget) {
            EnterWidget(widget);
            widget->MouseMove(wx, wy);
        }
    } else if (widget && (x != previous_x || y != previous_y)) {
        widget->MouseMove(wx, wy);
    }
}

// Brings the hover up to date when widgets may have changed under a still mouse. While a widget
// holds a press the hover can only be taken away here; MouseDrag gives it back. Otherwise the full
// check runs, provided the mouse is inside the window.
void WidgetManager::RecheckHover()
{
    if (mLastDownWidget && mOverWidget) {
        if (GetWidgetAt(mLastMouseX, mLastMouseY, nullptr, nullptr) != mLastDownWidget) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
    } else if (!mLastDownWidget && mMouseIn) {
        UpdateHover(mLastMouseX, mLastMouseY);
    }
}

void WidgetManager::MouseMove(int x, int y)
{
    mLastInputUpdateCnt = mUpdateCnt;
    // A press that hit no widget leaves mLastDownWidget null, so moves with that button held still
    // update the hover instead of dragging.
    if (mDownButtons && mLastDownWidget) {
        MouseDrag(x, y);
    } else {
        mMouseIn = true;
        UpdateHover(x, y);
    }
    if (mInputProcessor)
        mInputProcessor->MouseMove(x, y);
}

// During a drag only the pressed widget can be hovered: any other is left first, then the pressed
// one is entered or left as the pointer crosses its area.
void WidgetManager::MouseDrag(int x, int y)
{
    mLastInputUpdateCnt = mUpdateCnt;
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    if (mOverWidget && mOverWidget != mLastDownWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    if (!mLastDownWidget)
        return;
    // Kept in a local because the MouseDrag callback may change mLastDownWidget, while the hit
    // test below still has to compare with the widget that was dragged.
    Widget* pressed = mLastDownWidget;
    const Point abs = pressed->GetAbsPos();
    // The point is relative to the widget and may lie outside it: with the widget at (100, 50) on
    // screen, a mouse at (90, 80) arrives as (-10, 30).
    pressed->MouseDrag(x - abs.mX, y - abs.mY);
    if (GetWidgetAt(x, y, nullptr, nullptr) == pressed) {
        if (!mOverWidget) {
            mOverWidget = pressed;
            EnterWidget(pressed);
        }
    } else if (mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
}

void WidgetManager::MouseDown(int x, int y, int click_code)
{
    mLastInputUpdateCnt = mUpdateCnt;
    const int mask = button_mask(click_code);
    // mActualDownButtons follows the button events themselves, while mDownButtons holds the
    // buttons still pressed for the capturing widget. ReleaseMouse clears only the latter.
    mActualDownButtons |= mask;
    UpdateHover(x, y);
    // A press outside the popup closes it before the target is looked up below, so the press
    // reaches whatever the popup was covering.
    if (mPopupWidget && !mPopupWidget->Contains(x, y))
        RemovePopupWidget();

    int wx = 0;
    int wy = 0;
    Widget* widget = GetWidgetAt(x, y, &wx, &wy);
    if (mLastDownWidget) {
        // Another button is held: the press goes to the widget holding the mouse, in its own coordinates.
        widget = mLastDownWidget;
        const Point abs = widget->GetAbsPos();
        wx = x - abs.mX;
        wy = y - abs.mY;
    }
    mDownButtons |= mask;
    mLastDownButtonId = button_id(click_code);
    mLastDownWidget = widget;
    if (widget) {
        // Focus moves before the press is delivered, so the widget handles its own click as the
        // focused one.
        if (widget->WantsFocus())
            SetFocus(widget);
        widget->mIsDown = true;
        widget->MouseDownClicks(wx, wy, click_code);
    }
    if (mInputProcessor)
        mInputProcessor->MouseDown(x, y, click_code);
}

void WidgetManager::MouseUp(int x, int y, int click_code)
{
    mLastInputUpdateCnt = mUpdateCnt;
    const int mask = button_mask(click_code);
    mActualDownButtons &= ~mask;
    // A release is delivered only if its press was recorded and a widget still holds the capture;
    // after ReleaseMouse a late button-up merely clears its bit.
    if (mLastDownWidget && (mDownButtons & mask)) {
        Widget* widget = mLastDownWidget;
        mDownButtons &= ~mask;
        // The capture lasts until the last button is up: with mask 5 held, releasing bit 4 leaves
        // 1 and the widget stays captured. It is dropped before the callback.
        if (!mDownButtons)
            mLastDownWidget = nullptr;
        widget->mIsDown = false;
        widget->MouseUpClicks(x - widget->mX, y - widget->mY, click_code);
    } else {
        mDownButtons &= ~mask;
    }
    // While the capture lasted only the pressed widget could be hovered, so the widget now under
    // the pointer is looked for again.
    UpdateHover(x, y);
    if (mInputProcessor)
        mInputProcessor->MouseUp(x, y, click_code);
}

// Delivers a button-up for each button in the mask without a real event, so that a widget losing
// its press is not left down. The three codes cover one mask bit each: mask 5 sends codes 1 and 3.
void WidgetManager::ReleaseButtons(Widget* widget, int mask)
{
    static const int codes[] = {1, -1, 3};
    for (int code : codes) {
        if (mask & button_mask(code)) {
            widget->mIsDown = false;
            widget->MouseUpClicks(mLastMouseX - widget->mX, mLastMouseY - widget->mY, code);
        }
    }
}

void WidgetManager::ReleaseMouse()
{
    if (mLastDownWidget && mDownButtons) {
        Widget* widget = mLastDownWidget;
        const int buttons = mDownButtons;
        // Capture and mask are emptied before the callbacks, so a handler that calls ReleaseMouse
        // again finds nothing to release.
        mLastDownWidget = nullptr;
        mDownButtons = 0;
        ReleaseButtons(widget, buttons);
    }
}

void WidgetManager::MouseWheel(int notches)
{
    mLastInputUpdateCnt = mUpdateCnt;
    // The wheel goes to the focused widget, not to the one under the pointer.
    if (mFocusWidget)
        mFocusWidget->MouseWheel(notches);
    if (mInputProcessor)
        mInputProcessor->MouseWheel(notches);
}

void WidgetManager::MouseExit(int, int)
{
    mLastInputUpdateCnt = mUpdateCnt;
    // With mMouseIn false, RecheckHover will not bring the hover back from the stored position.
    // The capture is left alone, so a drag can go on outside.
    mMouseIn = false;
    if (mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
}

void WidgetManager::MouseHover(int x, int y)
{
    mLastInputUpdateCnt = mUpdateCnt;
    if (mInputProcessor)
        mInputProcessor->MouseHover(x, y);
}

void WidgetManager::MouseLeaveWindow()
{
    mLastInputUpdateCnt = mUpdateCnt;
    if (mInputProcessor)
        mInputProcessor->TrackHover();
}

void WidgetManager::KeyDown(int key)
{
    mLastInputUpdateCnt = mUpdateCnt;
    // Codes outside the table (a damaged demo can give negative ones) are delivered but never recorded.
    if (key >= 0 && key < 255)
        mKeyDown[key] = true;
    if (mFocusWidget)
        mFocusWidget->KeyDown(key);
    if (mInputProcessor)
        mInputProcessor->KeyDown(key);
}

void WidgetManager::KeyUp(int key)
{
    mLastInputUpdateCnt = mUpdateCnt;
    if (key >= 0 && key < 255)
        mKeyDown[key] = false;
    // The release of key 9 while key 17 is held goes to nobody, in step with KeyChar, which keeps
    // that combination for mDefaultTab. The table entry is already cleared by then.
    if (key == 9 && mKeyDown[17])
        return;
    if (mFocusWidget)
        mFocusWidget->KeyUp(key);
    if (mInputProcessor)
        mInputProcessor->KeyUp(key);
}

void WidgetManager::KeyChar(wchar_t ch)
{
    mLastInputUpdateCnt = mUpdateCnt;
    // This combination is consumed even when mDefaultTab is null; neither the focused widget nor
    // the input processor sees it.
    if (ch == 9 && mKeyDown[17]) {
        if (mDefaultTab)
            mDefaultTab->KeyChar(9);
        return;
    }
    if (mFocusWidget)
        mFocusWidget->KeyChar(ch);
    if (mInputProcessor)
        mInputProcessor->KeyChar(ch);
}

void WidgetManager::AppGotFocus()
{
    if (mHasFocus)
        return;
    mHasFocus = true;
    if (mFocusWidget)
        mFocusWidget->GotFocus();
}

void WidgetManager::AppLostFocus()
{
    if (!mHasFocus)
        return;
    mActualDownButtons = 0;
    // Held keys are released through KeyUp while the focus is still in place, since their real
    // key-up may go to another window. mFocusWidget itself is kept, so AppGotFocus can restore it.
    for (int key = 0; key < 255; ++key) {
        if (mKeyDown[key])
            KeyUp(key);
    }
    mHasFocus = false;
    if (mFocusWidget)
        mFocusWidget->LostFocus();
}

// Installs the modal widget, then takes hover, capture and focus away from widgets below it, each
// only if the modifier removes the matching flag. A null widget means no modal layer and takes
// nothing away.
void WidgetManager::SetModalLayer(Widget* widget, const FlagsModifier& below)
{
    mBaseModalWidget = widget;
    mBelowModalFlagsMod = below;
    if (!widget)
        return;
    if (below.mRemoveFlags & WIDGETFLAGS_ALLOW_MOUSE) {
        if (mOverWidget && IsBelow(mOverWidget, widget)) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
        if (mLastDownWidget && IsBelow(mLastDownWidget, widget)) {
            Widget* pressed = mLastDownWidget;
            const int buttons = mDownButtons;
            mLastDownWidget = nullptr;
            mDownButtons = 0;
            ReleaseButtons(pressed, buttons);
        }
    }
    if ((below.mRemoveFlags & WIDGETFLAGS_ALLOW_FOCUS) && mFocusWidget && IsBelow(mFocusWidget, widget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->LostFocus();
    }
}

void WidgetManager::PushModal(Widget* widget, const FlagsModifier& below)
{
    // The record must be made first, because SetModalLayer overwrites the base modal widget and
    // its modifier and may drop the focus, all of which PopModal restores.
    mModalStack.push_back({widget, mBaseModalWidget, mFocusWidget, mBelowModalFlagsMod});
    SetModalLayer(widget, below);
}

void WidgetManager::PushModal(Widget* widget) { PushModal(widget, mDefaultBelowModalFlagsMod); }

// Only the top layer can be popped; for any other widget this does nothing.
void WidgetManager::PopModal(Widget* widget)
{
    bool first = true;
    while (!mModalStack.empty()) {
        const ModalRecord record = mModalStack.back();
        if (first && record.mWidget != widget)
            return; // the layer stays until the layers above it are popped
        first = false;
        // Unwinding stops at a record with a previous modal widget, or at the last one. If A was
        // disabled before B was pushed, B's record has no previous widget, so popping B removes
        // A's record too.
        const bool done = record.mPrevModalWidget != nullptr || mModalStack.size() == 1;
        SetModalLayer(record.mPrevModalWidget, record.mPrevBelowModalFlagsMod);
        // The earlier focus comes back only if nobody has taken it in the meantime.
        if (!mFocusWidget && record.mPrevFocusWidget) {
            mFocusWidget = record.mPrevFocusWidget;
            mFocusWidget->GotFocus();
        }
        mModalStack.pop_back();
        if (done)
            return;
    }
}

void WidgetManager::AddPopupWidget(Widget* widget)
{
    mPopupWidget = widget;
    AddWidget(widget);
}

void WidgetManager::RemovePopupWidget()
{
    if (!mPopupWidget)
        return;
    Widget* popup = mPopupWidget;
    // Cleared first, so a nested call made during the removal returns at once.
    mPopupWidget = nullptr;
    RemoveWidget(popup);
}

// Without a modal widget the pass starts as "over"; with one it starts as "under". With the
// default flags 61 and the default modifier, which removes 16 and 32, widgets below get 13:
// update, draw and clip but no mouse or focus.
void WidgetManager::GetModalFlags(ModalFlags* flags)
{
    flags->mIsOver = mBaseModalWidget == nullptr;
    const int root = BaseFlags();
    flags->mOverFlags = root;
    flags->mUnderFlags = mBelowModalFlagsMod.Apply(root);
}

void WidgetManager::SetFaderEffect(Widget* target, const std::shared_ptr<WidgetsFaderEffect>& effect)
{
    mFaderTarget = target;
    mFaderEffect = effect;
}

void WidgetManager::SetInputProcessor(const std::shared_ptr<InputProcessorBase>& processor)
{
    mInputProcessor = processor;
}

bool WidgetManager::UpdateFrame()
{
    ModalFlags flags;
    GetModalFlags(&flags);
    // The effect gets the frame time divided by 1000, so 10 becomes 0.01, or zero when there is no
    // application.
    if (mFaderEffect)
        mFaderEffect->UpdateEffect(static_cast<float>(mApp ? mApp->FrameTime() : 0) / 1000.0f);
    // The counter moves before the pass, so everything updated in it sees the new number.
    // UpdateFrameFraction leaves the counter and the fader alone.
    ++mUpdateCnt;
    mLastWMUpdateCount = static_cast<std::uint32_t>(mUpdateCnt);
    UpdateAll(&flags);
    return mDirty;
}

bool WidgetManager::UpdateFrameFraction(float fraction)
{
    ModalFlags flags;
    GetModalFlags(&flags);
    UpdateFractionAll(&flags, fraction);
    return mDirty;
}

void WidgetManager::DrawWidgetsTo(Graphics* g)
{
    mCurrentGraphics = g;
    ModalFlags flags;
    GetModalFlags(&flags);
    if (mFaderEffect)
        mFaderEffect->BeginFrame();
    // Children are drawn in list order and share one flags object, so reaching the modal widget
    // changes the flags for those after it. Each child draws through its own copy of the graphics,
    // so one child's translation does not shift the next.
    for (Widget* widget : mWidgets) {
        if (!widget->mVisible)
            continue;
        Graphics copy(*g);
        copy.Translate(widget->mX, widget->mY);
        StartAll(widget);
        widget->DrawAll(&flags, &copy);
    }
    mCurrentGraphics = nullptr;
}

bool WidgetManager::DrawScreen()
{
    Graphics g(mImage);
    // This points at a local object; DrawWidgetsTo sets the member back to null before the
    // function returns.
    mCurrentGraphics = &g;
    g.SetFastStretch(false);
    g.SetLinearBlend(true);
    DrawWidgetsTo(&g);
    return true;
}

void WidgetManager::SetScreenMapping(const Rect& dest, const Rect& src)
{
    // The offset counts on both sides: a game area 800 wide at x = 100 makes the manager 1000
    // wide.
    mWidth = dest.width + 2 * dest.x;
    mHeight = dest.height + 2 * dest.y;
    mMouseDestRect = dest;
    mMouseSourceRect = src;
}

void WidgetManager::RemapMouse(int& x, int& y) const
{
    const Rect& d = mMouseDestRect;
    const Rect& s = mMouseSourceRect;
    // Before a mapping is set there is nothing to scale by.
    if (s.width <= 0 || s.height <= 0 || d.width <= 0 || d.height <= 0)
        return;
    // With a source 1600 wide at 0 and a destination 800 wide at 100, x = 400 becomes 400 * 800 /
    // 1600 + 100 = 300, while 1600 becomes 900 and is clamped to 899. The product is taken in 64
    // bits so that large coordinates cannot overflow.
    const long long mx = static_cast<long long>(x - s.x) * d.width / s.width + d.x;
    const long long my = static_cast<long long>(y - s.y) * d.height / s.height + d.y;
    // Clamped into the game area itself, so that its right and bottom edges stay reachable with an offset.
    x = static_cast<int>(std::clamp<long long>(mx, d.x, static_cast<long long>(d.x) + d.width - 1));
    y = static_cast<int>(std::clamp<long long>(my, d.y, static_cast<long long>(d.y) + d.height - 1));
}

} // namespace Kite
