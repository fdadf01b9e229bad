#pragma once
// Rectangles of the image layer: x, y, width, height, in ints (Rect), doubles (DRect) or floats (FRect, as the
// renderer's clipping keeps it). One template serves all three, so that the intersection and the comparison are
// written once; the integer form widens its edges to 64 bits, the floating forms compute in their own type.
#include <type_traits>

namespace Kite {

template <typename T>
class BasicRect {
public:
    T x = 0;
    T y = 0;
    T width = 0;
    T height = 0;

    BasicRect() = default;
    BasicRect(T x_, T y_, T w, T h) : x(x_), y(y_), width(w), height(h) {}

    // The common part. Rectangles that only touch give an empty rectangle at the touching position; rectangles
    // apart give 0, 0, 0, 0. A difference that is not below zero (a floating NaN included) is kept.
    BasicRect Intersection(const BasicRect& o) const
    {
        BasicRect out;
        if (!overlap(x, width, o.x, o.width, out.x, out.width) || !overlap(y, height, o.y, o.height, out.y, out.height))
            return BasicRect();
        return out;
    }

    // Member by member (so a floating NaN is unequal to itself); != follows from it.
    friend bool operator==(const BasicRect&, const BasicRect&) = default;

private:
    // The common part of [a, a + a_size) and [b, b + b_size) on one axis; false when it is below zero long.
    static bool overlap(T a, T a_size, T b, T b_size, T& start, T& size)
    {
        // The far edges of an integer rectangle in 64 bits: one near the int limits must not overflow.
        using Edge = std::conditional_t<std::is_integral_v<T>, long long, T>;
        const Edge from = a > b ? a : b;
        const Edge end_a = static_cast<Edge>(a) + a_size;
        const Edge end_b = static_cast<Edge>(b) + b_size;
        const Edge length = (end_a < end_b ? end_a : end_b) - from;
        if (length < 0)
            return false;
        start = static_cast<T>(from);
        size = static_cast<T>(length);
        return true;
    }
};

using Rect = BasicRect<int>;
using DRect = BasicRect<double>;
using FRect = BasicRect<float>;

} // namespace Kite
