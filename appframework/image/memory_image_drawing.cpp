// Drawing into memory images in software: filled and cleared rectangles, anti-aliased lines and textured
// triangles (through the polygon rasteriser the raster room installs).
#include "appframework/image/memory_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Kite {

namespace {

inline int alpha_of(std::uint32_t p) { return static_cast<int>(p >> 24); }

} // namespace

// ---- filling -----------------------------------------------------------------------------------------------------

// Source-over in integer arithmetic, shared by the fills, the coverage fill and the anti-aliased line.
void MemoryImage::blend_pixel(std::uint32_t* pixel, std::uint32_t rgb, int sa)
{
    // The destination may itself be partly transparent, so the result needs its own alpha as well
    // as mixed channels. The new alpha adds to the old one the share of its remaining transparency
    // that sa covers: 128 over 128 gives 128 + 127 * 128 / 255 = 191.
    const std::uint32_t d = *pixel;
    const int da = alpha_of(d);
    const int out_alpha = da + ((255 - da) * sa) / 255;
    int sw = 0;
    int dw = 0;
    // The alpha is 0 only when both source and destination are fully transparent; testing for it
    // avoids a division by zero and leaves the pixel all zero.
    if (out_alpha != 0) {
        sw = (sa * 255) / out_alpha;
        // The two weights add up to 256, so the shift by 8 in channel divides by their sum and no
        // channel can exceed 255. Half cover over an opaque pixel (sa 128) gives 128 and 128.
        dw = 256 - sw;
    }
    auto channel = [&](int shift) {
        const int s = static_cast<int>((rgb >> shift) & 0xFF);
        const int t = static_cast<int>((d >> shift) & 0xFF);
        return static_cast<std::uint32_t>(((s * sw + t * dw) >> 8) & 0xFF) << shift;
    };
    *pixel = static_cast<std::uint32_t>(out_alpha & 0xFF) << 24 | channel(16) | channel(8) | channel(0);
}

// The draw mode is ignored: every fill blends source-over.
void MemoryImage::FillRect(const Rect& rect, const Color& color, int)
{
    // The caller clips; clipping again to the picture keeps a stray rectangle from writing outside it.
    const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
    std::uint32_t* bits = GetBits();
    const std::uint32_t packed = color.ToUInt();
    const int sa = color.alpha;
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::uint32_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth);
        for (int x = r.x; x < r.x + r.width; ++x) {
            // An opaque colour is stored directly, which is also exact: blend_pixel would weight
            // it 255 of 256 and turn a 255 over 0 into 254.
            if (sa == 255)
                row[x] = packed;
            else
                blend_pixel(&row[x], packed, sa);
        }
    }
    // Has to follow the writes, since a compressed copy kept from an earlier purge no longer
    // matches the pixels.
    BitsChanged();
}

// Overwrites with transparent black instead of blending. Rows are cleared one at a time because
// the rectangle may be narrower than the picture.
void MemoryImage::ClearRect(const Rect& rect)
{
    const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
    std::uint32_t* bits = GetBits();
    for (int y = r.y; y < r.y + r.height; ++y)
        std::memset(bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + r.x, 0,
                    static_cast<std::size_t>(r.width) * 4);
    BitsChanged();
}

void MemoryImage::FillScanLinesWithCoverage(const ScanSpan* spans, int count, const Color& color, int,
                                            const std::uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                            int coverHeight)
{
    std::uint32_t* bits = GetBits();
    const std::uint32_t packed = color.ToUInt();
    // Spans are kept inside both the picture and the coverage rectangle.
    const Rect area = Rect(0, 0, mWidth, mHeight).Intersection(Rect(coverX, coverY, coverWidth, coverHeight));
    for (int s = 0; s < count; ++s) {
        const ScanSpan& span = spans[s];
        if (span.y < area.y || span.y >= area.y + area.height)
            continue;
        const int x0 = std::max(span.x, area.x);
        // Added in 64 bits, so a span with a very large x or width cannot overflow before it is
        // cut to the area.
        const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(span.x) + span.width,
                                                            static_cast<long long>(area.x) + area.width));
        std::uint32_t* row = bits + static_cast<std::size_t>(span.y) * static_cast<std::size_t>(mWidth);
        // Shifted back by coverX so that picture coordinates index it directly. With coverX 10,
        // coverY 5, coverWidth 20 and span.y 7 the offset is 40 - 10 = 30, and cover[10] reads
        // coverage[40], the first byte of the third row.
        const std::uint8_t* cover = coverage + static_cast<std::ptrdiff_t>(span.y - coverY) * coverWidth - coverX;
        for (int x = x0; x < x1; ++x) {
            // The + 1 lets full coverage keep the whole alpha: 200 * 256 >> 8 is 200, coverage 127
            // gives 100, and coverage 0 gives 0.
            const int a = (color.alpha * (cover[x] + 1)) >> 8;
            if (a != 0)
                blend_pixel(&row[x], packed, a);
        }
    }
    BitsChanged();
}

// ---- anti-aliased line -------------------------------------------------------------------------------------------

namespace {

// A 16.16 step from a ratio; ratios that are not finite (a zero run or rise) or out of range are held in range.
std::int64_t fixed_step(double ratio)
{
    // Zero divided by zero gives NaN, which would pass both range tests below and reach the
    // integer conversion.
    if (std::isnan(ratio))
        return 0;
    const double v = ratio * 65536.0;
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483647.0)
        return -2147483647;
    return static_cast<std::int64_t>(v);
}

