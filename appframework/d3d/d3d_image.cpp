// The Direct3D images' drawing: every operation becomes a call of the drawing interface with the Graphics that
// currently draws into the image.
#include "appframework/d3d/d3d_image.h"

#include <algorithm>
#include <bit>

#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/image/graphics.h"

namespace Kite {

namespace {

// The image that holds the pixels of a view, with the rectangle moved into its coordinates.
Image* owner_of(Image* image, Rect& rect)
{
    // Views may nest, so the offsets add up: a rectangle at (2, 3) in a view at (10, 5), whose
    // parent is itself a view at (100, 0), ends at (112, 8). Its size never changes. The image
    // must not be null.
    while (image->GetParent()) {
        rect.x += image->GetParentRect().x;
        rect.y += image->GetParentRect().y;
        image = image->GetParent().get();
    }
    return image;
}

// The (u offset, v offset, u scale, v scale) of a view inside the image that holds its pixels; (0, 0, 1, 1) for
// an image of its own. The image becomes that owner.
void texture_map(Image*& image, float map[4])
{
    // The identity map is written before any return, so the caller can pass the map on even for a
    // null image or one without a parent.
    map[0] = map[1] = 0.0f;
    map[2] = map[3] = 1.0f;
    if (image == nullptr || !image->GetParent())
        return;
    Rect view(0, 0, image->GetWidth(), image->GetHeight());
    Image* owner = owner_of(image, view);
    // An empty owner would mean a division by zero below; the identity map stays and the image is
    // not replaced.
    if (owner->GetWidth() <= 0 || owner->GetHeight() <= 0)
        return;
    const float w = static_cast<float>(owner->GetWidth());
    const float h = static_cast<float>(owner->GetHeight());
    // A 64 x 32 view at (128, 64) of a 256 x 128 owner gives (0.5, 0.5, 0.25, 0.25), so the view's
    // right edge, u = 1, lies at 0.5 + 0.25 = 0.75 of the owner.
    map[0] = static_cast<float>(view.x) / w;
    map[1] = static_cast<float>(view.y) / h;
    map[2] = static_cast<float>(view.width) / w;
    map[3] = static_cast<float>(view.height) / h;
    // Replaced only together with a map in the owner's coordinates; the two must be used as a
    // pair.
    image = owner;
}

} // namespace

D3DInterface* ApplicationD3DInterface()
{
    // Looked up at every call, so an interface the application has replaced is seen at once.
    KiteAppBase* app = GetKiteApp();
    return app != nullptr ? app->mD3DInterface : nullptr;
}

template <class Base>
bool D3DDraws<Base>::FillPolygon3D(const Point3D* points, int count, const Rect& clip, const Color& color, int drawMode,
                                   int tx, int ty, int)
{
    D3DInterface* d3d = draw_interface();
    if (d3d == nullptr)
        return false;
    d3d->FillPolygon(points, count, &clip, color, drawMode, tx, ty, this->GetCurrentGraphics());
    // True says only that the polygon was handed over, not that anything became visible.
    return true;
}

// The rectangle goes on uncut; unlike Blt, nothing here compares it with the image's size.
template <class Base>
void D3DDraws<Base>::FillRect(const Rect& rect, const Color& color, int drawMode)
{
    if (D3DInterface* d3d = draw_interface())
        d3d->FillRect(rect, color, drawMode, this->GetCurrentGraphics());
}

template <class Base>
void D3DDraws<Base>::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    if (D3DInterface* d3d = draw_interface())
        d3d->DrawLine(x1, y1, x2, y2, color, drawMode, this->GetCurrentGraphics());
}

template <class Base>
void D3DDraws<Base>::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    if (D3DInterface* d3d = draw_interface())
        d3d->DrawLine(x1, y1, x2, y2, color, drawMode, this->GetCurrentGraphics());
}

