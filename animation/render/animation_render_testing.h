#pragma once
// Test hooks of the stand-in player: a frame for an animation (its bounds and its pixels), which dimensions and
// get_pixel answer until the renderer builds real chunks.
#include <cstdint>
#include <functional>

#include "animation/file/animation.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite::a3d::testing {

// ARGB of the frame at a time and a point relative to the render position.
using PixelSource = std::function<std::uint32_t(float time, const math::Point2<int>& point)>;

// Until cleared (or the animation is gone and another takes its address, so clear it in the test).
void set_frame(const Animation& animation, const Animation::Bounds& bounds, PixelSource pixels);
void clear_frame(const Animation& animation);

} // namespace oxlin::kite::a3d::testing
