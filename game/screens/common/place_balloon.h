#pragma once
// Tutorial balloons pointing at a spot of the screen.
namespace oxlin::kite {
class Tooltip;
}

namespace oxlin::brackenfold {

// Places the balloon so that its pointer side touches (x, y), the balloon standing `offset` pixels away from the
// point: above it, or below it when flipped vertically; to its right, or to its left when flipped horizontally.
//
// So far the least the bouquets screen needs: the balloon is not kept inside the window.
void place_balloon(kite::Tooltip& balloon, int x, int y, int offset);

} // namespace oxlin::brackenfold
