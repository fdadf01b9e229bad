// Lines and plain (unscaled) blits of memory images, in software.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "appframework/blits/blit_support.h"
#include "appframework/image/memory_image.h"

namespace Kite {

using blit::ch_of;
using blit::channel;
using blit::pack;
using blit::trunc_int;

namespace {

// The limit keeps the walk's doubled differences and its conversions to 64-bit integers far from
// overflow; NaN and infinities fail the first test.
bool coordinate_ok(double v) { return std::isfinite(v) && v > -1e9 && v < 1e9; }

} // namespace

// ---- lines -------------------------------------------------------------------------------------------------------

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    // Axis-aligned lines become filled rectangles one pixel thick. Both end points are included,
    // so x from 2 to 5 is a width of 4. The length is worked in 64 bits and capped, because the
    // ends may lie at opposite int limits.
    if (y1 == y2) {
        const int a = trunc_int(std::min(x1, x2));
        const int b = trunc_int(std::max(x1, x2));
        FillRect(Rect(a, trunc_int(y1), static_cast<int>(std::min<long long>(0x7FFFFFFF, 1LL + b - a)), 1), color,
                 drawMode);
        return;
    }
    if (x1 == x2) {
        const int a = trunc_int(std::min(y1, y2));
        const int b = trunc_int(std::max(y1, y2));
        FillRect(Rect(trunc_int(x1), a, 1, static_cast<int>(std::min<long long>(0x7FFFFFFF, 1LL + b - a))), color,
                 drawMode);
        return;
    }
    // A sloping line in another mode plots nothing, but the bits are still marked as changed, as
    // they are when the walk refuses its coordinates.
    if (drawMode == 0 || drawMode == 1)
        draw_line_walk(x1, y1, x2, y2, color, drawMode == 1);
    BitsChanged();
}

void MemoryImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    // Horizontal and vertical lines take the plain path in whichever mode was asked for, so only
    // sloping lines reach the smoothed drawing.
    if (y1 == y2 || x1 == x2) {
        DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (drawMode == 0)
        DrawLineAABody(x1, y1, x2, y2, color); // marks the bits changed itself
    else
        BitsChanged();
}

