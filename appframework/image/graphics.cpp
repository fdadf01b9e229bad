/*
 * Keeps the drawing state of a context and tells the destination image which context is using it.
 * Construction sets both clips and the viewport to the whole image and begins drawing; the
 * destructor ends drawing if it is still begun and then withdraws its registration. PushState and
 * PopState save and restore the GraphicsState part, while ClipRect narrows the integer clip in
 * translated coordinates.
 */
#include "appframework/image/graphics.h"

namespace Kite {

namespace {

// The destination of a context made without an image: 0 by 0, so every clip is empty.
Image* empty_destination()
{
    static Image* image = new Image; // never destroyed: contexts may live in statics
    return image;
}

// Truncation toward zero, held inside the int range.
int truncate_to_int(float v)
{
    // NaN is the one value unequal to itself. Converting it, or a float outside the int range, is
    // undefined in C++, so these cases are settled before the cast.
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

} // namespace

Graphics::Graphics(Image* dest)
{
    mDestImage = dest ? dest : empty_destination();
    mIsScreenImage = mDestImage->IsScreenImage();
    const int w = mDestImage->GetWidth();
    const int h = mDestImage->GetHeight();
    mClipRect = Rect(0, 0, w, h);
    mFloatClipRect = FRect(0, 0, static_cast<float>(w), static_cast<float>(h));
    mViewport = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    mDestImage->SetCurrentGraphics(this);
    BeginDraw();
}

// The new context replaces the source as the destination's current one, though its own drawing
// isn't begun.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) { mDestImage->SetCurrentGraphics(this); }

Graphics::~Graphics()
{
    if (mDrawingBegun) {
        mDrawingBegun = false;
        mDestImage->SetCurrentGraphics(this);
        mDestImage->end_draw();
    }
    // The destination must not keep pointing at a context that is gone.
    if (mDestImage->GetCurrentGraphics() == this)
        mDestImage->SetCurrentGraphics(nullptr);
    mStateStack.clear();
    mFont.reset();
}

Graphics* Graphics::Create() { return new Graphics(*this); }

void Graphics::BeginDraw()
{
    if (mDrawingBegun)
        return;
    mDrawingBegun = true;
    mDestImage->SetCurrentGraphics(this);
    mDestImage->begin_draw();
}

void Graphics::EndDraw()
{
    if (!mDrawingBegun)
        return;
    mDrawingBegun = false;
    mDestImage->SetCurrentGraphics(this);
    mDestImage->end_draw();
}

// Only the GraphicsState base is stored, so the stack itself and mDrawingBegun are untouched by a
// later PopState.
void Graphics::PushState() { mStateStack.push_back(*this); }

void Graphics::PopState()
{
    if (mStateStack.empty())
        return;
    static_cast<GraphicsState&>(*this) = mStateStack.back();
    mStateStack.pop_back();
}

void Graphics::Translate(int dx, int dy)
{
    mTransX += static_cast<float>(dx);
    mTransY += static_cast<float>(dy);
}

void Graphics::Translate(float dx, float dy)
{
    mTransX += dx;
    mTransY += dy;
}

void Graphics::ClipRect(int x, int y, int w, int h)
{
    const int cx = truncate_to_int(mTransX + static_cast<float>(x));
    const int cy = truncate_to_int(mTransY + static_cast<float>(y));
    // Intersection can only shrink the clip; PopState or ClearClipRect widens it again. With a
    // translation of 10.5, x = 3 becomes 13.
    mClipRect = mClipRect.Intersection(Rect(cx, cy, w, h));
}

void Graphics::ClearClipRect() { mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight()); }

void Graphics::SetFloatClipRect(float x, float y, float w, float h) { mFloatClipRect = FRect(x, y, w, h); }

} // namespace Kite
