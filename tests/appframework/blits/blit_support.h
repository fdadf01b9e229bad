/*
 * Builds small pixel images with known contents and records drawing calls, so that tests can
 * compare either final pixels or the exact arguments Graphics passes to its destination. The pixel
 * helpers all pack colours as 32-bit ARGB, row by row from the top. A RecordingImage used as
 * destination draws nothing: each override turns its arguments into a Call and appends it,
 * together with the Graphics that was current at that moment. Tests then read the list in the
 * order of the calls.
 */
#pragma once
// Small memory images for the drawing tests, and a recording image that keeps the operations Graphics hands it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/image/memory_image.h"

namespace blit_test {

using Kite::Color;
using Kite::Image;
using Kite::MemoryImage;
using Kite::Rect;

// Each channel must lie in 0..255, because nothing is masked and a larger value would spill into
// its neighbour. argb(255, 10, 200, 30) gives 0xFF0AC81E.
inline std::uint32_t argb(int a, int r, int g, int b)
{
    // The casts come before the shifts: 255 << 24 does not fit a signed int.
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// An image filled with one pixel value; the transparency flags are computed from the pixels.
inline std::unique_ptr<MemoryImage> filled(int w, int h, std::uint32_t pixel)
{
    auto image = std::make_unique<MemoryImage>();
    // Widening w first makes the product a size_t multiplication, so it cannot overflow int.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, pixel);
    image->SetBits(px.data(), w, h, true);
    return image;
}

// px must hold at least w * h values, since SetBits gets a bare pointer and cannot check the
// length.
inline std::unique_ptr<MemoryImage> from_pixels(int w, int h, const std::vector<std::uint32_t>& px)
{
    auto image = std::make_unique<MemoryImage>();
    image->SetBits(px.data(), w, h, true);
    return image;
}

// Opaque pixels that tell their own position: red = x, green = y, blue = 7.
inline std::unique_ptr<MemoryImage> coded(int w, int h)
{
    // Coordinates go into 8-bit channels, so neither side may exceed 256. A test can then tell
    // from a copied pixel which source column and row it came from.
    std::vector<std::uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(argb(255, x, y, 7));
    return from_pixels(w, h, px);
}

// No bounds check: x and y must lie inside the image.
inline std::uint32_t at(MemoryImage& image, int x, int y)
{
    return image.GetBits()[static_cast<std::size_t>(y) * image.GetWidth() + x];
}

// One operation as the destination received it.
struct Call {
    std::string op;
    // Not owned. It serves for comparing identity, and the image must outlive any use of it.
    Image* source = nullptr;
    Rect rect; // destination (fills, outlines, stretches)
    Rect src;  // source rectangle
    Rect clip;
    // x and y hold the position, the first end point of a line or the offset of triangles. The
    // integer and float arguments fit a double without loss. x2 and y2 are set for lines alone.
    double x = 0, y = 0, x2 = 0, y2 = 0;
    Color color;
    int mode = 0;
    double angle = 0;
    float cx = 0, cy = 0;
    Kite::Matrix3x3 matrix;
    // The fast argument of the stretches, or the blend argument of the matrix and triangle calls.
    bool flag = false;
    // The caller's own pointer, not a copy of the vertices, so it may be compared later but not
    // read once the array is gone.
    const Kite::TriangleVertex* triangles = nullptr;
    int count = 0;
};

// Fills the fields every operation has.
inline Call call_of(const char* op, Image* source, const Rect& rect, const Rect& src, const Rect& clip, double x,
                    double y, const Color& color, int mode)
{
    // Fields that are not passed in keep their defaults; operations with more arguments fill them
    // in afterwards.
    Call c;
    c.op = op;
    c.source = source;
    c.rect = rect;
    c.src = src;
    c.clip = clip;
    c.x = x;
    c.y = y;
    c.color = color;
    c.mode = mode;
    return c;
}

class RecordingImage : public Image {
public:
    // Sets the size without making any pixels. The size is enough for Graphics, which takes its
    // starting clip from it.
    RecordingImage(int w, int h)
    {
        mWidth = w;
        mHeight = h;
    }
    void FillRect(const Rect& r, const Color& c, int m) override
    {
        add(call_of("FillRect", nullptr, r, {}, {}, 0, 0, c, m));
    }
    void DrawRect(const Rect& r, const Color& c, int m) override
    {
        add(call_of("DrawRect", nullptr, r, {}, {}, 0, 0, c, m));
    }
    void DrawLine(double x1, double y1, double x2, double y2, const Color& c, int m) override
    {
        Call call = call_of("DrawLine", nullptr, {}, {}, {}, x1, y1, c, m);
        call.x2 = x2;
        call.y2 = y2;
        add(call);
    }
    void Blt(Image* s, int x, int y, const Rect& sr, const Color& c, int m) override
    {
        add(call_of("Blt", s, {}, sr, {}, x, y, c, m));
    }
    void BltMirror(Image* s, int x, int y, const Rect& sr, const Color& c, int m) override
    {
        add(call_of("BltMirror", s, {}, sr, {}, x, y, c, m));
    }
    void BltF(Image* s, float x, float y, const Rect& sr, const Rect& clip, const Color& c, int m) override
    {
        add(call_of("BltF", s, {}, sr, clip, x, y, c, m));
    }
    void BltRotated(Image* s, float x, float y, const Rect& sr, const Rect& clip, const Color& c, int m, double a,
                    float cx, float cy) override
    {
        Call call = call_of("BltRotated", s, {}, sr, clip, x, y, c, m);
        call.angle = a;
        call.cx = cx;
        call.cy = cy;
        add(call);
    }
    void StretchBlt(Image* s, const Rect& d, const Rect& sr, const Rect& clip, const Color& c, int m,
                    bool fast) override
    {
        Call call = call_of("StretchBlt", s, d, sr, clip, 0, 0, c, m);
        call.flag = fast;
        add(call);
    }
    void StretchBltMirror(Image* s, const Rect& d, const Rect& sr, const Rect& clip, const Color& c, int m,
                          bool fast) override
    {
        Call call = call_of("StretchBltMirror", s, d, sr, clip, 0, 0, c, m);
        call.flag = fast;
        add(call);
    }
    // The source rectangle comes near the end of this argument list, unlike in the other
    // operations, so it is easily confused with the clip.
    void BltMatrix(Image* s, float x, float y, const Kite::Matrix3x3& mat, const Rect& clip, const Color& c, int m,
                   const Rect& sr, bool blend) override
    {
        Call call = call_of("BltMatrix", s, {}, sr, clip, x, y, c, m);
        call.matrix = mat;
        call.flag = blend;
        add(call);
    }
    void BltTrianglesTex(Image* t, const Kite::TriangleVertex* tri, int n, const Rect& clip, const Color& c, int m,
                         float tx, float ty, bool blend) override
    {
        Call call = call_of("BltTrianglesTex", t, {}, {}, clip, tx, ty, c, m);
        call.triangles = tri;
        // Counts triangles, not vertices: three vertices make a count of 1.
        call.count = n;
        call.flag = blend;
        add(call);
    }

    std::vector<Call> calls;
    // Entry i belongs to calls[i] as long as the two lists are cleared together.
    std::vector<Kite::Graphics*> current; // the current context at each call

private:
    void add(const Call& c)
    {
        calls.push_back(c);
        // Has to be read while the drawing call is still running, since the context is known only
        // for that time.
        current.push_back(GetCurrentGraphics());
    }
};

} // namespace blit_test