template <class Base>
void D3DDraws<Base>::Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode)
{
    D3DInterface* d3d = draw_interface();
    if (d3d == nullptr || src == nullptr)
        return;
    // The mark goes on the image the caller named, not on the owner found below, and it is set
    // even when the blit turns out to lie wholly outside.
    src->SetDrawn(true);
    Rect s = srcRect;
    Image* image = owner_of(src, s);
    // Nearly every blit lies inside the image already (its Graphics clipped it): no cut is needed.
    const int w = this->GetWidth();
    const int h = this->GetHeight();
    // Comparing the width with w - x, after x is known not to be negative, avoids a sum x + width
    // that could overflow. In an image 800 wide, a width of 100 at x = 700 is inside and 101 is
    // not.
    const bool inside = x >= 0 && y >= 0 && srcRect.width > 0 && srcRect.height > 0 && srcRect.width <= w - x &&
                        srcRect.height <= h - y;
    const Rect dest = inside ? Rect(x, y, srcRect.width, srcRect.height)
                             : Rect(x, y, srcRect.width, srcRect.height).Intersection(Rect(0, 0, w, h));
    if (dest.width <= 0 || dest.height <= 0)
        return;
    // What is cut from the destination's left or top is skipped in the source too: at x = -10 with
    // a width of 50, dest starts at 0 with a width of 40 and s.x grows by 10. Without this the
    // picture would slide instead of being cut.
    s.x += dest.x - x;
    s.y += dest.y - y;
    s.width = dest.width;
    s.height = dest.height;
    d3d->Blt(image, static_cast<float>(dest.x), static_cast<float>(dest.y), s, color, drawMode,
             this->GetCurrentGraphics(), false);
}

template <class Base>
void D3DDraws<Base>::BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                          int drawMode)
{
    D3DInterface* d3d = draw_interface();
    if (d3d == nullptr || src == nullptr)
        return;
    // Marked before the clip test, so a source that is clipped away entirely counts as drawn too.
    src->SetDrawn(true);
    Rect s = srcRect;
    Image* image = owner_of(src, s);
    // The edges are worked out in double, since the sum of a float position and a size could be
    // rounded in float and upset the equality test below.
    const double w = srcRect.width;
    const double h = srcRect.height;
    const double left = std::max<double>(x, clip.x);
    const double top = std::max<double>(y, clip.y);
    const double right = std::min<double>(static_cast<double>(x) + w, static_cast<double>(clip.x) + clip.width);
    const double bottom = std::min<double>(static_cast<double>(y) + h, static_cast<double>(clip.y) + clip.height);
    // Rectangles that merely touch share no area, and an empty source rectangle ends here as well.
    if (right <= left || bottom <= top)
        return;
    Graphics* g = this->GetCurrentGraphics();
    // At x = 10.25 with a width of 20 and a clip from 0 to 100, the span is 30.25 - 10.25 = 20, so
    // nothing is cut and the plain blit will do. With a clip from 12 the span is 18.25, and the
    // whole source goes on together with the clip.
    if (right - left == w && bottom - top == h)
        d3d->Blt(image, x, y, s, color, drawMode, g, true);
    else
        d3d->BltF(image, x, y, s, clip, color, drawMode, g);
}

template <class Base>
void D3DDraws<Base>::BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                                int drawMode, double angle, float centerX, float centerY)
{
    D3DInterface* d3d = draw_interface();
    if (d3d == nullptr || src == nullptr)
        return;
    src->SetDrawn(true);
    Rect s = srcRect;
    Image* image = owner_of(src, s);
    // The clip is passed on rather than applied to s, because an upright cut of the source does
    // not match an upright cut of the turned picture.
    d3d->BltRotated(image, x, y, s, color, drawMode, angle, centerX, centerY, clip, this->GetCurrentGraphics());
}

template <class Base>
void D3DDraws<Base>::StretchBlt(Image* src, const Rect& dest, const Rect& srcRect, const Rect& clip, const Color& color,
                                int drawMode, bool fastStretch)
{
    D3DInterface* d3d = draw_interface();
    if (d3d == nullptr || src == nullptr)
        return;
    src->SetDrawn(true);
    Rect s = srcRect;
    Image* image = owner_of(src, s);
    // Source and destination sizes may differ, so the cut that Blt makes pixel for pixel would be
    // wrong here; the clip goes along instead. The closing false asks for the unmirrored picture.
    d3d->StretchBlt(image, dest, s, clip, color, drawMode, fastStretch, this->GetCurrentGraphics(), false);
}

template <class Base>
void D3DDraws<Base>::BltMatrix(Image* src, float x, float y, const Matrix3x3& matrix, const Rect& clip,
                               const Color& color, int drawMode, const Rect& srcRect, bool blend)
{
    D3DInterface* d3d = draw_interface();
    if (d3d == nullptr || src == nullptr)
        return;
    src->SetDrawn(true);
    Rect s = srcRect;
    Image* image = owner_of(src, s);
    // Moving s into the owner leaves its size alone, so centring it on the origin gives the same
    // picture as for the view itself.
    d3d->BltMatrix(image, &clip, color, drawMode, s, matrix, blend, this->GetCurrentGraphics(), x, y, true);
}

