// Rotated, stretched and matrix blits and textured triangles of memory images, in software. The rotation samples
// bilinearly in 16.16 fixed point; the stretch has a nearest-pixel filter and a separable smooth one; matrix blits
// and triangles go through the polygon rasteriser.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "appframework/blits/blit_rows.h"
#include "appframework/blits/blit_support.h"
#include "appframework/image/memory_image.h"

namespace Kite {

using blit::ch_of;
using blit::channel;
using blit::pack;
using blit::trunc_int;

namespace {

bool finite_all(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Cuts a rectangle to the image; reports the amounts cut on the left and top. False when nothing is left.
bool cut_to_image(Rect& r, int width, int height, long long* left_cut = nullptr, long long* top_cut = nullptr)
{
    if (r.width <= 0 || r.height <= 0)
        return false;
    const long long left = std::max(0LL, -static_cast<long long>(r.x));
    const long long top = std::max(0LL, -static_cast<long long>(r.y));
    const long long right = std::max(0LL, static_cast<long long>(r.x) + r.width - width);
    const long long bottom = std::max(0LL, static_cast<long long>(r.y) + r.height - height);
    if (left + right >= r.width || top + bottom >= r.height)
        return false;
    r = Rect(static_cast<int>(r.x + left), static_cast<int>(r.y + top), static_cast<int>(r.width - left - right),
             static_cast<int>(r.height - top - bottom));
    if (left_cut)
        *left_cut = left;
    if (top_cut)
        *top_cut = top;
    return true;
}

// A float times 65536, truncated, held to a range where the 16.16 steps below cannot overflow 64 bits.
std::int64_t to_fixed(double v)
{
    const double f = v * 65536.0;
    if (!(f == f))
        return 0;
    if (f > 4e15)
        return static_cast<std::int64_t>(4e15);
    if (f < -4e15)
        return static_cast<std::int64_t>(-4e15);
    return static_cast<std::int64_t>(f);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) // b > 0
{
    std::int64_t q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) // b > 0
{
    return -floor_div(-a, b);
}

// Per-channel sums of the smooth stretch: blue, green, red, alpha.
using Sum = std::array<std::uint32_t, 4>;

void add_weighted(Sum& out, std::uint32_t p, std::int64_t weight)
{
    if (weight <= 0)
        return;
    const auto w = static_cast<std::uint32_t>(weight);
    out[0] += (p & 0xFF) * w;
    out[1] += ((p >> 8) & 0xFF) * w;
    out[2] += ((p >> 16) & 0xFF) * w;
    out[3] += (p >> 24) * w;
}

void add_weighted(Sum& out, const Sum& in, std::int64_t weight)
{
    if (weight <= 0)
        return;
    const auto w = static_cast<std::uint32_t>(weight);
    for (int c = 0; c < 4; ++c)
        out[c] += in[c] * w;
}

// Intermediates above this many elements (16 bytes each) are refused rather than allocated.
constexpr std::size_t MaxStretchElements = std::size_t{1} << 26;

} // namespace

int MemoryImage::raster_format() const { return mForcedMode && !mHasAlpha && !mHasTrans ? 0x888 : 0x8888; }

// ---- rotation ----------------------------------------------------------------------------------------------------

// Long on purpose: the rotated blit's clipping, bounds and per-span sampling share the transformed corners and
// the span limits, and the inner loop must stay one piece for speed.
void MemoryImage::BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                             int drawMode, double angle, float centerX, float centerY)
{
    Rect s = srcRect;
    MemoryImage* source = dynamic_cast<MemoryImage*>(blit::resolve(src, s));
    if (!source || !finite_all({x, y, angle, centerX, centerY}))
        return;
    // A source rectangle reaching outside the source image is cut to it; the position and centre move with the
    // corner, so the part that remains lands where it would have landed.
    long long left = 0, top = 0;
    if (!cut_to_image(s, source->GetWidth(), source->GetHeight(), &left, &top))
        return;
    x += static_cast<float>(left);
    centerX -= static_cast<float>(left);
    y += static_cast<float>(top);
    centerY -= static_cast<float>(top);

    const float w = static_cast<float>(s.width);
    const float h = static_cast<float>(s.height);
    {
        // The bounds use the angle rounded to single precision.
        const float cb = std::cos(static_cast<float>(angle));
        const float sb = std::sin(static_cast<float>(angle));
        double min_x = 10000000.0, min_y = 10000000.0, max_x = -10000000.0, max_y = -10000000.0;
        const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        for (const auto& c : corners) {
            const float px = c[0] - centerX;
            const float py = c[1] - centerY;
            const double X = x + centerX + cb * px + sb * py;
            const double Y = y + centerY - sb * px + cb * py;
            min_x = std::min(min_x, X);
            max_x = std::max(max_x, X);
            min_y = std::min(min_y, Y);
            max_y = std::max(max_y, Y);
        }
        const DRect box = DRect(min_x, min_y, max_x - min_x, max_y - min_y)
                              .Intersection(DRect(clip.x, clip.y, clip.width, clip.height))
                              .Intersection(DRect(0, 0, mWidth, mHeight));
        if (!(box.width > 0 && box.height > 0))
            return;

        const float cs = static_cast<float>(std::cos(angle));
        const float sn = static_cast<float>(std::sin(angle));
        const std::int64_t du = to_fixed(cs);
        const std::int64_t dv = to_fixed(sn);
        const std::int64_t W = s.width;
        const std::int64_t H = s.height;
        const int x0 = trunc_int(box.x);
        const int y0 = trunc_int(box.y);
        const std::int64_t span = trunc_int(box.width - 1);

        const bool white = blit::is_white(color);
        const int ca = channel(color.alpha);
        const int cc[3] = {channel(color.blue), channel(color.green), channel(color.red)};
        const std::uint8_t* table = mApp->GetAdditiveTable();
        const blit::SourcePixels sp(source);
        std::uint32_t* bits = GetBits();

        for (int i = 0; static_cast<double>(i) < box.height; ++i) {
            const int Y = y0 + i;
            if (Y < 0 || Y >= mHeight)
                continue;
            const float A = static_cast<float>(x0) - centerX - x;
            const float B = static_cast<float>(Y) - centerY - y;
            const std::int64_t U = to_fixed(A * cs - B * sn + centerX);
            const std::int64_t V = to_fixed(A * sn + B * cs + centerY);

            // The span whose samples (and their right and lower neighbours) lie inside the source rectangle.
            std::int64_t first = 0;
            std::int64_t last = span;
            if (du < 0) {
                if ((U >> 16) < 0)
                    continue;
                first = std::max(first, ((W << 16) - U - 0x27FFF) / du);
                last = std::min(last, (0x7FFF - U) / du);
            } else if (du > 0) {
                if ((U >> 16) >= W - 1)
                    continue;
                first = std::max(first, (0x10000 - U) / du);
                last = std::min(last, ((W << 16) - U - 0x17FFF) / du);
            } else if (U < 0 || U >= (W << 16) - 0x10000) {
                continue;
            }
            if (dv < 0) {
                if ((V >> 16) < 0)
                    continue;
                first = std::max(first, ((H << 16) - V - 0x27FFF) / dv);
                last = std::min(last, -(V / dv));
            } else if (dv > 0) {
                if ((V >> 16) >= H - 1)
                    continue;
                first = std::max(first, (0x10000 - V) / dv);
                last = std::min(last, ((H << 16) - V - 0x17FFF) / dv);
            } else if (V < 0 || V >= (H << 16) - 0x10000) {
                continue;
            }
            // Never outside this image either.
            first = std::max<std::int64_t>(first, -static_cast<std::int64_t>(x0));
            last = std::min<std::int64_t>(last, static_cast<std::int64_t>(mWidth) - 1 - x0);
            if (first > last)
                continue;

            std::uint32_t* row = bits + static_cast<std::size_t>(Y) * static_cast<std::size_t>(mWidth);
            for (std::int64_t k = first; k <= last; ++k) {
                const std::int64_t u = U + k * du;
                const std::int64_t v = V + k * dv;
                const std::int64_t iu = u >> 16;
                const std::int64_t iv = v >> 16;
                if (iu < 0 || iv < 0 || iu > W - 2 || iv > H - 2)
                    continue; // the span limits already exclude this; kept so no read can leave the rectangle
                const int tx = s.x + static_cast<int>(iu);
                const int ty = s.y + static_cast<int>(iv);
                const std::uint32_t p[4] = {sp.at(tx, ty), sp.at(tx + 1, ty), sp.at(tx, ty + 1), sp.at(tx + 1, ty + 1)};
                const std::uint32_t fx = (static_cast<std::uint32_t>(u) & 0xFFFEu) + 1;
                const std::uint32_t fy = (static_cast<std::uint32_t>(v) & 0xFFFEu) + 1;
                std::uint32_t wgt[4] = {
                    ((((0x10000u - fx) * (0x10000u - fy)) >> 16) * (p[0] >> 24)) >> 16,
                    (((fx * (0x10000u - fy)) >> 16) * (p[1] >> 24)) >> 16,
                    ((((0x10000u - fx) * fy) >> 16) * (p[2] >> 24)) >> 16,
                    (((fx * fy) >> 16) * (p[3] >> 24)) >> 16,
                };
                if (!white && drawMode == 0)
                    for (auto& wv : wgt)
                        wv = (wv * static_cast<std::uint32_t>(ca)) >> 8;
                const std::uint32_t total = wgt[0] + wgt[1] + wgt[2] + wgt[3];
                if (total == 0)
                    continue;
                // Channel sums, premultiplied by total / 256: blue, green, red.
                int S[3];
                for (int c = 0; c < 3; ++c) {
                    const int shift = 8 * c;
                    std::uint32_t sum = 0;
                    for (int t = 0; t < 4; ++t)
                        sum += ((p[t] >> shift) & 0xFF) * wgt[t];
                    S[c] = static_cast<int>(sum / 256);
                }
                std::uint32_t& d = row[x0 + k];
                if (drawMode == 0) {
                    if (!white)
                        for (int c = 0; c < 3; ++c)
                            S[c] = S[c] * (cc[c] + 1) / 256;
                    const int a = static_cast<int>(total);
                    if (a > 250) {
                        d = pack(255, S[2], S[1], S[0]);
                    } else {
                        const int da = static_cast<int>(d >> 24);
                        const int keep = 256 - a;
                        const int t = ((256 - da) * keep) >> 8;
                        const int D = 256 - t;
                        int out[3];
                        for (int c = 0; c < 3; ++c)
                            out[c] = std::min(255, ((((ch_of(d, 8 * c) * da) >> 8) * keep) + 256 * S[c]) / D);
                        d = pack(255 - t, out[2], out[1], out[0]);
                    }
                } else {
                    int add[3];
                    for (int c = 0; c < 3; ++c)
                        add[c] = white ? S[c] : S[c] * (cc[c] * ca / 255) / 256;
                    d = (d & 0xFF000000u) |
                        pack(0, table[ch_of(d, 16) + add[2]], table[ch_of(d, 8) + add[1]], table[ch_of(d, 0) + add[0]]);
                }
            }
        }
    }
    BitsChanged();
}

// ---- stretching --------------------------------------------------------------------------------------------------

namespace {

// One source pixel p of the nearest stretch over the destination pixel d.
inline std::uint32_t stretch_over(std::uint32_t d, std::uint32_t p)
{
    const int sa = static_cast<int>(p >> 24);
    if (sa == 0)
        return d;
    if (sa == 255)
        return blit::stretch_opaque(d, p);
    const int da = static_cast<int>(d >> 24);
    // Over an opaque pixel (most of what is drawn over) the general formula gives out = 255 and k = sa: the same
    // values without its two divisions.
    const int out = da == 255 ? 255 : da + (255 - da) * sa / 255;
    const int k = da == 255 ? sa : 255 * sa / out;
    return pack(out, (ch_of(d, 16) * (256 - k) + ch_of(p, 16) * k) / 256,
                (ch_of(d, 8) * (256 - k) + ch_of(p, 8) * k) / 256, (ch_of(d, 0) * (256 - k) + ch_of(p, 0) * k) / 256);
}

// The source pixels of a row's destination columns. Four loads are issued before their four stores, which a store
// through the output could otherwise hold back (the compiler must assume it may change the column table).
void gather(std::uint32_t* out, const std::uint32_t* source_row, const int* column, int width)
{
    int j = 0;
    for (; j + 4 <= width; j += 4) {
        const std::uint32_t p0 = source_row[column[j]], p1 = source_row[column[j + 1]];
        const std::uint32_t p2 = source_row[column[j + 2]], p3 = source_row[column[j + 3]];
        out[j] = p0;
        out[j + 1] = p1;
        out[j + 2] = p2;
        out[j + 3] = p3;
    }
    for (; j < width; ++j)
        out[j] = source_row[column[j]];
}

void gather(std::uint32_t* out, const std::uint8_t* index_row, const std::uint32_t* palette, const int* column,
            int width)
{
    for (int j = 0; j < width; ++j)
        out[j] = palette[index_row[column[j]]];
}

} // namespace

void MemoryImage::StretchBlt(Image* src, const Rect& dest, const Rect& srcRect, const Rect& clip, const Color& color,
                             int drawMode, bool fastStretch)
{
    Rect s = srcRect;
    MemoryImage* source = dynamic_cast<MemoryImage*>(blit::resolve(src, s));
    // An empty destination would give ratios of infinity or NaN.
    if (!source || dest.width <= 0 || dest.height <= 0 || s.width <= 0 || s.height <= 0)
        return;
    Rect c = dest.Intersection(clip).Intersection(Rect(0, 0, mWidth, mHeight));

    const int SW = source->GetWidth();
    const int SH = source->GetHeight();
    if (s.x < 0 || s.y < 0 || static_cast<long long>(s.x) + s.width > SW ||
        static_cast<long long>(s.y) + s.height > SH) {
        // Keep only the destination pixels whose whole source footprint lies inside the source image.
        const std::int64_t dw = dest.width, dh = dest.height;
        const std::int64_t xlo = dest.x + ceil_div(-static_cast<std::int64_t>(s.x) * dw, s.width);
        const std::int64_t xhi = dest.x + floor_div((SW - static_cast<std::int64_t>(s.x)) * dw, s.width);
        const std::int64_t ylo = dest.y + ceil_div(-static_cast<std::int64_t>(s.y) * dh, s.height);
        const std::int64_t yhi = dest.y + floor_div((SH - static_cast<std::int64_t>(s.y)) * dh, s.height);
        const std::int64_t l = std::max<std::int64_t>(c.x, xlo);
        const std::int64_t r = std::min<std::int64_t>(static_cast<std::int64_t>(c.x) + c.width, xhi);
        const std::int64_t t = std::max<std::int64_t>(c.y, ylo);
        const std::int64_t b = std::min<std::int64_t>(static_cast<std::int64_t>(c.y) + c.height, yhi);
        if (r <= l || b <= t)
            return;
        c = Rect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t));
    }

    const double rx = static_cast<double>(s.width) / dest.width;
    const double ry = static_cast<double>(s.height) / dest.height;
    const double sx = s.x + rx * (c.x - dest.x);
    const double sy = s.y + ry * (c.y - dest.y);
    const double sw = s.width + rx * (static_cast<double>(c.width) - dest.width);
    const double sh = s.height + ry * (static_cast<double>(c.height) - dest.height);
    if (!(sw > 0 && sh > 0) || c.width <= 0 || c.height <= 0)
        return;
    if (fastStretch)
        fast_stretch(source, c, sx, sy, sw, sh, color);
    else
        smooth_stretch(source, c, sx, sy, sw, sh, drawMode);
}

