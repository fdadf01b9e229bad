/*
 * Draws horizontal, vertical and sloped lines, cut to the operation's rectangle, in one colour. An
 * operation's on_rgb copies itself into an implementation for the layout and applies that to the
 * destination; the implementation's own on_rgb then calls the drawing routine for the pixel size.
 * Each routine clips the segment, locks just the box around what is left, and stores pixels
 * relative to that box. Segments include both end points, while rectangles exclude their right and
 * bottom, which explains the ones added and subtracted throughout. Axis-parallel lines use
 * integers, sloped lines floats.
 */
#include "imaging/lines.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace oxlin::g {

namespace {

// The limits may come in either order, and both count as inside.
template <class T>
bool between(T v, T a, T b)
{
    return a <= b ? (a <= v && v <= b) : (b <= v && v <= a);
}

// True when v lies strictly on one side of both a and b.
template <class T>
bool strictly_outside(T v, T a, T b)
{
    return (v > a && v > b) || (v < a && v < b);
}

// Finds where s crosses row e between columns ex0 and ex1. A vertical segment is handled first
// because its slope would divide by zero. Otherwise the row is put into the line's equation: (0,
// 0) to (10, 5) has k = 0.5 and meets row 2 at x = 0 + 2 / 0.5 = 4. A slope of 0 reports no hit,
// even for a segment lying on the row; clip() cuts such lines at the left and right edges.
template <class T>
bool horizontal_edge(const Segment<T>& s, T e, T ex0, T ex1, Point<T>* out)
{
    if (s.x0 == s.x1) {
        if (ex0 <= s.x0 && s.x0 <= ex1 && between(e, s.y0, s.y1)) {
            *out = Point<T>{s.x0, e};
            return true;
        }
        return false;
    }
    if (strictly_outside(e, s.y0, s.y1))
        return false;
    const bool forward = s.x0 <= s.x1;
    const T xa = forward ? s.x0 : s.x1, ya = forward ? s.y0 : s.y1;
    const T xb = forward ? s.x1 : s.x0, yb = forward ? s.y1 : s.y0;
    const T k = (yb - ya) / (xb - xa);
    if (k == 0)
        return false;
    const T x = xa + (e - ya) / k;
    if (ex0 <= x && x <= ex1) {
        *out = Point<T>{x, e};
        return true;
    }
    return false;
}

template <class T>
bool vertical_edge(const Segment<T>& s, T e, T ey0, T ey1, Point<T>* out)
{
    // A vertical segment is parallel to the edge and has no finite slope; clip() cuts it with
    // horizontal_edge() alone.
    if (s.x0 == s.x1)
        return false;
    if (strictly_outside(e, s.x0, s.x1))
        return false;
    const bool forward = s.x0 <= s.x1;
    const T xa = forward ? s.x0 : s.x1, ya = forward ? s.y0 : s.y1;
    const T xb = forward ? s.x1 : s.x0, yb = forward ? s.y1 : s.y0;
    const T k = (yb - ya) / (xb - xa);
    const T y = ya + k * (e - xa);
    if (ey0 <= y && y <= ey1) {
        *out = Point<T>{e, y};
        return true;
    }
    return false;
}

// Cuts s to the pixels of r and returns false, with out untouched, when no part is found inside.
// The segment is first turned to run left to right, so the result's ends may be swapped against s.
// The cutting edges are the last column and row inside r, not its exclusive limits: in a rectangle
// of 0 to 10, a line from (-3, 4) to (12, 4) becomes (0, 4) to (9, 4).
template <class T>
bool clip(const Segment<T>& s, const Rect& r, Segment<T>* out)
{
    const T left = static_cast<T>(r.left), top = static_cast<T>(r.top);
    const T right = static_cast<T>(r.right), bottom = static_cast<T>(r.bottom);
    const T last_col = right - 1, last_row = bottom - 1;
    auto inside = [&](T x, T y) { return left <= x && x < right && top <= y && y < bottom; };

    Segment<T> c = s;
    if (c.x0 > c.x1)
        c = Segment<T>{s.x1, s.y1, s.x0, s.y0};
    Point<T> first{}, second{}, p{};
    bool found_first = false, found_second = false;
    if (inside(c.x0, c.y0)) {
        first = Point<T>{c.x0, c.y0};
        found_first = true;
        if (inside(c.x1, c.y1)) {
            *out = c;
            return true;
        }
    }
    if (inside(c.x1, c.y1)) {
        second = Point<T>{c.x1, c.y1};
        found_second = true;
    }
    auto try_first = [&](bool hit) {
        if (hit) {
            first = p;
            found_first = true;
        }
    };
    auto try_second = [&](bool hit) {
        if (hit) {
            second = p;
            found_second = true;
        }
    };
    // Running left to right, a line enters through the left edge and leaves through the right one.
    // The direction of y decides the other pair: when y grows it enters at the top and leaves at
    // the bottom, otherwise the reverse. A level line takes the second branch, where only the
    // vertical edges can hit.
    if (c.y0 < c.y1) {
        try_first(horizontal_edge(c, top, left, last_col, &p));
        try_first(vertical_edge(c, left, top, last_row, &p));
        try_second(horizontal_edge(c, last_row, left, last_col, &p));
    } else {
        try_first(horizontal_edge(c, last_row, left, last_col, &p));
        try_first(vertical_edge(c, left, top, last_row, &p));
        try_second(horizontal_edge(c, top, left, last_col, &p));
    }
    try_second(vertical_edge(c, last_col, top, last_row, &p));
    if (!(found_first && found_second))
        return false;
    *out = Segment<T>{first.x, first.y, second.x, second.y};
    return true;
}

// Truncation toward zero that never leaves the int32 range (NaN gives 0).
std::int32_t trunc_to_int(float v)
{
    if (!(v == v))
        return 0;
    // This is the largest float below 2 to the power 31, so what passes the two range tests fits
    // the cast, which is undefined for values out of range.
    if (v >= 2147483520.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<std::int32_t>(v);
}

// Limits the value before narrowing, so a far coordinate stops at the int32 range instead of
// wrapping.
std::int32_t to_int32(LineInt v) { return static_cast<std::int32_t>(std::clamp<LineInt>(v, INT_MIN, INT_MAX)); }

// Stores into pixels of a lock; positions outside the locked rectangle are never written.
template <int Bytes>
class LinePlotter {
public:
    LinePlotter(const Image::Lock& lock, std::uint32_t colour) : lock_(lock), colour_(colour) {}

    void put(std::int32_t x, std::int32_t y) const
    {
        if (x < lock_.rect.left || x >= lock_.rect.right || y < lock_.rect.top || y >= lock_.rect.bottom)
            return;
        store_pixel<Bytes>(lock_.buffer + std::ptrdiff_t(y - lock_.rect.top) * lock_.pitch +
                               std::ptrdiff_t(x - lock_.rect.left) * Bytes,
                           colour_);
    }

private:
    // Held by reference, so the lock must outlive the plotter.
    const Image::Lock& lock_;
    std::uint32_t colour_;
};

template <int Bytes>
void draw_hline(Image& image, const Rect& r, std::uint32_t colour, std::int32_t x, std::int32_t y, std::int32_t length,
                std::uint32_t stipple)
{
    if (r.empty())
        return;
    // Both ends are drawn, so a length of 4 from x = 10 covers columns 10 to 14, and a negative
    // length runs to the left. The sum is formed in LineInt because x + length can exceed 32 bits.
    // With x = 10 and length = -3 the clipped start is column 7, the stipple turns by -3 & 31 =
    // 29, and column 10 again gets bit 0.
    Segment<LineInt> c;
    if (!clip_segment(Segment<LineInt>{x, y, LineInt(x) + length, y}, r, &c))
        return;
    const Rect bounds = segment_bounds(c);
    Image::Lock lock(image, &bounds, Image::lock_write);
    if (lock.buffer == nullptr)
        return;
    // Column X uses bit (X - x) mod 32 of the stipple, however the line is clipped or directed.
    const std::uint32_t pattern = std::rotr(stipple, static_cast<int>(static_cast<std::uint64_t>(c.x0 - x) & 31));
    const LineInt n = c.x1 - c.x0 + 1;
    std::uint8_t* p = lock.buffer;
    for (LineInt j = 0; j < n; ++j, p += Bytes)
        if ((pattern >> (j & 31)) & 1)
            store_pixel<Bytes>(p, colour);
}

template <int Bytes>
void draw_vline(Image& image, const Rect& r, std::uint32_t colour, std::int32_t x, std::int32_t y, std::int32_t length,
                std::uint32_t stipple)
{
    if (r.empty())
        return;
    Segment<LineInt> c;
    // Both ends share one x, so clip() never swaps them, and with a negative length c.y0 is the
    // lower end. For y = 10 and length = -3 the stipple is not turned, yet writing starts at row
    // 7, which therefore gets bit 0.
    if (!clip_segment(Segment<LineInt>{x, y, x, LineInt(y) + length}, r, &c))
        return;
    const Rect bounds = segment_bounds(c);
    Image::Lock lock(image, &bounds, Image::lock_write);
    if (lock.buffer == nullptr)
        return;
    // The pattern is aligned at the clipped start-side point, then written from the upper row down.
    const std::uint32_t pattern = std::rotr(stipple, static_cast<int>(static_cast<std::uint64_t>(c.y0 - y) & 31));
    const LineInt n = std::abs(c.y1 - c.y0) + 1;
    std::uint8_t* p = lock.buffer;
    for (LineInt j = 0; j < n; ++j, p += lock.pitch)
        if ((pattern >> (j & 31)) & 1)
            store_pixel<Bytes>(p, colour);
}

template <int Bytes>
void draw_line(Image& image, const Rect& r, std::uint32_t colour, float x0, float y0, float x1, float y1)
{
    if (r.empty() || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    Segment<float> c;
    if (!clip_segment(Segment<float>{x0, y0, x1, y1}, r, &c))
        return;
    // Adding the extent and one in floats can round past r, so the box is cut back to r before it
    // is locked.
    const Rect bounds = clip_rect(segment_bounds(c), r);
    Image::Lock lock(image, &bounds, Image::lock_write);
    if (lock.buffer == nullptr)
        return;
    const LinePlotter<Bytes> plot(lock, colour);
    const std::int32_t dx = trunc_to_int(std::fabs(c.x1 - c.x0));
    const std::int32_t dy = trunc_to_int(std::fabs(c.y1 - c.y0));
    if (dx == 0 && dy == 0) {
        // Too short for a slope: the one pixel.
        plot.put(trunc_to_int(c.x0), trunc_to_int(c.y0));
        return;
    }
    // The major axis spans at least one whole pixel here, so the slope below never divides by
    // zero.
    const bool x_major = dx >= dy;
    // Order the endpoints along the major axis; u is the major coordinate, v the minor one.
    float ua = x_major ? c.x0 : c.y0, va = x_major ? c.y0 : c.x0;
    float ub = x_major ? c.x1 : c.y1, vb = x_major ? c.y1 : c.x1;
    if (ua > ub) {
        std::swap(ua, ub);
        std::swap(va, vb);
    }
    // The loop starts at the rounded-up major coordinate, so a fractional start needs its own
    // pixel: with ua = 2.4 this writes position 2 and the loop goes on from 3.
    plot.put(trunc_to_int(x_major ? ua : va), trunc_to_int(x_major ? va : ua));
    const float k = (vb - va) / (ub - ua);
    // The minor coordinate is kept relative to the locked rectangle's near edge, and rounded down.
    const std::int32_t base = x_major ? bounds.top : bounds.left;
    const std::int32_t minor_last = (x_major ? bounds.bottom : bounds.right) - 1;
    const std::int32_t major_last = (x_major ? bounds.right : bounds.bottom) - 1;
    const float start = std::ceil(ua);
    float running = va + (start - ua) * k - static_cast<float>(base);
    // A fractional end would step one past the locked rectangle: stop at its edge.
    const std::int32_t first = trunc_to_int(start);
    // For an end at 7.3 the rounded-up value is 8, but the locked box ends at 7.
    const std::int32_t last = std::min(trunc_to_int(std::ceil(ub)), major_last);
    // One pixel per major step, with the minor coordinate growing by k. From (0, 0) to (4, 2), k
    // is 0.5 and running takes 0, 0.5, 1, 1.5 and 2, so columns 0 to 4 get rows 0, 0, 1, 1 and 2.
    // The clamp absorbs the rounding error that repeated addition builds up at the box's edges.
    for (std::int32_t i = first; i <= last; ++i) {
        const float v = std::clamp(static_cast<float>(base) + std::floor(running), static_cast<float>(base),
                                   static_cast<float>(minor_last));
        const std::int32_t minor = static_cast<std::int32_t>(v);
        if (x_major)
            plot.put(i, minor);
        else
            plot.put(minor, i);
        running += k;
    }
}

} // namespace

// In these four functions out is written only on a hit, and the edge's limits must be given in
// ascending order, or nothing matches.
bool intersect_horizontal_edge(const Segment<LineInt>& s, LineInt e, LineInt ex0, LineInt ex1, Point<LineInt>* out)
{
    return horizontal_edge(s, e, ex0, ex1, out);
}

bool intersect_horizontal_edge(const Segment<float>& s, float e, float ex0, float ex1, Point<float>* out)
{
    return horizontal_edge(s, e, ex0, ex1, out);
}

bool intersect_vertical_edge(const Segment<LineInt>& s, LineInt e, LineInt ey0, LineInt ey1, Point<LineInt>* out)
{
    return vertical_edge(s, e, ey0, ey1, out);
}

bool intersect_vertical_edge(const Segment<float>& s, float e, float ey0, float ey1, Point<float>* out)
{
    return vertical_edge(s, e, ey0, ey1, out);
}

bool clip_segment(const Segment<LineInt>& s, const Rect& r, Segment<LineInt>* out) { return clip(s, r, out); }

bool clip_segment(const Segment<float>& s, const Rect& r, Segment<float>* out) { return clip(s, r, out); }

// Turns inclusive ends into an exclusive right and bottom: (7, 4) to (10, 4) gives (7, 4, 11, 5).
Rect segment_bounds(const Segment<LineInt>& s)
{
    const LineInt x = std::min(s.x0, s.x1), y = std::min(s.y0, s.y1);
    return Rect{to_int32(x), to_int32(y), to_int32(x + std::abs(s.x1 - s.x0) + 1),
                to_int32(y + std::abs(s.y1 - s.y0) + 1)};
}

// One is added before truncating, so the pixel holding a fractional end is covered: x from 1.5 to
// 4.2 gives left 1 and right 5, which is columns 1 to 4.
Rect segment_bounds(const Segment<float>& s)
{
    const float x = std::min(s.x0, s.x1), y = std::min(s.y0, s.y1);
    return Rect{trunc_to_int(x), trunc_to_int(y), trunc_to_int(x + std::fabs(s.x1 - s.x0) + 1.0f),
                trunc_to_int(y + std::fabs(s.y1 - s.y0) + 1.0f)};
}

// ---------------------------------------------------------------------------------------------------------------
// Operations: one implementation per destination layout, one routine per pixel size.

template <class Fmt>
class UOpHLineStdImplementation : public RgbSlots<UOpHLineStdImplementation<Fmt>, UOpHLineStd> {
public:
    explicit UOpHLineStdImplementation(const UOpHLineStd& op)
        : RgbSlots<UOpHLineStdImplementation<Fmt>, UOpHLineStd>(op)
    {
    }

    template <class Slot>
    void on_rgb()
    {
        draw_hline<Slot::bytes>(*this->dst, *this->dst_rect, this->colour, this->x, this->y, this->length,
                                this->stipple);
    }
};

template <class Fmt>
class UOpVLineStdImplementation : public RgbSlots<UOpVLineStdImplementation<Fmt>, UOpVLineStd> {
public:
    explicit UOpVLineStdImplementation(const UOpVLineStd& op)
        : RgbSlots<UOpVLineStdImplementation<Fmt>, UOpVLineStd>(op)
    {
    }

    template <class Slot>
    void on_rgb()
    {
        draw_vline<Slot::bytes>(*this->dst, *this->dst_rect, this->colour, this->x, this->y, this->length,
                                this->stipple);
    }
};

template <class Fmt>
class UOpLineStdImplementation : public RgbSlots<UOpLineStdImplementation<Fmt>, UOpLineStd> {
public:
    explicit UOpLineStdImplementation(const UOpLineStd& op) : RgbSlots<UOpLineStdImplementation<Fmt>, UOpLineStd>(op) {}

    template <class Slot>
    void on_rgb()
    {
        draw_line<Slot::bytes>(*this->dst, *this->dst_rect, this->colour, this->x0, this->y0, this->x1, this->y1);
    }
};

// The implementation is a copy of this operation, so dst, dst_rect and the line's fields carry
// over. It lives on the stack, which suffices because it is used only during apply(). The two
// functions below work the same way.
template <class Fmt>
void UOpHLineStd::on_rgb()
{
    UOpHLineStdImplementation<Fmt> implementation(*this);
    dst->apply(implementation);
}

template <class Fmt>
void UOpVLineStd::on_rgb()
{
    UOpVLineStdImplementation<Fmt> implementation(*this);
    dst->apply(implementation);
}

template <class Fmt>
void UOpLineStd::on_rgb()
{
    UOpLineStdImplementation<Fmt> implementation(*this);
    dst->apply(implementation);
}

// The on_rgb templates are defined in this source file, so they have to be instantiated here,
// after their definitions, for calls from elsewhere to link.
OX_INSTANTIATE_RGB_SLOTS(UOpHLineStd)
OX_INSTANTIATE_RGB_SLOTS(UOpVLineStd)
OX_INSTANTIATE_RGB_SLOTS(UOpLineStd)

} // namespace oxlin::g
