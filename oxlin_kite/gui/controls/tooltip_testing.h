#pragma once
// Test hooks of the tooltip: its frame's piece rectangles, the mirror matrix of the last layout pass and the
// frame animation.
#include <boost/shared_ptr.hpp>

#include "oxlin_kite/gui/controls/tooltip.h"

namespace oxlin::kite::a3d {
class Animation;
}

namespace oxlin::kite {

struct TooltipAccess {
    static Tooltip::Impl& impl(const Tooltip& tooltip) { return *tooltip.impl_; }
};

namespace testing {

// In creation order: left, top, right, bottom, center, left_top, right_top, left_bottom, right_bottom.
const Tooltip::PieceRect& piece_rect(const Tooltip& tooltip, int index);
const math::Matrix4& mirror_matrix(const Tooltip& tooltip);
boost::shared_ptr<a3d::Animation> frame_animation(const Tooltip& tooltip);

} // namespace testing

} // namespace oxlin::kite