// Shared path of both triangle lists: views are replaced by their owners, and the maps tell the
// interface where each view lies in its owner. The texture may be null, which leaves map0 the
// identity.
template <class Base>
void D3DDraws<Base>::triangles(bool in_3d, Image* texture, const TriangleVertex* list, int count, const Color& color,
                               int drawMode, float tx, float ty, bool linear)
{
    D3DInterface* d3d = draw_interface();
    if (d3d == nullptr)
        return;
    // This has to come before texture_map, which may turn the pointer into the owner's.
    if (texture != nullptr)
        texture->SetDrawn(true);
    Graphics* g = this->GetCurrentGraphics();
    float map0[4];
    float map1[4];
    texture_map(texture, map0);
    Image* second = g != nullptr ? g->GetStage1Texture() : nullptr;
    Image* second_owner = second;
    texture_map(second_owner, map1);
    // The owners differ only if there was a second texture, and that came from g, so g cannot be
    // null here. map1 is in the owner's coordinates and would not fit the view's own texture.
    if (second_owner != second)
        g->SetSecondTexture(second_owner);
    if (in_3d)
        d3d->BltTrianglesTex3D(list, count, color, drawMode, texture, g, tx, ty, linear, map0, map1);
    else
        d3d->BltTrianglesTex(list, count, color, drawMode, texture, g, tx, ty, linear, map0, map1);
}

// The clip rectangle is not used, and blend serves as the linear flag.
template <class Base>
void D3DDraws<Base>::BltTrianglesTex(Image* texture, const TriangleVertex* list, int count, const Rect&,
                                     const Color& color, int drawMode, float tx, float ty, bool blend)
{
    triangles(false, texture, list, count, color, drawMode, tx, ty, blend);
}

template <class Base>
void D3DDraws<Base>::BltTrianglesTex3D(Image* texture, const TriangleVertex* list, int count, const Rect&,
                                       const Color& color, int drawMode, std::intptr_t extra1, std::intptr_t extra2,
                                       std::intptr_t extra3)
{
    // Narrowing to 32 bits drops the upper half of a 64-bit word and gives bit_cast the equal size
    // it demands: 0x3F800000 becomes 1.0f. Callers must pass the float's bits, not its value
    // converted to an integer.
    const float tx = std::bit_cast<float>(static_cast<std::uint32_t>(extra1));
    const float ty = std::bit_cast<float>(static_cast<std::uint32_t>(extra2));
    triangles(true, texture, list, count, color, drawMode, tx, ty, extra3 != 0);
}

// Nothing is cut here: Blt's way of moving the source along with a cut edge would not fit a
// mirrored picture.
template <class Base>
void D3DDraws<Base>::BltMirror(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode)
{
    D3DInterface* d3d = draw_interface();
    if (d3d == nullptr || src == nullptr)
        return;
    Rect s = srcRect;
    Image* image = owner_of(src, s);
    d3d->BltMirror(image, static_cast<float>(x), static_cast<float>(y), s, color, drawMode, this->GetCurrentGraphics(),
                   false);
}

template <class Base>
void D3DDraws<Base>::StretchBltMirror(Image* src, const Rect& dest, const Rect& srcRect, const Rect& clip,
                                      const Color& color, int drawMode, bool fastStretch)
{
    D3DInterface* d3d = draw_interface();
    if (d3d == nullptr || src == nullptr)
        return;
    src->SetDrawn(true);
    Rect s = srcRect;
    Image* image = owner_of(src, s);
    // The same call as in StretchBlt but for the closing true, which asks for the mirrored
    // picture.
    d3d->StretchBlt(image, dest, s, clip, color, drawMode, fastStretch, this->GetCurrentGraphics(), true);
}

// The member bodies live only in this source file, and the header declares these two
// instantiations extern. A further base class needs its own line in both places, or its users will
// not link.
template class D3DDraws<Image>;
template class D3DDraws<MemoryImage>;

D3DImage::D3DImage(MemoryImageHost* app, D3DInterface* d3d) : D3DDraws<MemoryImage>(app), mD3DInterface(d3d) {}

void D3DImage::ReInit()
{
    // The memory image is set up again first, then the interface is read. With a host that is not
    // a KiteAppBase, or none, the cast gives null and the old pointer stays.
    MemoryImage::ReInit();
    if (auto* app = dynamic_cast<KiteAppBase*>(GetApp()))
        mD3DInterface = app->mD3DInterface;
}

} // namespace Kite
