#pragma once
// The window-sized layout of the front end's overlays. A screen's root control binds "position" and
// "dimensions" at its skin path as soon as it exists, making up 50 x 50 when the language properties have no
// size, so by the time a screen binds its own "dimensions" with the size it means as the default (its
// background's, or the window's), that default would never be seen. The screens therefore ask, before their root
// control exists, whether the properties give a size, and put their default in place when they do not.
#include <string>

#include "oxlin/utils/math.h"

namespace oxlin::kite {
class BasicScreen;
class KitePropertyHolder;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

// Whether the language properties hold "dimensions" at the path (inherited values count).
bool has_layout_dimensions(const std::string& path);
// Binds the holder's "dimensions" to the screen's root control; without a size of the properties' own, the
// default becomes the property first.
void bind_root_dimensions(kite::BasicScreen& screen, kite::KitePropertyHolder& holder, bool had_dimensions,
                          const math::Dimensions2<int>& default_size);

} // namespace oxlin::brackenfold