void MemoryImage::draw_line_walk(double x1, double y1, double x2, double y2, const Color& color, bool additive)
{
    if (!coordinate_ok(x1) || !coordinate_ok(y1) || !coordinate_ok(x2) || !coordinate_ok(y2))
        return;
    std::uint32_t* bits = GetBits();
    const int width = mWidth;
    const int height = mHeight;

    // The plotted colour of each mode; the pixel rule runs per plotted pixel.
    const int r = channel(color.red), g = channel(color.green), b = channel(color.blue), a = channel(color.alpha);
    // The additive plot indexes this table with the destination channel plus the added one, so the
    // index can reach 255 + 255 = 510.
    const std::uint8_t* table = mApp->GetAdditiveTable();
    int cr = 0, cg = 0, cb = 0;
    if (additive) {
        cr = r * a / 255;
        cg = g * a / 255;
        cb = b * a / 255;
    } else if (a == 255) {
        // Even a solid colour is scaled by 255/256 with rounding: 255 becomes 65152 / 256 = 254,
        // and 128 becomes 127.
        cr = (255 * r + 127) / 256;
        cg = (255 * g + 127) / 256;
        cb = (255 * b + 127) / 256;
    } else {
        // The colour is premultiplied by alpha once here, so that each pixel only has to scale the
        // destination and add. With a channel of 255 and alpha 128, the product rounds to 128 and
        // is then scaled to 127.
        cr = (255 * ((r * a + 128) >> 8) + 127) / 256;
        cg = (255 * ((g * a + 128) >> 8) + 127) / 256;
        cb = (255 * ((b * a + 128) >> 8) + 127) / 256;
    }
    // The destination's weight is out of 256, not 255, so alpha 0 leaves its colour channels
    // exactly as they were.
    const int keep = 256 - a;
    // Callers that go around Graphics may hand end points outside the image: such pixels are skipped.
    auto plot = [&](long long px, long long py) {
        if (px < 0 || py < 0 || px >= width || py >= height)
            return;
        std::uint32_t& d =
            bits[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)];
        if (additive)
            d = pack(255, table[ch_of(d, 16) + cr], table[ch_of(d, 8) + cg], table[ch_of(d, 0) + cb]);
        else if (a == 255)
            d = pack(255, cr, cg, cb);
        else
            d = pack(255, (ch_of(d, 16) * keep + 127) / 256 + cr, (ch_of(d, 8) * keep + 127) / 256 + cg,
                     (ch_of(d, 0) * keep + 127) / 256 + cb);
    };

    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // A line at exactly 45 degrees counts as y-major. Its ends are swapped below where needed, so
    // that the walk only ever counts upwards along the major axis.
    const bool x_major = std::fabs(dx) > std::fabs(dy);
    // Major and minor coordinates of the start (the end with the smaller major coordinate) and the other end.
    double s_major, s_minor, e_major, e_minor;
    if (x_major) {
        const bool first = x1 <= x2;
        s_major = first ? x1 : x2;
        s_minor = first ? y1 : y2;
        e_major = first ? x2 : x1;
        e_minor = first ? y2 : y1;
    } else {
        const bool first = y1 <= y2;
        s_major = first ? y1 : y2;
        s_minor = first ? x1 : x2;
        e_major = first ? y2 : y1;
        e_minor = first ? x2 : x1;
    }
    const double n = std::fabs(e_minor - s_minor);
    const double big_n = std::fabs(e_major - s_major);
    // The error e gains d1 when only the major coordinate moves and d2, which is zero or negative,
    // when the minor one moves too. From (0, 0) to (4, 2), d1 is 4, d2 is -4 and e starts at 0,
    // which plots (0, 0), (1, 0), (2, 1), (3, 1), (4, 2).
    const long long d1 = static_cast<long long>(2 * n);
    const long long d2 = static_cast<long long>(2 * (n - big_n));
    const long long base = static_cast<long long>(2 * n - big_n);
    long long e = base;
    // Outside additive mode the fraction of the starting minor coordinate counts towards the first
    // sideways step: a start at 0.5 with d1 = 4 adds 2 to e. Additive lines ignore that fraction.
    if (!additive) {
        const double frac = s_minor - std::trunc(s_minor);
        e = static_cast<long long>(frac * static_cast<double>(d1) + static_cast<double>(base));
    }
    const long long step = e_minor >= s_minor ? 1 : -1;
    const double lo_minor = std::min(s_minor, e_minor);
    const double hi_minor = std::max(s_minor, e_minor);
    const long long extent = x_major ? width : height;

    long long minor = static_cast<long long>(s_minor);
    auto plot_at = [&](long long major_c, long long minor_c) {
        if (x_major)
            plot(major_c, minor_c);
        else
            plot(minor_c, major_c);
    };
    plot_at(static_cast<long long>(s_major), minor);
    // The start pixel is already plotted, so the walk begins one further on. It compares with the
    // unrounded end: a line ending at 4.9 has 4 as its last major coordinate.
    for (long long m = static_cast<long long>(s_major + 1); static_cast<double>(m) <= e_major; ++m) {
        if (m >= extent)
            break; // nothing further along can land inside the image
        if (e <= 0) {
            e += d1;
        } else {
            minor += step;
            e += d2;
            const double pm = static_cast<double>(minor);
            // Rounding in the error terms must not carry the line past the minor range of its own
            // end points; the walk stops before plotting such a pixel.
            if (pm < lo_minor || pm > hi_minor)
                break;
        }
        plot_at(m, minor);
    }
}

// ---- plain blits -------------------------------------------------------------------------------------------------

void MemoryImage::Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode)
{
    blit(src, x, y, srcRect, color, drawMode, false);
}

void MemoryImage::BltMirror(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode)
{
    blit(src, x, y, srcRect, color, drawMode, true);
}

