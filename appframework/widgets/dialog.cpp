// The dialog's buttons, layout, dragging, waiting and drawing.
#include "appframework/widgets/dialog.h"

#include <algorithm>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/widgets/widget_manager.h"
#include "appframework/widgets/widget_services.h"

namespace Kite {

// Keeps a message box that shows wrapped text, can be dragged and turns a button release into a
// result. The constructor picks the buttons from the mode. The manager callbacks then add, remove
// and order those buttons alongside the box, and Resize lays them out in the manager's
// coordinates, not the dialog's. A release reaches OnRelease, which stores the result that
// WaitForResult polls between application steps. GetPreferredHeight and Draw walk through the same
// texts with the same gaps, so a change of spacing in one has to be made in the other.
void DialogListener::DialogButtonPress(int, int) {}
void DialogListener::DialogButtonDepress(int, int) {}

// The application is the listener from the start. Without a button image the buttons are 24 high,
// otherwise as high as the image. A mode other than 1, 2 or 3 makes no button, and both pointers
// stay null.
Dialog::Dialog(const std::shared_ptr<Image>& component_image, const std::shared_ptr<Image>& button_image, int id,
               bool modal, const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
               int button_mode)
    : mDialogListener(GetKiteApp()), mComponentImage(component_image), mDialogHeader(header), mDialogFooter(footer),
      mDialogLines(lines), mButtonMode(button_mode), mButtonHeight(button_image ? button_image->GetHeight() : 24),
      mId(id), mIsModal(modal)
{
    // The plain look leaves a margin undrawn and has a half-transparent shadow, so what lies
    // behind the dialog shows through.
    mHasTransparencies = true;
    mHasAlpha = true;
    const wchar_t* first = nullptr;
    const wchar_t* second = nullptr;
    if (button_mode == 1) {
        first = L"YES";
        second = L"NO";
    } else if (button_mode == 2) {
        first = L"OK";
        second = L"CANCEL";
    }
    if (first != nullptr || button_mode == 3) {
        mYesButton = new DialogButton(button_image, ButtonYes, this);
        // In mode 3 the pointer first is null, so the string may only be built from it in the
        // other modes.
        mYesButton->mLabel = button_mode == 3 ? footer : std::wstring(first);
    }
    if (second != nullptr) {
        mNoButton = new DialogButton(button_image, ButtonNo, this);
        mNoButton->mLabel = second;
    }
    // Buttons without an image of their own have the light plain look: their labels are black. The table is this
    // dialog's own, so dialogs made afterwards keep the white labels.
    const int label = button_image ? 255 : 0;
    const int colors[][3] = {{255, 255, 255},       {255, 255, 0}, {255, 255, 255}, {label, label, label},
                             {label, label, label}, {80, 80, 80},  {255, 255, 255}};
    SetColorsRGB(colors, 7);
}

Dialog::~Dialog()
{
    // The dialog owns its buttons. Deleting a null pointer does nothing, which covers the modes
    // with one button or none.
    delete mYesButton;
    delete mNoButton;
}

void Dialog::SetButtonFont(const std::shared_ptr<Font>& font)
{
    for (DialogButton* button : {mYesButton, mNoButton}) {
        if (button)
            button->SetFont(font);
    }
}

void Dialog::SetHeaderFont(const std::shared_ptr<Font>& font) { mHeaderFont = font; }

void Dialog::SetLinesFont(const std::shared_ptr<Font>& font) { mLinesFont = font; }

// Fonts are made on first need, and one set earlier is kept. Measuring and drawing both start here
// because either may come first.
void Dialog::EnsureFonts()
{
    if (!mHeaderFont)
        mHeaderFont = make_widget_font(14);
    if (!mLinesFont)
        mLinesFont = make_widget_font(12);
}

// Adds up the insets, the texts present and the button row, with a gap of 8 only where something
// stands above. With the default insets, no text and buttons 24 high it gives 48 + 24 + 8 = 80;
// any text adds its own height and the gap of 8.
int Dialog::GetPreferredHeight(int width)
{
    EnsureFonts();
    const Insets& c = mContentInsets;
    const Insets& b = mBackgroundInsets;
    int height = c.mTop + c.mBottom + b.mTop + b.mBottom;
    bool any = false;
    if (!mDialogHeader.empty()) {
        height += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
        any = true;
    }
    if (!mDialogLines.empty()) {
        if (!mDialogHeader.empty())
            height += mSpaceAfterHeader;
        Graphics measure;
        measure.SetFont(mLinesFont);
        // The width and line spacing must equal those Draw passes, or the text would wrap
        // differently from its measurement. At width 300 with the default insets the lines get 300
        // - 48 - 4 = 248 pixels.
        height += GetWordWrappedHeight(&measure, width - c.mLeft - c.mRight - b.mLeft - b.mRight - 4, mDialogLines,
                                       mLinesFont->GetLineSpacing() + mLineSpacingOffset);
        any = true;
    }
    // In mode 3 the footer text is the button's label, so it takes no line of its own.
    if (!mDialogFooter.empty() && mButtonMode != 3) {
        if (any)
            height += 8;
        height += mHeaderFont->GetLineSpacing();
        any = true;
    }
    if (mYesButton || mNoButton) {
        if (any)
            height += 8;
        height += mButtonHeight + 8;
    }
    return height;
}

// Blocks its caller while the application keeps running, since each round performs one update
// step. The manager and the result are read again every round because a step can change both. If
// the loop ends without a button release, the return value is NoResult.
int Dialog::WaitForResult(bool remove)
{
    KiteAppBase* app = GetKiteApp();
    while (app != nullptr && mWidgetManager != nullptr && mResult == NoResult) {
        if (!app->UpdateAppStep(nullptr))
            break;
    }
    if (remove && app != nullptr)
        app->CloseDialog(mId);
    return mResult;
}

void Dialog::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    if (mYesButton)
        manager->AddWidget(mYesButton);
    if (mNoButton)
        manager->AddWidget(mNoButton);
}

