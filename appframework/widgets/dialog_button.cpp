// The dialog button's boxed look.
#include "appframework/widgets/dialog_button.h"

#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/widgets/widget_services.h"
#include "platform/win32.h"

namespace Kite {

// Draws a dialog's button, either in the inherited plain look or from one image stretched over its
// area. Draw first makes sure of a font, then chooses the box for the current state and finally
// centres the label on it. While the button is down the drawing origin is shifted, and Draw shifts
// it back before returning.
DialogButton::DialogButton(const std::shared_ptr<Image>& component_image, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(component_image)
{
    mDoFinger = true;
    static const int colors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                    {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    SetColorsRGB(colors, 6);
}

void DialogButton::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    // Comes before the plain look is chosen, so that ButtonWidget::Draw finds this font too.
    if (!mFont && !mLabel.empty())
        mFont = make_widget_font(12, DEFAULT_CHARSET);
    if (!mComponentImage) {
        ButtonWidget::Draw(g);
        return;
    }
    const bool down = IsButtonDown();
    Image* image = mComponentImage.get();
    const Rect box(0, 0, mWidth, mHeight);
    if (mNormalRect.width != 0) {
        // A disabled button without a usable disabled rectangle falls through to the other states.
        if (mDisabled && mDisabledRect.width > 0 && mDisabledRect.height > 0) {
            g->DrawImageBox(mDisabledRect, box, image);
        } else if (down) {
            g->DrawImageBox(mDownRect, box, image);
        } else if (mOverAlpha > 0) {
            // During the fade the normal box lies beneath and the over box is blended on top; an
            // alpha of 0.5 gives 127 of 255.
            if (mOverAlpha < 1)
                g->DrawImageBox(mNormalRect, box, image);
            const bool colorize = g->GetColorizeImages();
            g->SetColorizeImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
            g->DrawImageBox(mOverRect, box, image);
            g->SetColorizeImages(colorize);
        } else if (mIsOver) {
            g->DrawImageBox(mOverRect, box, image);
        } else {
            g->DrawImageBox(mNormalRect, box, image);
        }
        // Here the box is already drawn, so only the label moves; in the other branch the shift
        // comes first and moves both.
        if (down)
            g->Translate(mTranslateX, mTranslateY);
    } else {
        if (down)
            g->Translate(mTranslateX, mTranslateY);
        g->DrawImageBox(box, image);
    }
    if (mFont && !mLabel.empty()) {
        g->SetFont(mFont);
        g->SetColor(GetColor(mIsOver ? 1 : 0));
        const int ascent = mFont->GetAscent();
        const int x = mTextOffsetX + (mWidth - mFont->StringWidth(mLabel)) / 2;
        // With ascent 20, padding 2 and height 40 the baseline is (20 + 40 - 3 - 2 - 1) / 2 = 27.
        const int y = mTextOffsetY + (ascent + mHeight - ascent / 6 - mFont->GetAscentPadding() - 1) / 2;
        WriteString(g, mLabel, x, y);
    }
    if (down)
        g->Translate(-mTranslateX, -mTranslateY);
}

} // namespace Kite
