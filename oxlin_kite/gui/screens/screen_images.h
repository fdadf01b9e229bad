#pragma once
// Pictures of screens: the capture of a screen's controls into an image (the grey drawer and the game's overlay
// fade use it), the grey conversion, and DrawImageTransform3F, which draws a source rectangle of an image through
// a 4x4 matrix (row vectors) as two textured triangles (the animation spots use it for their extra transform).
#include "appframework/base/rect.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {

class BasicScreen;

// A new image of the root control's size with the root control and its children drawn into it at (0, 0), visible
// whatever their visibility (which is put back). The caller owns the image. Throws "There is no control
// installed." for a screen without root control. The image asks to be purged once its texture is made.
Kite::MemoryImage* create_screen_image(BasicScreen& screen);
// Every pixel becomes grey = 0.6 green + 0.3 red + 0.1 blue (truncated); alpha is kept.
void convert_to_grey(Kite::MemoryImage& image);

// The rectangle (0, 0)-(rect.width, rect.height), textured with rect of the image, through the matrix. Nothing is
// drawn for an empty image or rectangle, or when a corner's w is 0 or not finite.
void DrawImageTransform3F(Kite::Graphics& g, Kite::Image* image, const Kite::FRect& rect, const math::Matrix4& matrix);

} // namespace oxlin::kite
