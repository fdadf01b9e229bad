#pragma once
// Test hooks of Graphics: a list that collects where the drawing stretched, scaled, rotated or otherwise resampled
// a picture. A Direct3D device and the software blitters place and filter such pixels each in their own way, so a
// comparison of the two pictures leaves these rectangles out; draws at the picture's own size stay compared.
#include <vector>

#include "appframework/base/rect.h"

namespace Kite::testing {

// While set, each resampling draw adds its destination rectangle (in the destination image's pixels, clipped) to
// the list; nullptr stops the collection. The caller owns the list and clears it between pictures.
void set_resampled_draw_list(std::vector<Rect>* list);

} // namespace Kite::testing