void MemoryImage::fast_stretch(MemoryImage* src, const Rect& c, double sx, double sy, double sw, double sh,
                               const Color& color)
{
    if (blit::is_white(color)) {
        const blit::SourcePixels sp(src);
        std::uint32_t* bits = GetBits();
        const double step_x = sw / c.width;
        const double step_y = sh / c.height;
        // The source column of each destination column is the same on every row. The buffers stay with the thread:
        // a small stretch (a sprite, an icon) costs little more than the allocations would.
        thread_local std::vector<int> columns;
        thread_local std::vector<std::uint32_t> line;
        columns.resize(static_cast<std::size_t>(c.width));
        line.resize(static_cast<std::size_t>(c.width));
        for (int j = 0; j < c.width; ++j)
            columns[j] = std::clamp(trunc_int(sx + j * step_x), 0, sp.width - 1);
        if (src == this) {
            // Reading what this stretch has just written: pixel by pixel, in order.
            for (int i = 0; i < c.height; ++i) {
                const int ty = std::clamp(trunc_int(sy + i * step_y), 0, sp.height - 1);
                std::uint32_t* row = bits + static_cast<std::size_t>(c.y + i) * static_cast<std::size_t>(mWidth) + c.x;
                for (int j = 0; j < c.width; ++j)
                    row[j] = stretch_over(row[j], sp.at(columns[j], ty));
            }
            BitsChanged();
            return;
        }
        // The source row is gathered once into the destination's columns and reused while the destination rows
        // map to it; a row that is wholly opaque then blends without any per-pixel test.
        // Locals, not the rectangle's fields: pixel stores may alias an int, which would keep the loops from being
        // vectorised.
        const int width = c.width;
        std::uint32_t* const cached = line.data();
        const int* const column = columns.data();
        const bool repeating = blit::columns_repeat_by_eight(column, width);
        int line_row = -1;
        bool line_opaque = false;
        for (int i = 0; i < c.height; ++i) {
            const int ty = std::clamp(trunc_int(sy + i * step_y), 0, sp.height - 1);
            if (ty != line_row) {
                const std::size_t source_row = static_cast<std::size_t>(ty) * static_cast<std::size_t>(sp.width);
                if (sp.palettized())
                    gather(cached, sp.indices + source_row, sp.palette, column, width);
                else if (repeating)
                    blit::gather_repeating_row(cached, sp.bits + source_row, sp.width, column, width);
                else
                    gather(cached, sp.bits + source_row, column, width);
                // Its own pass, so that it runs several pixels at a time.
                std::uint32_t all = 0xFFFFFFFFu;
                for (int j = 0; j < width; ++j)
                    all &= cached[j];
                line_row = ty;
                line_opaque = (all >> 24) == 0xFFu;
            }
            std::uint32_t* row = bits + static_cast<std::size_t>(c.y + i) * static_cast<std::size_t>(mWidth) + c.x;
            if (line_opaque) {
                blit::stretch_opaque_row(row, cached, width);
            } else {
                for (int j = 0; j < width; ++j)
                    row[j] = stretch_over(row[j], cached[j]);
            }
        }
    }
    BitsChanged();
}