// Mirrors AddedToManager: the manager holds the buttons as separate entries, so they have to be
// taken out along with the dialog.
void Dialog::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (mYesButton)
        manager->RemoveWidget(mYesButton);
    if (mNoButton)
        manager->RemoveWidget(mNoButton);
}

// A change of the dialog's place in the order does not carry the buttons along, so each is put in
// front of it again. Outside a manager there is no order to keep.
void Dialog::OnOrderChanged()
{
    if (!mWidgetManager)
        return;
    if (mYesButton)
        mWidgetManager->PutInFront(mYesButton, this);
    if (mNoButton)
        mWidgetManager->PutInFront(mNoButton, this);
}

void Dialog::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
    // Colours 3 and 4 are handed on as the buttons' colours 0 and 1, so setting colour 4 here
    // changes the hovered label of both buttons.
    if (index != 3 && index != 4)
        return;
    for (DialogButton* button : {mYesButton, mNoButton}) {
        if (button)
            button->SetColor(index - 3, color);
    }
}

void Dialog::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    const Insets& c = mContentInsets;
    const Insets& b = mBackgroundInsets;
    const int button_y = mY + mHeight - c.mBottom - b.mBottom - mButtonHeight;
    if (mYesButton && mNoButton) {
        // The two buttons share what the insets, side padding and spacing leave. At width 300 with
        // the defaults each gets (300 - 48 - 8) / 2 = 122: the first starts at 24, the second at
        // 24 + 8 + 122 = 154 and ends at 276, just at the right inset. An odd remainder leaves one
        // pixel free on the right.
        const int w =
            (mWidth - 2 * mButtonSidePadding - c.mLeft - c.mRight - b.mLeft - b.mRight - mButtonHorzSpacing) / 2;
        const int first_x = mX + b.mLeft + c.mLeft + mButtonSidePadding;
        mYesButton->Resize(first_x, button_y, w, mButtonHeight);
        mNoButton->Resize(first_x + mButtonHorzSpacing + w, button_y, w, mButtonHeight);
    } else if (mYesButton) {
        mYesButton->Resize(mX + b.mLeft + c.mLeft, button_y, mWidth - c.mLeft - c.mRight - b.mLeft - b.mRight,
                           mButtonHeight);
    }
}

void Dialog::MouseDown(int x, int y, int, int clicks)
{
    // A double click does not start a drag; its release then finds mDragging false and leaves the
    // cursor alone.
    if (clicks != 1)
        return;
    select_widget_cursor(this, 2);
    mDragging = true;
    mDragMouseX = x;
    mDragMouseY = y;
}

