#pragma once
// Points on the farm's field as the farm, its creatures and its screens reckon them: whole pixels rounded half up,
// distances cut to whole pixels, and the size of one frame of an animation standing on the field.
#include <cmath>
#include <cstdint>

#include "oxlin/utils/math.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "oxlin_kite/resources/animation_data.h"

namespace oxlin::brackenfold {

inline math::Vector2<float> as_floats(const math::Point2<int>& p)
{
    return math::Vector2<float>(static_cast<float>(p.x), static_cast<float>(p.y));
}

// Half up on both axes (toward zero from there, as the field's coordinates are not negative).
inline math::Point2<int> rounded(const math::Point2<float>& p)
{
    return math::Point2<int>(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f));
}

inline math::Point2<int> rounded(const math::Vector2<float>& p)
{
    return math::Point2<int>(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f));
}

// The distance in whole pixels, the fraction cut off.
inline int distance(const math::Point2<int>& a, const math::Point2<int>& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

// The size of the spot's frames; 0 x 0 without an animation.
inline math::Dimensions2<int> frame_size(const kite::AnimationSpot& spot)
{
    if (!spot.animation_data())
        return math::Dimensions2<int>(0, 0);
    const std::int32_t* size = spot.animation_data()->frame_size();
    return math::Dimensions2<int>(size[0], size[1]);
}

} // namespace oxlin::brackenfold