// Long on purpose: the filtered stretch's two passes and its output share the source window and the
// intermediate rows; each pass is marked below.
void MemoryImage::smooth_stretch(MemoryImage* src, const Rect& c, double sx, double sy, double sw, double sh,
                                 int drawMode)
{
    const int SW = src->GetWidth();
    const int SH = src->GetHeight();
    const int dw = c.width;
    const int dh = c.height;

    // The window of source pixels that the clipped source touches, cut to the image.
    long long x0 = static_cast<long long>(std::floor(sx));
    long long y0 = static_cast<long long>(std::floor(sy));
    long long cols = static_cast<long long>(std::ceil(sx - static_cast<double>(x0) + sw));
    long long rows = static_cast<long long>(std::ceil(sy - static_cast<double>(y0) + sh));
    x0 = std::max(0LL, x0);
    y0 = std::max(0LL, y0);
    cols = std::min<long long>(cols, SW - x0);
    rows = std::min<long long>(rows, SH - y0);
    if (cols < 1 || rows < 1)
        return;

    const std::size_t stride = static_cast<std::size_t>(dw) + 4;
    const std::size_t first_size = static_cast<std::size_t>(rows) * stride;
    const std::size_t second_size = (static_cast<std::size_t>(dh) + 4) * stride;
    if (first_size > MaxStretchElements || second_size > MaxStretchElements)
        return; // far larger than any picture drawn; refuse instead of taking gigabytes
    std::vector<Sum> first(first_size, Sum{});
    std::vector<Sum> second(second_size, Sum{});

    const blit::SourcePixels sp(src);
    const long long last_col = x0 + cols - 1;

    // Horizontal pass: one intermediate row per window row; output column c lands in column c + 1.
    for (long long r = 0; r < rows; ++r) {
        Sum* out = &first[static_cast<std::size_t>(r) * stride];
        const int ty = static_cast<int>(y0 + r);
        auto pixel = [&](long long col) { return sp.at(static_cast<int>(col), ty); };
        if (sw < dw) {
            const double step = dw == 1 ? sw : (sw - 1) / (dw - 1);
            for (int col = 0; col < dw; ++col) {
                const double pos = sx + col * step;
                long long i = static_cast<long long>(pos);
                double f = pos - static_cast<double>(i);
                if (i < x0 || i > last_col) {
                    i = std::clamp(i, x0, last_col);
                    f = 0;
                }
                const std::int64_t wl = static_cast<std::int64_t>((1 - f) * 257);
                const std::uint32_t p0 = pixel(i);
                add_weighted(out[col + 1], p0, wl);
                add_weighted(out[col + 1], i == last_col ? p0 : pixel(i + 1), 257 - wl);
            }
        } else {
            const double scale = dw / sw;
            for (long long k = 0; k < cols; ++k) {
                const double p = (static_cast<double>(x0) - sx) * scale + 1 + static_cast<double>(k) * scale;
                const double q = p + scale;
                const long long tp = static_cast<long long>(p);
                const long long tq = static_cast<long long>(q);
                const std::uint32_t px = pixel(x0 + k);
                auto add = [&](long long col, double weight) {
                    if (col >= 0 && col < static_cast<long long>(stride))
                        add_weighted(out[col], px, static_cast<std::int64_t>(weight));
                };
                if (tp == tq) {
                    add(tp, scale * 257);
                } else {
                    add(tp, (static_cast<double>(tq) - p) * 257);
                    add(tp + 1, (q - static_cast<double>(tq)) * 257);
                }
            }
        }
    }

    // Vertical pass: output row r lands in row r + 1.
    auto add_row = [&](long long to, long long from, std::int64_t weight) {
        if (to < 0 || to >= dh + 4 || weight <= 0)
            return;
        Sum* o = &second[static_cast<std::size_t>(to) * stride];
        const Sum* in = &first[static_cast<std::size_t>(from) * stride];
        for (std::size_t col = 0; col < stride; ++col)
            add_weighted(o[col], in[col], weight);
    };
    if (sh < dh) {
        const double step = dh == 1 ? sh : (sh - 1) / (dh - 1);
        for (int r = 0; r < dh; ++r) {
            const double pos = (sy - std::trunc(sy)) + r * step;
            long long i = static_cast<long long>(pos);
            double f = pos - static_cast<double>(i);
            if (i < 0 || i > rows - 1) {
                i = std::clamp(i, 0LL, rows - 1);
                f = 0;
            }
            const std::int64_t wt = static_cast<std::int64_t>((1 - f) * 256);
            add_row(r + 1, i, wt);
            add_row(r + 1, i == rows - 1 ? i : i + 1, 256 - wt);
        }
    } else {
        const double scale = dh / sh;
        for (long long k = 0; k < rows; ++k) {
            const double p = (static_cast<double>(y0) - sy) * scale + 1 + static_cast<double>(k) * scale;
            const double q = p + scale;
            const double fp = std::floor(p);
            const double fq = std::floor(q);
            if (fp == fq) {
                add_row(static_cast<long long>(fp), k, static_cast<std::int64_t>(scale * 256));
            } else {
                add_row(static_cast<long long>(fp), k, static_cast<std::int64_t>((fq - p) * 256));
                add_row(static_cast<long long>(fp) + 1, k, static_cast<std::int64_t>((q - fq) * 256));
            }
        }
    }

    // Output: the filtered pixel replaces (mode 3, 32-bit sources) or blends over with its own alpha.
    const bool replace = drawMode == 3 && !sp.palettized();
    std::uint32_t* bits = GetBits();
    for (int r = 0; r < dh; ++r) {
        const Sum* in = &second[static_cast<std::size_t>(r + 1) * stride + 1];
        std::uint32_t* row = bits + static_cast<std::size_t>(c.y + r) * static_cast<std::size_t>(mWidth) + c.x;
        for (int col = 0; col < dw; ++col) {
            const int b = static_cast<int>(std::min<std::uint32_t>(255, in[col][0] >> 16));
            const int g = static_cast<int>(std::min<std::uint32_t>(255, in[col][1] >> 16));
            const int rd = static_cast<int>(std::min<std::uint32_t>(255, in[col][2] >> 16));
            const int a = static_cast<int>(std::min<std::uint32_t>(255, in[col][3] >> 16));
            std::uint32_t& d = row[col];
            if (replace) {
                d = pack(a, rd, g, b);
                continue;
            }
            if (a == 0)
                continue;
            const int da = static_cast<int>(d >> 24);
            d = pack(da + (255 - da) * a / 255, rd * a / 256 + ch_of(d, 16) * (256 - a) / 256,
                     g * a / 256 + ch_of(d, 8) * (256 - a) / 256, b * a / 256 + ch_of(d, 0) * (256 - a) / 256);
        }
    }
    BitsChanged();
}