void MemoryImage::BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                       int drawMode)
{
    Rect s = srcRect;
    // Resolving here gives the image that holds the pixels and the rectangle in its coordinates;
    // BltRotated resolves again, which changes nothing for a holder without a parent. With an
    // angle of zero its bilinear sampling is what renders fractional positions.
    Image* holder = blit::resolve(src, s);
    BltRotated(holder, x, y, s, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::blit(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode, bool mirror)
{
    if (drawMode != 0 && drawMode != 1)
        return;
    Rect s = srcRect;
    // The cast gives null for a null source as well as for an image that is not a MemoryImage, and
    // both end the blit before anything is marked as changed.
    MemoryImage* source = dynamic_cast<MemoryImage*>(blit::resolve(src, s));
    if (!source || s.width <= 0 || s.height <= 0)
        return;

    // Clip the source rectangle to the source image first, then the destination to this image, moving the other
    // rectangle by the same amounts so that every remaining pixel receives the source pixel it would have received
    // unclipped. Mirrored, a cut on one side of the destination removes source columns at the other side.
    long long sx = s.x, sy = s.y, w = s.width, h = s.height, dx = x, dy = y;
    {
        // The amounts by which the source rectangle sticks out of the source image. They are
        // 64-bit, so negating or adding near the int limits cannot overflow.
        const long long left = std::max(0LL, -sx);
        const long long right = std::max(0LL, sx + w - source->GetWidth());
        const long long top = std::max(0LL, -sy);
        const long long bottom = std::max(0LL, sy + h - source->GetHeight());
        if (left + right >= w || top + bottom >= h)
            return;
        sx += left;
        w -= left + right;
        sy += top;
        h -= top + bottom;
        dy += top;
        // Mirrored, the first destination column shows the last source column, so only a cut on
        // the right moves the destination start. A rectangle at x = -2, 10 wide, loses two columns
        // on the left: the first pixel still comes from column 7, and only the width shrinks to 8.
        dx += mirror ? right : left;
    }
    {
        const long long left = std::max(0LL, -dx);
        const long long right = std::max(0LL, dx + w - mWidth);
        const long long top = std::max(0LL, -dy);
        const long long bottom = std::max(0LL, dy + h - mHeight);
        if (left + right >= w || top + bottom >= h)
            return;
        // The same exchange in the other direction. A mirrored source 10 wide drawn at x = -3
        // keeps its source start and has width 7, so the first visible pixel reads column 6, as
        // the fourth did before the cut.
        sx += mirror ? right : left;
        w -= left + right;
        sy += top;
        h -= top + bottom;
        dx += left;
        dy += top;
    }
    // After both cuts the values lie inside the two images, so narrowing them back to int loses
    // nothing.
    const Rect clipped(static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h));
    if (drawMode == 0)
        normal_blit(source, static_cast<int>(dx), static_cast<int>(dy), clipped, color, mirror);
    else
        additive_blit(source, static_cast<int>(dx), static_cast<int>(dy), clipped, color, mirror);
    BitsChanged();
}

// Both rectangles lie inside their images here.
void MemoryImage::normal_blit(MemoryImage* src, int x, int y, const Rect& s, const Color& color, bool mirror)
{
    const bool white = blit::is_white(color);
    // The fast path writes alpha 255 without working out a combined one, so it needs a destination
    // with neither transparency flag set, and no tint.
    const bool fast = white && !mHasTrans && !mHasAlpha;
    // Runs are followed towards higher source indices, while a mirrored row is read towards lower
    // ones, so a mirrored blit goes pixel by pixel.
    const std::uint8_t* runs = fast && !mirror ? src->GetRLAlphaData() : nullptr;
    const blit::SourcePixels sp(src);
    std::uint32_t* bits = GetBits();
    const int ca = channel(color.alpha), cr = channel(color.red), cg = channel(color.green), cb = channel(color.blue);

    for (int i = 0; i < s.height; ++i) {
        // Source rows are stepped by the source's width and destination rows by this image's; the
        // two must not be mixed.
        const std::size_t srow = static_cast<std::size_t>(s.y + i) * static_cast<std::size_t>(sp.width);
        std::uint32_t* drow = bits + static_cast<std::size_t>(y + i) * static_cast<std::size_t>(mWidth) + x;
        auto source_index = [&](int j) {
            return srow + static_cast<std::size_t>(mirror ? s.x + s.width - 1 - j : s.x + j);
        };

        if (fast) {
            // The destination is opaque: opaque runs are copied, transparent runs skipped, the rest blended.
            auto blend_opaque = [&](std::uint32_t& d, std::uint32_t p) {
                const int sa = static_cast<int>(p >> 24);
                // Red and green are summed before dividing, but blue divides each part separately
                // and can come out one lower. White over white at alpha 128 gives 255 for red and
                // 254 for blue.
                d = pack(255, (ch_of(d, 16) * (256 - sa) + ch_of(p, 16) * sa) / 256,
                         (ch_of(d, 8) * (256 - sa) + ch_of(p, 8) * sa) / 256,
                         ch_of(d, 0) * (256 - sa) / 256 + ch_of(p, 0) * sa / 256);
            };
            if (runs) {
                int j = 0;
                while (j < s.width) {
                    const std::size_t si = source_index(j);
                    // A run is held to at least one, so that a zero entry cannot stall the loop,
                    // and to what is left of the clipped row, since the stored run may go on
                    // beyond it.
                    const int run = std::min(std::max(1, static_cast<int>(runs[si])), s.width - j);
                    // The first pixel's alpha decides for the whole run: 255 copies, 0 skips, and
                    // anything else blends each pixel with its own alpha.
                    const int sa = static_cast<int>(sp.at(si) >> 24);
                    if (sa == 255) {
                        // Stored pixels are copied as a block, with memmove because source and
                        // destination may be overlapping parts of one image. Palettized pixels
                        // have to be looked up one at a time.
                        if (sp.bits)
                            std::memmove(drow + j, sp.bits + si, static_cast<std::size_t>(run) * 4);
                        else
                            for (int k = 0; k < run; ++k)
                                drow[j + k] = sp.at(si + k);
                    } else if (sa != 0) {
                        for (int k = 0; k < run; ++k)
                            blend_opaque(drow[j + k], sp.at(si + k));
                    }
                    j += run;
                }
            } else {
                for (int j = 0; j < s.width; ++j) {
                    const std::uint32_t p = sp.at(source_index(j));
                    const int sa = static_cast<int>(p >> 24);
                    if (sa == 255)
                        drow[j] = p;
                    else if (sa != 0)
                        blend_opaque(drow[j], p);
                }
            }
            continue;
        }

        for (int j = 0; j < s.width; ++j) {
            const std::uint32_t p = sp.at(source_index(j));
            std::uint32_t& d = drow[j];
            const int da = static_cast<int>(d >> 24);
            if (white) {
                const int sa = static_cast<int>(p >> 24);
                // A clear source pixel leaves the destination alone, and skipping it also keeps
                // out from being zero in the division below when the destination is clear too.
                if (sa == 0)
                    continue;
                // The combined alpha, then the source's share of the colour, k. With both alphas
                // at 128, out is 128 + 63 = 191 and k is 32640 / 191 = 170. Over a clear pixel k
                // is 255, so the source colour takes nearly all the weight.
                const int out = da + (255 - da) * sa / 255;
                const int k = 255 * sa / out;
                d = pack(out, (ch_of(d, 16) * (256 - k) + ch_of(p, 16) * k) / 256,
                         (ch_of(d, 8) * (256 - k) + ch_of(p, 8) * k) / 256,
                         ch_of(d, 0) * (256 - k) / 256 + ch_of(p, 0) * k / 256);
            } else {
                // The colour's alpha scales the pixel's own first. The product can reach zero for
                // faint pixels, which is why v, not the source alpha, is tested before the
                // division.
                const int v = static_cast<int>(p >> 24) * ca / 255;
                if (v == 0)
                    continue;
                const int out = da + (255 - da) * v / 255;
                const int k = 255 * v / out;
                // The tint divides by 256, so a tint channel of 255 still lowers a source value of
                // 255 to 254 before it is blended.
                d = pack(out, ((ch_of(p, 16) * cr / 256) * k + ch_of(d, 16) * (256 - k)) / 256,
                         ((ch_of(p, 8) * cg / 256) * k + ch_of(d, 8) * (256 - k)) / 256,
                         ((ch_of(p, 0) * cb / 256) * k + ch_of(d, 0) * (256 - k)) / 256);
            }
        }
    }
}

void MemoryImage::additive_blit(MemoryImage* src, int x, int y, const Rect& s, const Color& color, bool mirror)
{
    const std::uint8_t* t = mApp->GetAdditiveTable();
    const bool white = blit::is_white(color);
    // Without this flag the source's alpha bytes are ignored, and a pixel whose alpha byte is 0
    // still adds its full colour.
    const bool src_alpha = src->HasAlpha();
    const blit::SourcePixels sp(src);
    std::uint32_t* bits = GetBits();
    const int ca = channel(color.alpha);
    // The colour's alpha is folded into its channels once for the whole blit: red 128 at alpha 128
    // gives kr = 64, which lets a source red of 255 add 63.
    const int kr = channel(color.red) * ca / 255, kg = channel(color.green) * ca / 255,
              kb = channel(color.blue) * ca / 255;

    for (int i = 0; i < s.height; ++i) {
        const std::size_t srow = static_cast<std::size_t>(s.y + i) * static_cast<std::size_t>(sp.width);
        std::uint32_t* drow = bits + static_cast<std::size_t>(y + i) * static_cast<std::size_t>(mWidth) + x;
        for (int j = 0; j < s.width; ++j) {
            const std::uint32_t p = sp.at(srow + static_cast<std::size_t>(mirror ? s.x + s.width - 1 - j : s.x + j));
            std::uint32_t& d = drow[j];
            const int sa = static_cast<int>(p >> 24);
            int r, g, b;
            if (white && src_alpha) {
                r = ch_of(p, 16) * sa / 256;
                g = ch_of(p, 8) * sa / 256;
                b = ch_of(p, 0) * sa / 256;
            } else if (white) {
                r = ch_of(p, 16);
                g = ch_of(p, 8);
                b = ch_of(p, 0);
            } else if (src_alpha) {
                // The largest product, 255 x 255 x 255, is about 16.6 million and fits an int, so
                // the single division at the end loses less than two would.
                r = ch_of(p, 16) * kr * sa / 65536;
                g = ch_of(p, 8) * kg * sa / 65536;
                b = ch_of(p, 0) * kb * sa / 65536;
            } else {
                r = ch_of(p, 16) * kr / 256;
                g = ch_of(p, 8) * kg / 256;
                b = ch_of(p, 0) * kb / 256;
            }
            // Each index is at most 255 + 255 = 510, the same table range that additive lines use.
            // Only the colour channels change; the destination keeps its alpha.
            d = (d & 0xFF000000u) | pack(0, t[ch_of(d, 16) + r], t[ch_of(d, 8) + g], t[ch_of(d, 0) + b]);
        }
    }
}

} // namespace Kite
