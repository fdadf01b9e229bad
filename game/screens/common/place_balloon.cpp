#include "game/screens/common/place_balloon.h"

#include "oxlin/kite/gui/controls/tooltip.h"

namespace oxlin::brackenfold {

void place_balloon(kite::Tooltip& balloon, int x, int y, int offset)
{
    const math::Dimensions2<int> size = balloon.dimensions();
    const int left = balloon.is_flipped_horizontally() ? x - size.width + offset : x - offset;
    const int top = balloon.is_flipped_vertically() ? y + offset : y - size.height - offset;
    balloon.set_position(math::Point2<int>(left, top));
}

} // namespace oxlin::brackenfold