void Dialog::MouseUp(int, int, int, int)
{
    if (!mDragging)
        return;
    select_widget_cursor(this, 0);
    mDragging = false;
}

namespace {

// Into [lo, hi], lo winning when the range is empty.
int clamp_low_first(int value, int lo, int hi) { return std::max(lo, std::min(value, hi)); }

} // namespace

// The pointer arrives in dialog coordinates, so its distance from the grabbed point is how far the
// dialog has to move. If the dialog is wider than the area allows, the lower bound wins and its
// left edge stays at -8.
void Dialog::MouseDrag(int x, int y)
{
    if (!mDragging)
        return;
    const int area_w = mWidgetManager ? mWidgetManager->mWidth : 0;
    const int area_h = mWidgetManager ? mWidgetManager->mHeight : 0;
    // The dialog may reach 8 pixels beyond the manager's edges.
    const int new_x = clamp_low_first(mX + (x - mDragMouseX), -8, area_w - mWidth + 8);
    const int new_y = clamp_low_first(mY + (y - mDragMouseY), -8, area_h - mHeight + 8);
    // Has to be worked out before Move changes mX. Unhindered, the grabbed point stays the same:
    // grabbed at 50 with mX 100, a pointer at 70 gives new_x 120 and 70 + 100 - 120 = 50. At an
    // edge it shifts, but stays at least 8 pixels inside the dialog.
    mDragMouseX = clamp_low_first(x + mX - new_x, 8, mWidth - 9);
    mDragMouseY = clamp_low_first(y + mY - new_y, 8, mHeight - 9);
    Move(new_x, new_y);
}

void Dialog::OnPress(int id)
{
    if ((id == ButtonYes || id == ButtonNo) && mDialogListener)
        mDialogListener->DialogButtonPress(mId, id);
}

void Dialog::OnRelease(int id)
{
    if (id != ButtonYes && id != ButtonNo)
        return;
    // Stored before the listener is told, so the listener already finds the result in the dialog.
    mResult = id;
    if (mDialogListener)
        mDialogListener->DialogButtonDepress(mId, id);
}

void Dialog::Draw(Graphics* g)
{
    EnsureFonts();
    const Insets& c = mContentInsets;
    const Insets& b = mBackgroundInsets;
    const int w = mWidth;
    const int h = mHeight;
    if (mComponentImage) {
        g->DrawImageBox(Rect(b.mLeft, b.mTop, w - b.mLeft - b.mRight, h - b.mTop - b.mBottom), mComponentImage.get());
    } else {
        g->SetColor(GetColorOrDefault(6, Color(255, 255, 255)));
        g->DrawRect(12, 12, w - 25, h - 25);
        g->SetColor(GetColorOrDefault(5, Color(80, 80, 80)));
        g->FillRect(13, 13, w - 26, h - 26);
        g->SetColor(Color(0, 0, 0, 128));
        // The shadow strips meet at h - 12 without overlapping; an overlap would darken the corner
        // twice.
        g->FillRect(w - 12, 24, 12, h - 36);
        g->FillRect(24, h - 12, w - 24, 12);
    }

    int y = c.mTop + b.mTop;
    if (!mDialogHeader.empty()) {
        // Text is placed by its baseline. With height 20, ascent 16 and padding 3 the baseline
        // lies 13 down, and the rest adds 4 and the gap of 10: 27 in all, as GetPreferredHeight
        // counts it.
        y += mHeaderFont->GetAscent() - mHeaderFont->GetAscentPadding();
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(0));
        WriteCenteredLine(g, y, mDialogHeader);
        y += mHeaderFont->GetHeight() - mHeaderFont->GetAscent() + mSpaceAfterHeader;
    }

    g->SetFont(mLinesFont);
    g->SetColor(GetColor(1));
    // The returned height moves y past the wrapped lines, so the footer follows however many there
    // are.
    y += WriteWordWrapped(g, Rect(b.mLeft + c.mLeft + 2, y, w - c.mLeft - c.mRight - b.mLeft - b.mRight - 4, 0),
                          mDialogLines, mLinesFont->GetLineSpacing() + mLineSpacingOffset, mTextAlign);

    if (!mDialogFooter.empty() && mButtonMode != 3) {
        y += 8 + mHeaderFont->GetLineSpacing();
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(2));
        WriteCenteredLine(g, y, mDialogFooter);
    }
}

} // namespace Kite
