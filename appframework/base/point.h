#pragma once
// An integer point of the framework's screen coordinates.

namespace Kite {

struct Point {
    int mX = 0;
    int mY = 0;

    Point() = default;
    Point(int x, int y) : mX(x), mY(y) {}
    bool operator==(const Point& o) const { return mX == o.mX && mY == o.mY; }
    bool operator!=(const Point& o) const { return !(*this == o); }
};

} // namespace Kite
