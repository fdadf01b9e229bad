#pragma once
// Compass codes of the direction from one field point to another: they choose the eight-direction pictures of the
// walkers (bugs, the helper). Screen coordinates, y grows downwards.
#include <cstdint>
#include <string>

#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

// 0 left, 1 right, 2 up, 3 down, 4 left-up, 5 right-up, 6 left-down, 7 right-down, 8 on the point itself.
std::int32_t direction_to(const math::Point2<int>& a, const math::Point2<int>& b);

// The picture-name part of a code 0..7 ("left", ..., "right_down"); empty for any other code, which names no
// picture (callers keep their previous direction for 8).
std::string direction_name(std::int32_t code);

} // namespace oxlin::brackenfold