// ---- matrix blits and textured triangles -------------------------------------------------------------------------

void MemoryImage::BltMatrix(Image* src, float x, float y, const Matrix3x3& matrix, const Rect& clip, const Color& color,
                            int drawMode, const Rect& srcRect, bool blend)
{
    Rect s = srcRect;
    MemoryImage* source = dynamic_cast<MemoryImage*>(blit::resolve(src, s));
    PolygonRasteriser rasterise = GetPolygonRasteriser();
    Rect c = s;
    if (source && rasterise && cut_to_image(c, source->GetWidth(), source->GetHeight())) {
        const float W = static_cast<float>(source->GetWidth());
        const float H = static_cast<float>(source->GetHeight());
        // The source rectangle is centred on the origin; a part cut away outside the source image leaves the
        // remaining quad where it was.
        const float hw = static_cast<float>(s.width) * 0.5f;
        const float hh = static_cast<float>(s.height) * 0.5f;
        const float left = -hw + static_cast<float>(c.x - s.x);
        const float right = left + static_cast<float>(c.width);
        const float top = -hh + static_cast<float>(c.y - s.y);
        const float bottom = top + static_cast<float>(c.height);
        const float uL = static_cast<float>(c.x) / W;
        const float uR = static_cast<float>(c.x + c.width) / W;
        const float vT = static_cast<float>(c.y) / H;
        const float vB = static_cast<float>(c.y + c.height) / H;
        PolygonVertex v[4] = {
            {left, top, uL, vT, 0xFFFFFFFFu},
            {right, top, uR, vT, 0xFFFFFFFFu},
            {left, bottom, uL, vB, 0xFFFFFFFFu},
            {right, bottom, uR, vB, 0xFFFFFFFFu},
        };
        for (PolygonVertex& p : v) {
            const float px = p.x;
            const float py = p.y;
            p.x = matrix.m00 * px + matrix.m01 * py + matrix.m02 + (x - 0.5f);
            p.y = matrix.m10 * px + matrix.m11 * py + matrix.m12 + (y - 0.5f);
        }
        rasterise(v, 4, source, color, drawMode, clip.Intersection(Rect(0, 0, mWidth, mHeight)), GetBits(), mWidth * 4,
                  raster_format(), blend, false);
    }
    BitsChanged();
}

void MemoryImage::BltTrianglesTex(Image* texture, const TriangleVertex* triangles, int count, const Rect& clip,
                                  const Color& color, int drawMode, float tx, float ty, bool blend)
{
    float u_offset = 0, v_offset = 0, u_scale = 1, v_scale = 1;
    Image* holder = texture;
    if (texture && texture->GetParent()) {
        // A view maps the texture coordinates into its rectangle of the parent.
        Rect r(0, 0, texture->GetWidth(), texture->GetHeight());
        holder = blit::resolve(texture, r);
        const float pw = static_cast<float>(holder->GetWidth());
        const float ph = static_cast<float>(holder->GetHeight());
        if (pw > 0 && ph > 0) {
            u_offset = static_cast<float>(r.x) / pw;
            v_offset = static_cast<float>(r.y) / ph;
            u_scale = static_cast<float>(r.width) / pw;
            v_scale = static_cast<float>(r.height) / ph;
        }
    }
    DrawTexturedTriangles(holder, triangles, count, clip.Intersection(Rect(0, 0, mWidth, mHeight)), color, drawMode,
                          GetBits(), mWidth * 4, raster_format(), tx, ty, blend, u_offset, v_offset, u_scale, v_scale);
    BitsChanged();
}

} // namespace Kite
