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
        // Right and bottom edges of an integer rectangle in 64 bits: one near the int limits must not overflow.
        using Edge = std::conditional_t<std::is_integral_v<T>, long long, T>;
        const Edge left = x > o.x ? x : o.x;
        const Edge r1 = static_cast<Edge>(x) + width;
        const Edge r2 = static_cast<Edge>(o.x) + o.width;
        const Edge w = (r1 < r2 ? r1 : r2) - left;
        if (w < 0)
            return BasicRect();
        const Edge top = y > o.y ? y : o.y;
        const Edge b1 = static_cast<Edge>(y) + height;
        const Edge b2 = static_cast<Edge>(o.y) + o.height;
        const Edge h = (b1 < b2 ? b1 : b2) - top;
        if (h < 0)
            return BasicRect();
        return BasicRect(static_cast<T>(left), static_cast<T>(top), static_cast<T>(w), static_cast<T>(h));
    }

    // Member by member (so a floating NaN is unequal to itself); != follows from it.
    friend bool operator==(const BasicRect&, const BasicRect&) = default;
};

using Rect = BasicRect<int>;
using DRect = BasicRect<double>;
using FRect = BasicRect<float>;

} // namespace Kite
