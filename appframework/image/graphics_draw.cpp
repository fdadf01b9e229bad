// The drawing calls of Graphics: each applies the state (translation, scale, clip, colour, draw mode) and ends in
// operations of the destination image. Nothing here touches pixels.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "appframework/image/graphics.h"
#include "appframework/blits/blit_support.h"
#include "appframework/image/graphics_testing.h"
#include "appframework/image/memory_image.h"

namespace Kite {

using blit::trunc_int;

namespace {

// Moves the source rectangle by the origin of every view up the chain and returns the image that holds the pixels.
Image* resolve(Image* image, Rect& src)
{
    // A view's origin is relative to its parent, so the offsets add up: a source at (2, 3) in a
    // view whose parent rectangle starts at (10, 5) becomes (12, 8). The caller's rectangle is
    // changed in place. A null image comes back as null, and the depth limit ends the walk even if
    // the chain loops.
    for (int depth = 0; image && image->GetParent() && depth < 256; ++depth) {
        src.x += image->GetParentRect().x;
        src.y += image->GetParentRect().y;
        image = image->GetParent().get();
    }
    return image;
}

// A source rectangle that starts before the image or ends past it cannot be drawn: it would read outside the
// pixels.
bool source_fits(const Image* image, const Rect& s)
{
    // The sums are widened to 64 bits so that a huge x plus width cannot wrap to a negative number
    // and pass. The rectangle must be in the coordinates of the image given here: its own before
    // resolve, the holder's after it.
    return s.x >= 0 && s.y >= 0 && static_cast<long long>(s.x) + s.width <= image->GetWidth() &&
           static_cast<long long>(s.y) + s.height <= image->GetHeight();
}

Rect whole(const Image* image) { return Rect(0, 0, image->GetWidth(), image->GetHeight()); }

// Shared by every Graphics object. While it is null the rotated, matrix and triangle calls skip
// their corner arithmetic as well.
std::vector<Rect>* resampled_draws = nullptr;

// Adds the box around the points, clipped, to the list of resampled draws (when one is collected).
struct DrawPoint {
    float x = 0;
    float y = 0;
};

// The points must already include the translation, because the clip rectangle they are cut to is
// in destination pixels.
void report_resampled(const DrawPoint* points, std::size_t n, const Rect& clip)
{
    if (resampled_draws == nullptr || n == 0)
        return;
    // The first point seeds all four limits, which is why an empty set has to return above.
    float min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
    for (std::size_t i = 1; i < n; ++i) {
        min_x = std::min(min_x, points[i].x);
        max_x = std::max(max_x, points[i].x);
        min_y = std::min(min_y, points[i].y);
        max_y = std::max(max_y, points[i].y);
    }
    // A corner a rounding error past a pixel edge (a sine of a quarter turn) does not take in the next pixel.
    constexpr float snap = 0.001f;
    // The minimum is pushed up and the maximum down before rounding outwards. A left edge of
    // 9.9996 gives 10 instead of 9, and a right edge of 20.0004 gives 20 instead of 21.
    const int left = trunc_int(std::floor(min_x + snap));
    const int top = trunc_int(std::floor(min_y + snap));
    const Rect box =
        Rect(left, top, trunc_int(std::ceil(max_x - snap)) - left, trunc_int(std::ceil(max_y - snap)) - top)
            .Intersection(clip);
    if (box.width > 0 && box.height > 0)
        resampled_draws->push_back(box);
}

// Two opposite corners are enough for an upright rectangle, since only the minimum and maximum of
// the points are used.
void report_resampled(const Rect& r, const Rect& clip)
{
    const DrawPoint points[2] = {{static_cast<float>(r.x), static_cast<float>(r.y)},
                                 {static_cast<float>(r.x) + static_cast<float>(r.width),
                                  static_cast<float>(r.y) + static_cast<float>(r.height)}};
    report_resampled(points, 2, clip);
}

// A triangle whose screen edges are not its texels' edges (scaled, rotated or sheared) is resampled.
bool triangle_resampled(const TriangleVertex* t, float tw, float th)
{
    // Only differences between corners are compared, so the position of the triangle does not
    // matter. With a texture 64 wide, an edge from u 0 to 0.5 spans 32 texels: 32 pixels on screen
    // match, 33 count as resampled.
    for (int i = 0; i < 3; ++i) {
        const TriangleVertex& a = t[i];
        const TriangleVertex& b = t[(i + 1) % 3];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float du = (b.u - a.u) * tw;
        const float dv = (b.v - a.v) * th;
        if (std::abs(dx - du) > 0.01f || std::abs(dy - dv) > 0.01f)
            return true;
    }
    return false;
}

} // namespace

namespace testing {

// Only the pointer is kept, so the list must outlive the drawing until another list or nullptr is
// set.
void set_resampled_draw_list(std::vector<Rect>* list) { resampled_draws = list; }

} // namespace testing

namespace {

} // namespace

// ---- shapes and lines --------------------------------------------------------------------------------------------

void Graphics::FillRect(int x, int y, int w, int h)
{
    if (mColor.alpha == 0)
        return;
    // The sum is truncated, not the translation alone: x of -1 with a translation of 0.5 gives
    // -0.5 and lands on column 0. The size is not affected by the fraction.
    const Rect r(trunc_int(mTransX + static_cast<float>(x)), trunc_int(mTransY + static_cast<float>(y)), w, h);
    mDestImage->SetCurrentGraphics(this);
    mDestImage->FillRect(r.Intersection(mClipRect), mColor, mDrawMode);
}

void Graphics::DrawRect(int x, int y, int w, int h)
{
    if (mColor.alpha == 0)
        return;
    const int X = trunc_int(mTransX + static_cast<float>(x));
    const int Y = trunc_int(mTransY + static_cast<float>(y));
    // The outline covers one pixel more than w and h each way: with w of 10 it touches columns X
    // to X + 10. The clip test has to use this larger box.
    const Rect outline(X, Y, w + 1, h + 1);
    // An outline that lies wholly inside the clip rectangle goes out as one operation. Otherwise
    // it is built from four filled strips, which FillRect clips one by one.
    if (outline.Intersection(mClipRect) == outline) {
        mDestImage->SetCurrentGraphics(this);
        mDestImage->DrawRect(Rect(X, Y, w, h), mColor, mDrawMode);
        return;
    }
    // FillRect adds the translation itself, so the strips use x and y, not X and Y. The side
    // strips start one row down and are h - 1 high, so they leave out the corner pixels that the
    // top and bottom strips have drawn; a translucent colour would otherwise show darker or
    // lighter there.
    FillRect(x, y, w + 1, 1);
    FillRect(x, y + h, w + 1, 1);
    FillRect(x, y + 1, 1, h - 1);
    FillRect(x + w, y + 1, 1, h - 1);
}

// Takes end points that already include the translation and cuts them first against the left and
// right sides, then against the top and bottom. On false the line misses the clip rectangle and
// the arguments are unchanged.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const
{
    const double cx = mClipRect.x;
    const double cy = mClipRect.y;
    // Right and bottom are exclusive, so a cut end is placed on the last pixel inside, right - 1
    // or bottom - 1.
    const double right = cx + mClipRect.width;
    const double bottom = cy + mClipRect.height;

    double ax = x1, ay = y1, bx = x2, by = y2;
    // With the ends ordered from left to right, only the first can need cutting at the left side
    // and only the second at the right.
    if (bx < ax) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    if (ax < cx) {
        if (bx < cx)
            return false;
        // Here ax is left of cx and bx is not, so the divisor is above zero. With cx of 0, a line
        // from (-10, 0) to (10, 20) gets ay = 0 + 10 * 20 / 20 = 10. The y value must be computed
        // before ax is overwritten.
        ay += (cx - ax) * (by - ay) / (bx - ax);
        ax = cx;
    }
    if (bx >= right) {
        if (ax >= right)
            return false;
        by += ((right - 1) - bx) * (by - ay) / (bx - ax);
        bx = right - 1;
    }

    // The second pass works on the line left by the first and orders the ends from top to bottom,
    // for the same reason as the left to right order above.
    double px = ax, py = ay, qx = bx, qy = by;
    if (qy < py) {
        std::swap(px, qx);
        std::swap(py, qy);
    }
    if (py < cy) {
        if (qy < cy)
            return false;
        px += (cy - py) * (qx - px) / (qy - py);
        py = cy;
    }
    if (qy >= bottom) {
        if (py >= bottom)
            return false;
        qx += ((bottom - 1) - qy) * (qx - px) / (qy - py);
        qy = bottom - 1;
    }
    // The ends may come back exchanged, because both passes reorder them; a caller cannot rely on
    // the first point still being the start.
    x1 = px;
    y1 = py;
    x2 = qx;
    y2 = qy;
    return true;
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2)
{
    // The fraction of the translation is kept here, unlike in FillRect and DrawRect, and is passed
    // on in double precision.
    double ax = x1 + static_cast<double>(mTransX);
    double ay = y1 + static_cast<double>(mTransY);
    double bx = x2 + static_cast<double>(mTransX);
    double by = y2 + static_cast<double>(mTransY);
    if (!ClipLine(ax, ay, bx, by))
        return;
    mDestImage->SetCurrentGraphics(this);
    mDestImage->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

void Graphics::DrawString(const std::wstring& text, int x, int y)
{
    if (!mFont)
        return;
    // The font gets x and y without the translation, together with this object and the clip
    // rectangle.
    mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

// ---- plain and stretched images ----------------------------------------------------------------------------------

void Graphics::DrawImage(Image* image, int x, int y, const Rect& src)
{
    // The test is made against the image as passed, before resolve moves the rectangle, so a
    // source in a view cannot reach into neighbouring parts of the parent.
    if (!image || !source_fits(image, src))
        return;
    Rect s = src;
    Image* holder = resolve(image, s);
    // The translation is truncated on its own here, unlike the shape and line calls.
    const int X = x + trunc_int(mTransX);
    const int Y = y + trunc_int(mTransY);
    mDestImage->SetCurrentGraphics(this);
    if (!scaled()) {
        // Most draws lie inside the clip rectangle: no cut is needed.
        const Rect& c = mClipRect;
        // An empty source is not counted as inside; it takes the Intersection path and is then
        // dropped by the size test.
        const bool inside = X >= c.x && Y >= c.y && src.width > 0 && src.height > 0 &&
                            static_cast<long long>(X) + src.width <= static_cast<long long>(c.x) + c.width &&
                            static_cast<long long>(Y) + src.height <= static_cast<long long>(c.y) + c.height;
        const Rect d = inside ? Rect(X, Y, src.width, src.height) : Rect(X, Y, src.width, src.height).Intersection(c);
        // What the clip cuts at the left or top is skipped in the source too. With X of -5, a clip
        // starting at 0 and a width of 20, d starts at 0 with width 15 and the source starts 5
        // columns further right.
        if (d.width > 0 && d.height > 0)
            mDestImage->Blt(holder, d.x, d.y, Rect(s.x + d.x - X, s.y + d.y - Y, d.width, d.height), image_color(),
                            mDrawMode);
        return;
    }
    // Each product is rounded to single precision before ceil or floor; the scale origin is in translated
    // coordinates.
    const float w = static_cast<float>(src.width) * mScaleX;
    const float h = static_cast<float>(src.height) * mScaleY;
    // The distance to the scale origin is scaled, and the origin is added back below. X of 30 with
    // origin 10 and scale 1.5 gives 30, so the picture starts at 40. The position is rounded down
    // and the size up: a width of 15 becomes 22.5 and then 23.
    const float px = (static_cast<float>(X) - mScaleOrigX) * mScaleX;
    const float py = (static_cast<float>(Y) - mScaleOrigY) * mScaleY;
    const Rect d(trunc_int(std::floor(px) + mScaleOrigX), trunc_int(std::floor(py) + mScaleOrigY),
                 trunc_int(std::ceil(w)), trunc_int(std::ceil(h)));
    mDestImage->StretchBlt(holder, d, s, mClipRect, image_color(), mDrawMode, mFastStretch);
}

void Graphics::DrawImage(Image* image, int x, int y)
{
    if (!image)
        return;
    if (scaled()) {
        DrawImage(image, x, y, whole(image));
        return;
    }
    const int X = x + trunc_int(mTransX);
    const int Y = y + trunc_int(mTransY);
    // Width and height must come from the image as passed, since a view's holder can be larger
    // than the view.
    const Rect d = Rect(X, Y, image->GetWidth(), image->GetHeight()).Intersection(mClipRect);
    // The source is first the visible part in the image's own coordinates; resolve then adds the
    // view's origin.
    Rect s(d.x - X, d.y - Y, d.width, d.height);
    Image* holder = resolve(image, s);
    if (d.width >= 1 && d.height >= 1) {
        mDestImage->SetCurrentGraphics(this);
        mDestImage->Blt(holder, d.x, d.y, s, image_color(), mDrawMode);
    }
}

void Graphics::DrawImage(Image* image, int x, int y, int w, int h)
{
    if (!image)
        return;
    Rect s = whole(image);
    Image* holder = resolve(image, s);
    // The destination size is taken as given: the scale state of this object plays no part in this
    // overload.
    const Rect d(trunc_int(mTransX + static_cast<float>(x)), trunc_int(mTransY + static_cast<float>(y)), w, h);
    // A picture drawn at its own size is not resampled, so it is not reported.
    if (w != s.width || h != s.height)
        report_resampled(d, mClipRect);
    mDestImage->SetCurrentGraphics(this);
    mDestImage->StretchBlt(holder, d, s, mClipRect, image_color(), mDrawMode, mFastStretch);
}

void Graphics::DrawImage(Image* image, const Rect& dest, const Rect& src)
{
    if (!image)
        return;
    Rect s = src;
    Image* holder = resolve(image, s);
    const Rect d(trunc_int(mTransX + static_cast<float>(dest.x)), trunc_int(mTransY + static_cast<float>(dest.y)),
                 dest.width, dest.height);
    if (d.width != s.width || d.height != s.height)
        report_resampled(d, mClipRect);
    mDestImage->SetCurrentGraphics(this);
    mDestImage->StretchBlt(holder, d, s, mClipRect, image_color(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageF(Image* image, float x, float y)
{
    if (image)
        DrawImageF(image, x, y, whole(image));
}

void Graphics::DrawImageF(Image* image, float x, float y, const Rect& src)
{
    if (!image)
        return;
    Rect s = src;
    Image* holder = resolve(image, s);
    mDestImage->SetCurrentGraphics(this);
    // The position keeps its fraction, and clipping is left to BltF.
    mDestImage->BltF(holder, mTransX + x, mTransY + y, s, mClipRect, image_color(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* image, int x, int y, const Rect& src, bool mirror)
{
    if (!image)
        return;
    Rect s = src;
    Image* holder = resolve(image, s);
    if (!mirror) {
        // The rectangle already refers to the holder, so the holder must be passed with it;
        // passing image would add the view origins a second time.
        DrawImage(holder, x, y, s);
        return;
    }
    if (!source_fits(holder, s))
        return;
    const int X = trunc_int(static_cast<float>(x) + mTransX);
    const int Y = trunc_int(static_cast<float>(y) + mTransY);
    // For a source 20 wide starting at column 0, with X of 90 and a clip ending at 100, d is 10
    // wide. The mirrored source then starts at 0 + 110 - 100 = 10, so columns 10 to 19 are used
    // and 19 lands leftmost.
    const Rect d = Rect(X, Y, s.width, s.height).Intersection(mClipRect);
    // The columns that land inside d, in mirrored order: cutting on the right removes source columns at the left.
    const Rect m(s.x + (X + s.width) - (d.x + d.width), s.y + (d.y - Y), d.width, d.height);
    if (m.width > 0 && m.height > 0) {
        mDestImage->SetCurrentGraphics(this);
        mDestImage->BltMirror(holder, d.x, d.y, m, image_color(), mDrawMode);
    }
}

void Graphics::DrawImageMirror(Image* image, const Rect& dest, const Rect& src, bool mirror)
{
    if (!image)
        return;
    Rect s = src;
    Image* holder = resolve(image, s);
    if (!mirror) {
        DrawImage(holder, dest, s);
        return;
    }
    // Equal sizes need no stretching and take the overload above. It adds the translation itself,
    // so dest is passed without it.
    if (dest.width == s.width && dest.height == s.height) {
        DrawImageMirror(holder, dest.x, dest.y, s, true);
        return;
    }
    const Rect d(trunc_int(mTransX + static_cast<float>(dest.x)), trunc_int(mTransY + static_cast<float>(dest.y)),
                 dest.width, dest.height);
    report_resampled(d, mClipRect);
    mDestImage->SetCurrentGraphics(this);
    mDestImage->StretchBltMirror(holder, d, s, mClipRect, image_color(), mDrawMode, mFastStretch);
}

// ---- rotated, matrix and transformed images ----------------------------------------------------------------------

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                                 const Rect* src)
{
    if (!image)
        return;
    Rect s = src ? *src : whole(image);
    Image* holder = resolve(image, s);
    if (resampled_draws != nullptr && angle != 0.0) {
        const float cb = std::cos(static_cast<float>(angle));
        const float sb = std::sin(static_cast<float>(angle));
        const float w = static_cast<float>(s.width);
        const float h = static_cast<float>(s.height);
        const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        DrawPoint points[4];
        for (int i = 0; i < 4; ++i) {
            // Each corner is taken relative to the centre, turned, and moved back. With sine 1 and
            // cosine 0, an offset of (10, 0) becomes (0, -10), so a positive angle turns
            // counter-clockwise on a screen whose y grows downwards.
            const float px = corners[i][0] - centerX;
            const float py = corners[i][1] - centerY;
            points[i] = {mTransX + x + centerX + cb * px + sb * py, mTransY + y + centerY - sb * px + cb * py};
        }
        report_resampled(points, 4, mClipRect);
    }
    mDestImage->SetCurrentGraphics(this);
    mDestImage->BltRotated(holder, mTransX + x, mTransY + y, s, mClipRect, image_color(), mDrawMode, angle, centerX,
                           centerY);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY, const Rect* src)
{
    DrawImageRotatedF(image, static_cast<float>(x), static_cast<float>(y), angle, static_cast<float>(centerX),
                      static_cast<float>(centerY), src);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3x3& matrix, const Rect& src, float x, float y)
{
    if (!image)
        return;
    if (resampled_draws != nullptr) {
        // The matrix works on offsets from the middle of the source, so with an identity matrix x
        // and y are where the picture's centre goes. Every matrix draw is reported, even one that
        // keeps the size.
        const float hw = static_cast<float>(src.width) * 0.5f;
        const float hh = static_cast<float>(src.height) * 0.5f;
        const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        DrawPoint points[4];
        for (int i = 0; i < 4; ++i)
            points[i] = {matrix.m00 * corners[i][0] + matrix.m01 * corners[i][1] + matrix.m02 + mTransX + x,
                         matrix.m10 * corners[i][0] + matrix.m11 * corners[i][1] + matrix.m12 + mTransY + y};
        report_resampled(points, 4, mClipRect);
    }
    mDestImage->SetCurrentGraphics(this);
    mDestImage->BltMatrix(image, mTransX + x, mTransY + y, matrix, mClipRect, image_color(), mDrawMode, src,
                          mLinearBlend);
}

// Picks the simplest call that can show the transform: matrix, rotation, mirror or stretch, then
// plain. The tests run in that order and the first match draws. Here x and y place the centre of
// the picture, while most of the calls below want its top left corner.
void Graphics::draw_image_transform(Image* image, const Transform2D& t, const Rect& s, float x, float y, bool floats)
{
    const float hw = static_cast<float>(s.width) * 0.5f;
    const float hh = static_cast<float>(s.height) * 0.5f;

    if (t.complex || (floats && mIsScreenImage)) {
        Transform2D copy = t; // the matrix is rebuilt on request
        DrawImageMatrix(image, copy.GetMatrix(), s, x, y);
        return;
    }
    if (t.has_rotation) {
        // The rotation centre is given from the top left corner of the source. A picture 32 wide
        // at x of 100, with no offsets, gets cx of 16 and X of 100 - 16 + 0.5 = 84.5, which
        // becomes 84 when whole pixels are wanted.
        float cx = hw - t.tx;
        float cy = hh - t.ty;
        float X = x + t.ptx - cx + 0.5f;
        float Y = y + t.pty - cy + 0.5f;
        if (!floats) {
            X = static_cast<float>(trunc_int(X));
            Y = static_cast<float>(trunc_int(Y));
            cx = static_cast<float>(trunc_int(cx));
            cy = static_cast<float>(trunc_int(cy));
        }
        DrawImageRotatedF(image, X, Y, t.rotation, cx, cy, &s);
        return;
    }
    if (t.has_scale) {
        // A pure left to right flip keeps the size, so it can be drawn pixel for pixel without a
        // stretch.
        if (t.sx == -1.0f && t.sy == 1.0f) {
            DrawImageMirror(image, trunc_int(t.tx + x + t.ptx - hw + 0.5f), trunc_int(t.ty + y + t.pty - hh + 0.5f), s,
                            true);
            return;
        }
        // The rectangle is spread around the centre: a width of 32 with sx of 2 at x of 100 runs
        // from 68 and is 64 wide.
        const Rect d(trunc_int(x + t.ptx - t.sx * hw), trunc_int(y + t.pty - t.sy * hh), trunc_int(t.sx * hw * 2),
                     trunc_int(t.sy * hh * 2));
        DrawImageMirror(image, d, s, t.sx == -1.0f);
        return;
    }
    // The added half turns the later truncation into rounding for positive positions. A width of
    // 15 at 100 gives 92.5 + 0.5 = 93 instead of 92.
    const float X = t.tx + x + t.ptx - hw + 0.5f;
    const float Y = t.ty + y + t.pty - hh + 0.5f;
    if (floats)
        DrawImageF(image, X, Y, s);
    else
        DrawImage(image, trunc_int(X), trunc_int(Y), s);
}

void Graphics::DrawImageTransform(Image* image, const Transform2D& transform, float x, float y)
{
    // The null test has to come first, because whole reads the size of the image.
    if (image)
        draw_image_transform(image, transform, whole(image), x, y, false);
}

void Graphics::DrawImageTransform(Image* image, const Transform2D& transform, const Rect& src, float x, float y)
{
    if (image)
        draw_image_transform(image, transform, src, x, y, false);
}

void Graphics::DrawImageTransformF(Image* image, const Transform2D& transform, float x, float y)
{
    // The last argument keeps fractional positions, and on a screen image it sends the draw
    // through the matrix path.
    if (image)
        draw_image_transform(image, transform, whole(image), x, y, true);
}

void Graphics::DrawImageTransformF(Image* image, const Transform2D& transform, const Rect& src, float x, float y)
{
    if (image)
        draw_image_transform(image, transform, src, x, y, true);
}

// ---- triangles ---------------------------------------------------------------------------------------------------

void Graphics::DrawTrianglesTex(Image* texture, const TriangleVertex* triangles, int count)
{
    if (resampled_draws != nullptr && texture != nullptr && triangles != nullptr) {
        const float tw = static_cast<float>(texture->GetWidth());
        const float th = static_cast<float>(texture->GetHeight());
        for (int i = 0; i < count; ++i) {
            // The count is in triangles, so the array must hold three vertices for each.
            const TriangleVertex* t = triangles + 3 * i;
            if (!triangle_resampled(t, tw, th))
                continue;
            // Each triangle gets its own box, so triangles that match their texels stay out of the
            // list.
            const DrawPoint points[3] = {{t[0].x + mTransX, t[0].y + mTransY},
                                         {t[1].x + mTransX, t[1].y + mTransY},
                                         {t[2].x + mTransX, t[2].y + mTransY}};
            report_resampled(points, 3, mClipRect);
        }
    }
    mDestImage->SetCurrentGraphics(this);
    // The vertices are passed unchanged and the translation separately; adding it to them here
    // would apply it twice.
    mDestImage->BltTrianglesTex(texture, triangles, count, mClipRect, image_color(), mDrawMode, mTransX, mTransY,
                                mLinearBlend);
}

void Graphics::DrawTrianglesTex3D(Image* texture, const TriangleVertex* triangles, int count)
{
    // The three further words carry the translation (as the bit patterns of the floats) and the blend flag.
    if (resampled_draws != nullptr && triangles != nullptr) {
        // A negative count would turn into a huge size in the cast, so it is held at zero. All
        // triangles share one box here, without a test for matching texels.
        std::vector<DrawPoint> points(static_cast<std::size_t>(std::max(0, 3 * count)));
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = {triangles[i].x + mTransX, triangles[i].y + mTransY};
        report_resampled(points.data(), points.size(), mClipRect);
    }
    mDestImage->SetCurrentGraphics(this);
    mDestImage->BltTrianglesTex3D(texture, triangles, count, mClipRect, image_color(), mDrawMode,
                                  static_cast<std::intptr_t>(std::bit_cast<std::uint32_t>(mTransX)),
                                  static_cast<std::intptr_t>(std::bit_cast<std::uint32_t>(mTransY)),
                                  mLinearBlend ? 1 : 0);
}

// ---- nine-piece box ----------------------------------------------------------------------------------------------

void Graphics::DrawImageBox(const Rect& dest, Image* image)
{
    // The two overloads order their rectangles differently: this one takes the destination first,
    // the other the source first.
    if (image)
        DrawImageBox(whole(image), dest, image);
}

void Graphics::DrawImageBox(const Rect& s, const Rect& d, Image* image)
{
    if (!image || s.width <= 0 || s.height <= 0)
        return;
    // The middle piece takes the remainder of the division: a width of 10 splits into 3, 4 and 3,
    // and a width of 2 into 0, 2 and 0. As the source is at least 1 wide and high, mw and mh are
    // never zero and can be divided by below.
    const int cw = s.width / 3;
    const int ch = s.height / 3;
    const int mw = s.width - 2 * cw;
    const int mh = s.height - 2 * ch;

    // The corners are cut from the outer thirds and handed to DrawImage without stretching.
    DrawImage(image, d.x, d.y, Rect(s.x, s.y, cw, ch));
    DrawImage(image, d.x + d.width - cw, d.y, Rect(s.x + cw + mw, s.y, cw, ch));
    DrawImage(image, d.x, d.y + d.height - ch, Rect(s.x, s.y + ch + mh, cw, ch));
    DrawImage(image, d.x + d.width - cw, d.y + d.height - ch, Rect(s.x + cw + mw, s.y + ch + mh, cw, ch));

    // Tiles are counted in 64 bits: a huge destination must not wrap the count.
    const long long n = (static_cast<long long>(d.width) - 2LL * cw + mw - 1) / mw;
    // The count is rounded up so that the last tile reaches the far corner piece. A height of 52
    // with ch of 3 and mh of 4 leaves 46 rows, and 49 / 4 gives 12 tiles. If the corners leave no
    // room, the count is zero or less and the loops do not run.
    const long long k = (static_cast<long long>(d.height) - 2LL * ch + mh - 1) / mh;
    {
        // The clip is narrowed on a copy, so this object keeps its own clip rectangle. The
        // narrowing cuts the overhang of the last tile, which would otherwise cover the corner at
        // the far end.
        Graphics edges(*this);
        edges.ClipRect(d.x + cw, d.y, d.width - 2 * cw, d.height);
        for (long long i = 0; i < n; ++i) {
            // The product is computed in 64 bits because i is, and is narrowed only once the
            // position is known.
            const int tx = static_cast<int>(d.x + cw + i * mw);
            edges.DrawImage(image, tx, d.y, Rect(s.x + cw, s.y, mw, ch));
            edges.DrawImage(image, tx, d.y + d.height - ch, Rect(s.x + cw, s.y + ch + mh, mw, ch));
        }
    }
    {
        Graphics sides(*this);
        // The side columns are limited to the rows between the corners, again on a separate copy
        // so that the clip of the previous block does not carry over.
        sides.ClipRect(d.x, d.y + ch, d.width, d.height - 2 * ch);
        for (long long j = 0; j < k; ++j) {
            const int ty = static_cast<int>(d.y + ch + j * mh);
            sides.DrawImage(image, d.x, ty, Rect(s.x, s.y + ch, cw, mh));
            sides.DrawImage(image, d.x + d.width - cw, ty, Rect(s.x + cw + mw, s.y + ch, cw, mh));
        }
    }
    {
        Graphics centre(*this);
        // The middle is tiled both ways, and the clip cuts the last column and the last row of
        // tiles.
        centre.ClipRect(d.x + cw, d.y + ch, d.width - 2 * cw, d.height - 2 * ch);
        for (long long i = 0; i < n; ++i)
            for (long long j = 0; j < k; ++j)
                centre.DrawImage(image, static_cast<int>(d.x + cw + i * mw), static_cast<int>(d.y + ch + j * mh),
                                 Rect(s.x + cw, s.y + ch, mw, mh));
    }
    // The tile draws named the block-local copies as current graphics, and those are destroyed by
    // now, so the image is given this object again.
    mDestImage->SetCurrentGraphics(this);
}

} // namespace Kite
