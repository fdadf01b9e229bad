#pragma once
// Drawing helpers of the screens' pictures. DrawImageTransform3F draws a source rectangle of an image through a
// 4x4 matrix (row vectors), as two textured triangles: the animation spots use it for their extra transform.
#include "appframework/base/rect.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace oxlin::kite {

// The rectangle (0, 0)-(rect.width, rect.height), textured with rect of the image, through the matrix. Nothing is
// drawn for an empty image or rectangle, or when a corner's w is 0 or not finite.
void DrawImageTransform3F(Kite::Graphics& g, Kite::Image* image, const Kite::FRect& rect,
                          const math::Matrix4& matrix);

} // namespace oxlin::kite