// The bound keeps the conversions to int defined and lets the difference of two coordinates, at
// most 2e9, still fit an int.
bool coordinate_in_range(double v) { return std::isfinite(v) && v > -1e9 && v < 1e9; }

} // namespace

void MemoryImage::DrawLineAABody(double x1, double y1, double x2, double y2, const Color& color)
{
    std::uint32_t* bits = GetBits();
    if (!coordinate_in_range(x1) || !coordinate_in_range(y1) || !coordinate_in_range(x2) || !coordinate_in_range(y2)) {
        BitsChanged();
        return;
    }
    const std::uint32_t packed = color.ToUInt();
    auto plot = [&](int x, int y, int weight) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return;
        // Scales the colour's alpha by the weight; the + 1 makes alpha 255 at weight 255 come out
        // as 255.
        const int sa = ((color.alpha + 1) * weight) >> 8;
        if (sa == 0)
            return;
        blend_pixel(&bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + x], packed, sa);
    };

    int sx = static_cast<int>(x1);
    int sy = static_cast<int>(y1);
    int ex = static_cast<int>(x2);
    int ey = static_cast<int>(y2);
    double fsx = x1, fsy = y1, fex = x2, fey = y2;
    // Makes the line run downwards, so dy is never negative and only x needs a direction. The
    // exact ends are swapped along with the truncated ones to stay paired.
    if (ey < sy) {
        std::swap(sx, ex);
        std::swap(sy, ey);
        std::swap(fsx, fex);
        std::swap(fsy, fey);
    }
    const int dir = ex >= sx ? 1 : -1;
    const int dx = std::abs(ex - sx);
    const int dy = ey - sy;
    double run = fex - fsx;
    if (dir == -1)
        run = -run;
    const double rise = fey - fsy;
    // The starting fraction, in 16.16, is the product of the start point's offsets within its
    // pixel: (2.5, 3.5) gives 0.25, or 16384, so frac_byte is 64 and the first pixel gets weight
    // 191.
    std::int64_t fraction = static_cast<std::int64_t>(std::fabs(fsy - sy) * std::fabs(fsx - sx) * 65536.0);
    auto frac_byte = [&] { return static_cast<int>((fraction >> 8) & 255); };

    int x = sx;
    int y = sy;
    plot(x, y, 255 - frac_byte());
    // Steep lines advance one row per step and share each row between two neighbouring columns.
    // From (0, 0) to (4, 8) the step is 32768: row 1 splits 127 to 128 between x 0 and 1, and in
    // row 2 the fraction passes 65535, so x moves to 1 with weight 255.
    if (dx < dy) {
        const std::int64_t step = fixed_step(run / rise);
        for (int i = 0; i < dy - 1; ++i) {
            fraction += step;
            if (fraction > 65535) {
                x += dir;
                fraction &= 0xFFFF;
            }
            ++y;
            const int f = frac_byte();
            plot(x, y, 255 - f);
            if (x + dir >= 0 && x + dir < mWidth)
                plot(x + dir, y, f);
        }
    } else {
        // With dx 0 here dy is 0 too, so both ends share a pixel; the loop does not run and the
        // ratio is not needed.
        const std::int64_t step = dx > 0 ? fixed_step(rise / run) : 0;
        for (int i = 0; i < dx - 1; ++i) {
            fraction += step;
            if (fraction > 65535) {
                ++y;
                fraction &= 0xFFFF;
            }
            x += dir;
            const int f = frac_byte();
            plot(x, y, 255 - f);
            if (y != mHeight - 1)
                plot(x, y + 1, f);
        }
    }
    // Both loops stop one step short, so the end pixel is drawn just once, with the fraction left
    // by the last step.
    plot(ex, ey, 255 - frac_byte());
    BitsChanged();
}

// ---- textured triangles ------------------------------------------------------------------------------------------

void MemoryImage::DrawTexturedTriangles(Image* texture, const TriangleVertex* triangles, int count, const Rect& clip,
                                        const Color& color, int drawMode, std::uint32_t* bits, int pitch, int format,
                                        float tx, float ty, bool blend, float uOffset, float vOffset, float uScale,
                                        float vScale)
{
    PolygonRasteriser rasterise = GetPolygonRasteriser();
    if (!rasterise || !triangles)
        return;
    // A texture that is not a MemoryImage becomes null here, and the rasteriser is still called
    // with it.
    MemoryImage* source = dynamic_cast<MemoryImage*>(texture);
    for (int t = 0; t < count; ++t) {
        PolygonVertex v[3];
        // Decided per triangle: one vertex with a nonzero colour turns vertex colours on for all
        // three.
        bool vertex_colors = false;
        for (int k = 0; k < 3; ++k) {
            const TriangleVertex& in = triangles[3 * t + k];
            // Maps 0 to 1 onto part of a texture: offset 0.25 and scale 0.5 send u = 1 to 0.75.
            // Depth, rhw and the second texture coordinates are not passed on.
            v[k] = PolygonVertex{in.x + tx, in.y + ty, uOffset + uScale * in.u, vOffset + vScale * in.v, in.color};
            if (in.color != 0)
                vertex_colors = true;
        }
        rasterise(v, 3, source, color, drawMode, clip, bits, pitch, format, blend, vertex_colors);
    }
}

} // namespace Kite
