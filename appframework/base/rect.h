#pragma once
// Rectangles of the image layer: x, y, width, height, in ints (Rect), doubles (DRect) or floats (FRect).

namespace Kite {

class Rect {
public:
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    Rect() = default;
    Rect(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}

    // The common part. Rectangles that only touch give an empty rectangle at the touching position; rectangles
    // apart give 0, 0, 0, 0.
    Rect Intersection(const Rect& o) const
    {
        // Right and bottom edges in 64 bits: a rectangle near the int limits must not overflow.
        const long long left = x > o.x ? x : o.x;
        const long long r1 = static_cast<long long>(x) + width;
        const long long r2 = static_cast<long long>(o.x) + o.width;
        const long long w = (r1 < r2 ? r1 : r2) - left;
        if (w < 0)
            return Rect();
        const long long top = y > o.y ? y : o.y;
        const long long b1 = static_cast<long long>(y) + height;
        const long long b2 = static_cast<long long>(o.y) + o.height;
        const long long h = (b1 < b2 ? b1 : b2) - top;
        if (h < 0)
            return Rect();
        return Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(w), static_cast<int>(h));
    }

    bool operator==(const Rect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

class DRect {
public:
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    DRect() = default;
    DRect(double x_, double y_, double w, double h) : x(x_), y(y_), width(w), height(h) {}

    // As Rect::Intersection; a difference that is not below zero (NaN included) is kept.
    DRect Intersection(const DRect& o) const
    {
        const double left = x > o.x ? x : o.x;
        const double r1 = x + width;
        const double r2 = o.x + o.width;
        const double w = (r1 < r2 ? r1 : r2) - left;
        if (w < 0)
            return DRect();
        const double top = y > o.y ? y : o.y;
        const double b1 = y + height;
        const double b2 = o.y + o.height;
        const double h = (b1 < b2 ? b1 : b2) - top;
        if (h < 0)
            return DRect();
        return DRect(left, top, w, h);
    }
};

// A rectangle in floats, as the renderer's clipping keeps it.
class FRect {
public:
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    FRect() = default;
    FRect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    bool operator==(const FRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

} // namespace Kite
