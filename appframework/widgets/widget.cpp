// The element's own state changes, input defaults and text helpers.
#include "appframework/widgets/widget.h"

#include <cstdlib>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/widgets/widget_manager.h"

namespace Kite {

// Gives widgets their default behaviour, which subclasses override piece by piece. The visibility,
// enabled and geometry setters return early when nothing changes; otherwise they store the state,
// mark areas for repainting through the container and have the manager, if there is one, look at
// the hover again where needed. Presses and releases arrive as one signed click code and are split
// here into button and count. The text writers lend mWriteColoredString to the graphics for one
// call.
bool Widget::mWriteColoredString = true;

namespace {

// GetColor returns a reference, so its fallback has to outlive the call.
const Color kBlack;

// Lends the widgets' colour-code setting to a graphics for one call.
class LentColoredString {
public:
    // Saves the graphics' setting before replacing it; the destructor puts it back, so the
    // graphics must outlive this object.
    explicit LentColoredString(Graphics* g) : g_(g), saved_(g->GetWriteColoredString())
    {
        g_->SetWriteColoredString(Widget::mWriteColoredString);
    }
    ~LentColoredString() { g_->SetWriteColoredString(saved_); }
    LentColoredString(const LentColoredString&) = delete;
    LentColoredString& operator=(const LentColoredString&) = delete;

private:
    Graphics* g_;
    bool saved_;
};

} // namespace

Widget::Widget() = default;

// The subclass part is already gone here, so virtual hooks reached while detaching run the
// versions of Widget or its base.
Widget::~Widget()
{
    // A widget destroyed while attached would leave a dangling pointer in its parent's list.
    if (mParent)
        mParent->RemoveWidget(this);
}

void Widget::Update()
{
    StartAll(this);
    WidgetContainer::Update();
}

void Widget::OnOrderChanged() {}

void Widget::SetVisible(bool visible)
{
    if (visible == mVisible)
        return;
    // Stored before the marking, whose sibling walk reads it. Hiding takes the full mark because
    // whatever lay behind the widget has to be painted again.
    mVisible = visible;
    if (visible)
        MarkDirty();
    else
        MarkDirtyFull();
    if (mWidgetManager)
        mWidgetManager->RecheckHover();
}

void Widget::SetColorsRGBA(const int colors[][4], int count)
{
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
}

void Widget::SetColorsRGB(const int colors[][3], int count)
{
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2]));
}

void Widget::SetColor(int index, const Color& color)
{
    if (index < 0)
        return;
    // Growing fills the gap with default colours: index 4 on an empty table makes five entries,
    // and 0 to 3 then count as present for GetColorOrDefault.
    if (static_cast<std::size_t>(index) >= mColors.size())
        mColors.resize(static_cast<std::size_t>(index) + 1);
    mColors[static_cast<std::size_t>(index)] = color;
    MarkDirty();
}

Color Widget::GetColorOrDefault(int index, const Color& default_color)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mColors.size())
        return default_color;
    return mColors[static_cast<std::size_t>(index)];
}

// The reference points into mColors, so a later SetColor that grows the table, or a bulk set, can
// leave it dangling.
const Color& Widget::GetColor(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mColors.size())
        return kBlack;
    return mColors[static_cast<std::size_t>(index)];
}

void Widget::SetDisabled(bool disabled)
{
    if (disabled == mDisabled)
        return;
    mDisabled = disabled;
    if (disabled && mWidgetManager)
        mWidgetManager->DisableWidget(this);
    MarkDirty();
    if (!disabled && mWidgetManager) {
        // The manager's last position is in its own coordinates: compare with the absolute rectangle, so that a
        // nested widget enabled under a resting cursor is hovered again.
        const Point abs = GetAbsPos();
        const int mx = mWidgetManager->mLastMouseX;
        const int my = mWidgetManager->mLastMouseY;
        if (mx >= abs.mX && mx < abs.mX + mWidth && my >= abs.mY && my < abs.mY + mHeight)
            mWidgetManager->UpdateHover(mx, my);
    }
}

void Widget::ShowFinger(bool on)
{
    if (mWidgetManager && mWidgetManager->mApp)
        mWidgetManager->mApp->SelectCursor(on ? 1 : 0);
}

void Widget::ResizeRect(const Rect& rect) { Resize(rect.x, rect.y, rect.width, rect.height); }

void Widget::Resize(int x, int y, int width, int height)
{
    if (x == mX && y == mY && width == mWidth && height == mHeight)
        return;
    // Has to run while the old rectangle is in place, since the siblings to repaint are picked by
    // intersecting with it.
    MarkDirtyFull();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
    if (mWidgetManager)
        mWidgetManager->RecheckHover();
}

void Widget::Move(int x, int y) { Resize(x, y, mWidth, mHeight); }

bool Widget::WantsFocus() { return mWantsFocus; }

void Widget::DrawOverlayPriority(Graphics* g, int) { DrawOverlay(g); }

void Widget::DrawOverlay(Graphics*) {}

void Widget::GotFocus() { mHasFocus = true; }

void Widget::LostFocus() { mHasFocus = false; }

void Widget::KeyChar(wchar_t) {}

