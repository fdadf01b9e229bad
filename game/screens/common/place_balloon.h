#pragma once
// Where a hint balloon goes so that its tip points at a spot: above and to the left of the point by default, kept
// inside the window, and flipped to another quadrant when it would leave the window at the left or the top.
namespace oxlin::kite {
class Tooltip;
}

namespace oxlin::brackenfold {

// Places the balloon so that it points at (x, y), its tip offset by the given pixels; the window is the
// application's.
void place_balloon(kite::Tooltip& balloon, int x, int y, int offset);

} // namespace oxlin::brackenfold
