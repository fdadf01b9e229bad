// The push button's input, fading and looks, and the scroll bar's arrow button.
#include "appframework/widgets/button_widget.h"

#include <algorithm>

#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/widgets/widget_manager.h"
#include "appframework/widgets/widget_services.h"

namespace Kite {

// The default passes the press on to OnPress and drops the click count, so a listener that
// overrides this one gets no OnPress unless it calls it itself.
void ButtonListener::OnPressClicks(int id, int) { OnPress(id); }
void ButtonListener::OnPress(int) {}
void ButtonListener::OnRelease(int) {}
void ButtonListener::OnHoldTick(int) {}
void ButtonListener::OnMouseEnter(int) {}
void ButtonListener::OnMouseLeave(int) {}
void ButtonListener::OnMouseMove(int, int, int) {}

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mButtonListener(listener)
{
    mHasAlpha = true;
    // Indices as the drawing code uses them: 0 label, 1 label under the pointer or pressed, 2 dark
    // edge, 3 light edge, 4 inner shadow, 5 face.
    static const int colors[][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    SetColorsRGB(colors, 6);
}

ButtonWidget::~ButtonWidget() = default;

void ButtonWidget::DrawButtonImage(Graphics* g, const std::shared_ptr<Image>& image, const Rect& rect, int x, int y)
{
    if (!image)
        return;
    // A rect of zero width selects the whole image; otherwise the rect picks the part of the image
    // to draw.
    if (rect.width == 0)
        g->DrawImage(image, x, y);
    else
        g->DrawImage(image, x, y, rect);
}

void ButtonWidget::SetFont(const std::shared_ptr<Font>& font) { mFont = font; }

// Dragging the pointer off a held button makes it look raised again, though mIsDown stays set.
bool ButtonWidget::IsButtonDown() { return mIsDown && mIsOver && !mDisabled; }

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    if (HasImageState(mDisabledImage, mDisabledRect))
        MarkDirty();
}

void ButtonWidget::MarkDirtyIfLookChanges()
{
    // Skips the repaint when hovering can't show: the button isn't held, has no over picture, and
    // label colours 0 and 1 are equal.
    if (mIsDown || HasImageState(mOverImage, mOverRect) || GetColor(0) != GetColor(1))
        MarkDirty();
}

void ButtonWidget::MouseEnter()
{
    // Without a fade-in speed Update never raises mOverAlpha, so a value left by an unfinished
    // fade-out would keep the over image translucent. At 0, DrawImageLook takes its plain branch
    // and draws it at full strength.
    if (mOverAlphaFadeInSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    MarkDirtyIfLookChanges();
    if (mButtonListener)
        mButtonListener->OnMouseEnter(mId);
}

void ButtonWidget::MouseLeave()
{
    // With no fade-out speed the over image goes at once. A fade-in cut short at 0.4 instead fades
    // out from 0.4.
    if (mOverAlphaSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    else if (mOverAlphaSpeed > 0 && mOverAlpha == 0)
        mOverAlpha = 1; // the fade out starts from full strength
    MarkDirtyIfLookChanges();
    if (mButtonListener)
        mButtonListener->OnMouseLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y)
{
    if (mButtonListener)
        mButtonListener->OnMouseMove(mId, x, y);
}

void ButtonWidget::MouseDown(int, int, int, int clicks)
{
    if (mButtonListener)
        mButtonListener->OnPressClicks(mId, clicks);
    MarkDirty();
}

void ButtonWidget::MouseUp(int, int, int, int)
{
    // The manager has already cleared the down flag; only a release over the button activates it.
    if (mIsOver && mWidgetManager && mWidgetManager->mHasFocus && mButtonListener)
        mButtonListener->OnRelease(mId);
    MarkDirty();
}

void ButtonWidget::Update()
{
    Widget::Update();
    if (mIsDown && mIsOver && mButtonListener)
        mButtonListener->OnHoldTick(mId);
    // The fade moves one step per update, not by elapsed time: from 1 with a speed of 0.25 it
    // takes four updates to reach 0. While the button is held with the pointer outside, neither
    // branch runs and the strength stays where it is.
    if (!mIsDown && !mIsOver && mOverAlpha > 0) {
        mOverAlpha = mOverAlphaSpeed > 0 ? std::max(0.0, mOverAlpha - mOverAlphaSpeed) : 0.0;
        MarkDirty();
    } else if (mIsOver && mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1) {
        mOverAlpha = std::min(1.0, mOverAlpha + mOverAlphaFadeInSpeed);
        MarkDirty();
    }
}

// Gives the label's left edge and baseline. Justify 0 centres, 1 aligns right, and other values
// leave x at 0. With a height of 30 and an ascent of 12, y is (30 + 12 - 2 - 1) / 2 = 19. Without
// a font both stay 0.
void ButtonWidget::LabelPosition(int* x, int* y)
{
    *x = 0;
    *y = 0;
    if (!mFont)
        return;
    const int width = mFont->StringWidth(mLabel);
    if (mLabelJustify == 0)
        *x = (mWidth - width) / 2;
    else if (mLabelJustify == 1)
        *x = mWidth - width;
    const int ascent = mFont->GetAscent();
    *y = (mHeight + ascent - ascent / 6 - 1) / 2;
}

void ButtonWidget::DrawLabel(Graphics* g, int color_index, int x, int y)
{
    if (!mFont || mLabel.empty())
        return;
    g->SetColor(GetColor(color_index));
    WriteString(g, mLabel, x, y);
}

void ButtonWidget::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    // The default font is made on the first draw that has a label to show, and must exist before
    // LabelPosition measures the text.
    if (!mFont && !mLabel.empty())
        mFont = make_widget_font(10);
    // The inequality acts as an exclusive or: an inverted button looks pressed at rest and raised
    // while held.
    const bool down = IsButtonDown() != mInverted;
    int x = 0;
    int y = 0;
    LabelPosition(&x, &y);
    g->SetFont(mFont);
    // An over or disabled image alone doesn't select the image look; it takes a normal or down
    // image.
    if (!mButtonImage && !mDownImage)
        DrawDefaultLook(g, down, x, y);
    else
        DrawImageLook(g, down, x, y);
}

// Colours 2 and 3 swap sides between the two states, which makes the frame look sunken or raised.
// With mFrameNoDraw only the label is drawn, still moving one pixel down and right when pressed.
void ButtonWidget::DrawDefaultLook(Graphics* g, bool down, int x, int y)
{
    const int w = mWidth;
    const int h = mHeight;
    if (!mFrameNoDraw) {
        g->SetColor(GetColor(5));
        g->FillRect(0, 0, w, h);
    }
    if (down) {
        if (!mFrameNoDraw) {
            g->SetColor(GetColor(2));
            g->FillRect(0, 0, w - 1, 1);
            g->FillRect(0, 0, 1, h - 1);
            g->SetColor(GetColor(3));
            g->FillRect(0, h - 1, w, 1);
            g->FillRect(w - 1, 0, 1, h);
            g->SetColor(GetColor(4));
            g->FillRect(1, 1, w - 3, 1);
            g->FillRect(1, 1, 1, h - 3);
        }
        DrawLabel(g, mIsOver ? 1 : 0, x + 1, y + 1);
    } else {
        if (!mFrameNoDraw) {
            g->SetColor(GetColor(3));
            g->FillRect(0, 0, w - 1, 1);
            g->FillRect(0, 0, 1, h - 1);
            g->SetColor(GetColor(2));
            g->FillRect(0, h - 1, w, 1);
            g->FillRect(w - 1, 0, 1, h);
            g->SetColor(GetColor(4));
            g->FillRect(1, h - 2, w - 2, 1);
            g->FillRect(w - 2, 1, 1, h - 2);
        }
        DrawLabel(g, mIsOver ? 1 : 0, x, y);
    }
}

void ButtonWidget::DrawImageLook(Graphics* g, bool down, int x, int y)
{
    if (!down) {
        // The order sets the priority: disabled picture, fading over picture, full over picture,
        // then the normal one.
        if (mDisabled && HasImageState(mDisabledImage, mDisabledRect)) {
            DrawButtonImage(g, StateImage(mDisabledImage), mDisabledRect, 0, 0);
        } else if (mOverAlpha > 0 && HasImageState(mOverImage, mOverRect)) {
            // The normal image lies beneath a partly faded over image so the two blend; at full
            // strength it is left out.
            if (mButtonImage && mOverAlpha < 1)
                DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
            // The fade is done by colorizing with white at the current alpha, 0.5 giving 127. The
            // caller's colorize setting is put back afterwards, or later images would be tinted
            // too.
            const bool colorize = g->GetColorizeImages();
            g->SetColorizeImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
            DrawButtonImage(g, StateImage(mOverImage), mOverRect, 0, 0);
            g->SetColorizeImages(colorize);
        } else if ((mIsOver || mIsDown) && HasImageState(mOverImage, mOverRect)) {
            DrawButtonImage(g, StateImage(mOverImage), mOverRect, 0, 0);
        } else if (mButtonImage) {
            DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
        }
        DrawLabel(g, mIsOver ? 1 : 0, x, y);
        return;
    }
    // Without a down image, the over or normal image stands in, shifted by one pixel to suggest
    // the press.
    if (mDownImage)
        DrawButtonImage(g, mDownImage, mDownRect, 0, 0);
    else if (mOverImage)
        DrawButtonImage(g, mOverImage, mOverRect, 1, 1);
    else if (mButtonImage)
        DrawButtonImage(g, mButtonImage, mNormalRect, 1, 1);
    DrawLabel(g, 1, x + 1, y + 1);
}

ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener, int type)
    : ButtonWidget(id, listener), mType(type)
{
}

// Replaces the whole button drawing with fixed colours, so the colour table, images and label of
// ButtonWidget have no effect here.
void ScrollbuttonWidget::Draw(Graphics* g)
{
    const int w = mWidth;
    const int h = mHeight;
    g->SetColor(Color(212, 212, 212));
    g->FillRect(0, 0, w, h);
    int offset = 0;
    if (mIsDown && mIsOver && !mDisabled) {
        g->SetColor(Color(132, 132, 132));
        g->DrawRect(0, 0, w - 1, h - 1);
        // Moves the arrow one pixel down and right with the pressed frame.
        offset = 1;
    } else {
        g->SetColor(Color(255, 255, 255));
        g->FillRect(1, 1, w - 2, 1);
        g->FillRect(1, 1, 1, h - 2);
        g->SetColor(Color(0, 0, 0));
        g->FillRect(0, h - 1, w, 1);
        g->FillRect(w - 1, 0, 1, h);
        g->SetColor(Color(132, 132, 132));
        g->FillRect(1, h - 2, w - 2, 1);
        g->FillRect(w - 2, 1, 1, h - 2);
    }
    g->SetColor(mDisabled ? Color(132, 132, 132) : Color(0, 0, 0));
    // Types 3 and 4 force a horizontal arrow even when mHorizontal is unset. Id 0 points up or
    // left whatever the type.
    if (!mHorizontal && mType != 3 && mType != 4) {
        const bool up = mId == 0 || mType == 1;
        for (int i = 0; i < 4; ++i) {
            // Builds the triangle from four rows 1, 3, 5 and 7 pixels wide. In a 16 by 16 button
            // at rest they fill y 6 to 9, with the tip at x 7 and the widest row starting at x 4.
            // Pointing down reverses the row order, putting the tip at y 9.
            const int y = (h - 4) / 2 + offset + (up ? i : 3 - i);
            g->FillRect(w / 2 - i - 1 + offset, y, 1 + 2 * i, 1);
        }
    } else {
        const bool left = mId == 0 || mType == 3;
        for (int i = 0; i < 4; ++i) {
            // The same triangle turned on its side, built from columns; the tip is the leftmost
            // column for left and the rightmost for right.
            const int x = (w - 4) / 2 + offset + (left ? i : 3 - i);
            g->FillRect(x, h / 2 - i - 1 + offset, 1, 1 + 2 * i);
        }
    }
}

} // namespace Kite