// Key 9 moves the focus along the tab links, to mTabPrev while key 16 is held. An unset link
// leaves the focus where it is.
void Widget::KeyDown(int key)
{
    if (key != 9 || !mWidgetManager)
        return;
    Widget* target = mWidgetManager->IsKeyDown(16) ? mTabPrev : mTabNext;
    if (target)
        mWidgetManager->SetFocus(target);
}

void Widget::KeyUp(int) {}
void Widget::MouseEnter() {}
void Widget::MouseLeave() {}
void Widget::MouseMove(int, int) {}
void Widget::MouseDown(int, int, int, int) {}

// The code carries button and count together: 3 is button 2 clicked once, a negative code is
// button 1 and the rest button 0, so -2 means button 1 clicked twice. As 3 is taken first, button
// 0 cannot report three clicks here.
void Widget::MouseDownClicks(int x, int y, int click_code)
{
    if (click_code == 3)
        MouseDown(x, y, 2, 1);
    else if (click_code < 0)
        MouseDown(x, y, 1, -click_code);
    else
        MouseDown(x, y, 0, click_code);
}

void Widget::MouseUp(int, int, int, int) {}

// MouseUpAt runs first, for widgets that need no button; MouseUp then gets the code split as in
// MouseDownClicks.
void Widget::MouseUpClicks(int x, int y, int click_code)
{
    MouseUpAt(x, y);
    if (click_code == 3)
        MouseUp(x, y, 2, 1);
    else
        MouseUp(x, y, click_code < 0 ? 1 : 0, std::abs(click_code));
}

void Widget::MouseUpAt(int, int) {}
void Widget::MouseDrag(int, int) {}
void Widget::MouseWheel(int) {}

bool Widget::IsPointVisible(int, int) { return true; }

Rect Widget::WriteCenteredLineShadow(Graphics* g, int y, const std::wstring& line, const Color& color,
                                     const Color& shadow_color, const Point& shadow_offset)
{
    const std::shared_ptr<Font>& font = g->GetFont();
    const int width = font ? font->StringWidth(line) : 0;
    const int ascent = font ? font->GetAscent() : 0;
    const int height = font ? font->GetHeight() : 0;
    const int x = (mWidth - width) / 2;
    g->SetColor(shadow_color);
    WriteString(g, line, x + shadow_offset.mX, y + shadow_offset.mY);
    g->SetColor(color);
    WriteString(g, line, x, y);
    // The union of text and shadow. With x 100, y 50, ascent 12, width 80, height 16 and offset
    // (-2, 3) it is x 98, y 38, width 82, height 19.
    return Rect(x + std::min(shadow_offset.mX, 0), y - ascent + std::min(shadow_offset.mY, 0),
                width + std::abs(shadow_offset.mX), height + std::abs(shadow_offset.mY));
}

Rect Widget::WriteCenteredLine(Graphics* g, int y, const std::wstring& line)
{
    const std::shared_ptr<Font>& font = g->GetFont();
    const int width = font ? font->StringWidth(line) : 0;
    const int x = (mWidth - width) / 2;
    WriteString(g, line, x, y);
    return Rect(x, y - (font ? font->GetAscent() : 0), width, font ? font->GetHeight() : 0);
}

int Widget::WriteString(Graphics* g, const std::wstring& text, int x, int y, int width, int justification, bool draw,
                        int offset, int length)
{
    // Lives until the result has been computed, so the setting goes back after the drawing.
    LentColoredString lent(g);
    return g->DrawColorCodedText(text, x, y, width, justification, draw, offset, length, -1);
}

int Widget::WriteWordWrapped(Graphics* g, const Rect& rect, const std::wstring& text, int line_spacing,
                             int justification)
{
    LentColoredString lent(g);
    return g->DrawWrappedText(rect, text, line_spacing, justification);
}

int Widget::GetWordWrappedHeight(Graphics* g, int width, const std::wstring& text, int line_spacing)
{
    return g->MeasureWrappedText(width, text, line_spacing);
}

int Widget::GetNumDigits(int number)
{
    int digits = 1;
    // The largest int needs a power of 10,000,000,000 to end the loop, hence long long. 250 passes
    // 10 and 100 and gives 3; zero and negative numbers give 1.
    for (long long power = 10; power <= number; power *= 10)
        ++digits;
    return digits;
}

void Widget::WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing)
{
    if (!strip)
        return;
    const int cell = strip->GetWidth() / 10;
    const std::wstring digits = std::to_wstring(number < 0 ? 0 : number);
    int offset = 0;
    for (wchar_t d : digits) {
        const int digit = d - L'0';
        // A fresh copy for each digit keeps the clips from narrowing one another. With cells of 20
        // pixels, digit 7 shifts the strip 140 to the left, so that the clip shows the cell at 140
        // to 160.
        Graphics copy(*g);
        copy.ClipRect(x + offset, y, cell, strip->GetHeight());
        copy.DrawImage(strip, x + offset - cell * digit, y);
        offset += cell + spacing;
    }
}

// Takes the parent's coordinates, as mX and mY do; the right and bottom edges lie outside.
bool Widget::Contains(int x, int y) { return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight; }

Rect Widget::GetInsetRect()
{
    return Rect(mX + mMouseInsetLeft, mY + mMouseInsetTop, mWidth - mMouseInsetLeft - mMouseInsetRight,
                mHeight - mMouseInsetTop - mMouseInsetBottom);
}

void Widget::OnStart() {}
void Widget::OnStop() {}

} // namespace Kite
