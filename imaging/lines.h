#pragma once
// Line operations: one-pixel-wide lines of one colour, stored unconverted in the destination's own layout.
//
// Horizontal and vertical lines run from a start point over a signed length (both ends included) through a 32-bit
// stipple whose bit 0 belongs to the start point; the general line joins two float points and draws every pixel it
// steps on. Every line is clipped to the operation's rectangle and only the bounding box of what remains is locked.
#include <cstdint>

#include "imaging/operation.h"

namespace oxlin::g {

// Segment geometry, in an integer form (horizontal and vertical lines; 64-bit so that a start plus a length never
// overflows) and a float form (the general line).
template <class T>
struct Point {
    T x;
    T y;
};

template <class T>
struct Segment {
    T x0;
    T y0;
    T x1;
    T y1;
};

using LineInt = std::int64_t;

// Crossing of the segment with the row `e` between columns ex0 and ex1 (both included).
bool intersect_horizontal_edge(const Segment<LineInt>& s, LineInt e, LineInt ex0, LineInt ex1, Point<LineInt>* out);
bool intersect_horizontal_edge(const Segment<float>& s, float e, float ex0, float ex1, Point<float>* out);
// Crossing of the segment with the column `e` between rows ey0 and ey1 (both included).
bool intersect_vertical_edge(const Segment<LineInt>& s, LineInt e, LineInt ey0, LineInt ey1, Point<LineInt>* out);
bool intersect_vertical_edge(const Segment<float>& s, float e, float ey0, float ey1, Point<float>* out);
// The part of the segment inside `r`, endpoints ordered by x; false when it misses r.
bool clip_segment(const Segment<LineInt>& s, const Rect& r, Segment<LineInt>* out);
bool clip_segment(const Segment<float>& s, const Rect& r, Segment<float>* out);
// (min x, min y, min x + |dx| + 1, min y + |dy| + 1); the float form truncates each value toward zero.
Rect segment_bounds(const Segment<LineInt>& s);
Rect segment_bounds(const Segment<float>& s);

class UOpHLineStd : public RgbSlots<UOpHLineStd, RejectNonRgb<UOp>> {
public:
    UOpHLineStd(std::uint32_t c, std::int32_t start_x, std::int32_t start_y, std::int32_t len, std::uint32_t pattern)
        : colour(c), x(start_x), y(start_y), length(len), stipple(pattern)
    {
    }

    template <class Fmt>
    void on_rgb();

    std::uint32_t colour;
    std::int32_t x;
    std::int32_t y;
    std::int32_t length;
    std::uint32_t stipple;
};

class UOpVLineStd : public RgbSlots<UOpVLineStd, RejectNonRgb<UOp>> {
public:
    UOpVLineStd(std::uint32_t c, std::int32_t start_x, std::int32_t start_y, std::int32_t len, std::uint32_t pattern)
        : colour(c), x(start_x), y(start_y), length(len), stipple(pattern)
    {
    }

    template <class Fmt>
    void on_rgb();

    std::uint32_t colour;
    std::int32_t x;
    std::int32_t y;
    std::int32_t length;
    std::uint32_t stipple;
};

class UOpLineStd : public RgbSlots<UOpLineStd, RejectNonRgb<UOp>> {
public:
    UOpLineStd(std::uint32_t c, float ax, float ay, float bx, float by, std::uint32_t pattern)
        : colour(c), x0(ax), y0(ay), x1(bx), y1(by), stipple(pattern)
    {
    }

    template <class Fmt>
    void on_rgb();

    std::uint32_t colour;
    float x0;
    float y0;
    float x1;
    float y1;
    std::uint32_t stipple; // carried, but the general line draws every pixel
};

} // namespace oxlin::g
