#pragma once
// The images whose drawing goes to the device. A Graphics that targets one of them draws through the drawing
// interface into the device's current render target instead of into pixels in memory.
//
// D3DDraws holds the forwarding that every such image shares, so the memory-backed D3DImage (and the
// render-target image on it) and the screen image, which has no memory pixels, apply the same rules: a source
// that is a view of a parent is drawn from its parent with the rectangle moved by the view's origin; every blit
// but the mirrored one marks its source as drawn; plain blits are cut to the destination; triangle lists carry
// the texture maps of views. An image whose interface is null draws nothing.
#include "appframework/image/memory_image.h"

namespace Kite {

class D3DInterface;
class KiteAppBase;

template <class Base>
class D3DDraws : public Base {
public:
    using Base::Base;

    // Answers true once handed to the interface, false when there is no interface.
    bool FillPolygon3D(const Point3D* points, int count, const Rect& clip, const Color& color, int drawMode, int tx,
                       int ty, int reserved) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    // Both line forms draw the same one-pixel line.
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    // A blit at fractions, clipped: the plain filtered blit when it lies wholly inside the clip rectangle,
    // nothing when it lies outside, else the clipped matrix blit.
    void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
              int drawMode) override;
    void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* src, const Rect& dest, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, bool fastStretch) override;
    // The source rectangle centred on the origin, through the matrix, placed at (x, y).
    void BltMatrix(Image* src, float x, float y, const Matrix3x3& matrix, const Rect& clip, const Color& color,
                   int drawMode, const Rect& srcRect, bool blend) override;
    void BltTrianglesTex(Image* texture, const TriangleVertex* triangles, int count, const Rect& clip,
                         const Color& color, int drawMode, float tx, float ty, bool blend) override;
    // The three words are the translation's x and y (the bit patterns of floats) and the linear flag.
    void BltTrianglesTex3D(Image* texture, const TriangleVertex* triangles, int count, const Rect& clip,
                           const Color& color, int drawMode, std::intptr_t extra1, std::intptr_t extra2,
                           std::intptr_t extra3) override;
    void BltMirror(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void StretchBltMirror(Image* src, const Rect& dest, const Rect& srcRect, const Rect& clip, const Color& color,
                          int drawMode, bool fastStretch) override;

protected:
    virtual D3DInterface* draw_interface() const = 0;

private:
    void triangles(bool in_3d, Image* texture, const TriangleVertex* triangles, int count, const Color& color,
                   int drawMode, float tx, float ty, bool linear);
};

extern template class D3DDraws<Image>;
extern template class D3DDraws<MemoryImage>;

class D3DImage : public D3DDraws<MemoryImage> {
public:
    // A null application is the global image host; a null interface draws nothing.
    D3DImage(MemoryImageHost* app, D3DInterface* d3d);

    // Re-reads the interface from the application, which may have made a new one.
    void ReInit() override;

    D3DInterface* mD3DInterface; // not owned

protected:
    D3DInterface* draw_interface() const override { return mD3DInterface; }
};

// The interface of the running application, or null.
D3DInterface* ApplicationD3DInterface();

} // namespace Kite
