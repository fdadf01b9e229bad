#pragma once
// The placement of every hint balloon of the game beside the point it is about. A balloon normally stands above
// and to the left of the point, its tip the offset to the right of it; where that leaves the window on the left or
// the top, the balloon is mirrored to the other side instead, and where it passes the right or bottom edge it is
// pushed back inside. A mirrored balloon keeps its side: calling again places it in the same quadrant.
namespace oxlin::kite {
class Tooltip;
}

namespace oxlin::brackenfold {

// Positions the balloon (its current size) so that it points at (x, y) in the application's window.
void place_balloon(kite::Tooltip& balloon, int x, int y, int offset);

} // namespace oxlin::brackenfold
