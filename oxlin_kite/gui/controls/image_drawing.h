#pragma once
// Free functions that draw a memory image into a Graphics with an opacity, a tint colour, a draw mode or a scale,
// as thin null-safe wrappers over the destination image's blits; and the shift of an image's hue, saturation and
// intensity in the HSI colour model. An opacity becomes the alpha of a white tint (rounded, halves up).
#include <memory>

#include "appframework/base/color.h"

namespace Kite {
class Graphics;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {

// Nothing for a zero width or height.
void draw_image_stretched(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y, int width, int height);
// Unscaled, cut to the destination's bounds and the clip; the blit is not called when nothing remains.
void draw_image_clipped(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y, const Kite::Color& tint,
                        int draw_mode);
// Nothing at opacity 0 or below; above 1 counts as 1.
void draw_image_alpha(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y, float opacity, int draw_mode);
void draw_image_at(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y);
void draw_image_at(const std::shared_ptr<Kite::MemoryImage>& image, Kite::Graphics* g, int x, int y);
// Nothing at scale 0 or below; scale 1 is the unscaled blit.
void draw_image_scaled_uniform(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y, const Kite::Color& tint,
                               float scale, int draw_mode);
void draw_image_scaled_alpha(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y, float opacity, float scale,
                             int draw_mode);
// At float coordinates, clipped, tinted.
void draw_image_at_f(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, const Kite::Color& tint,
                     int draw_mode);
// Turned by the negated angle (radians) about the centre, in image coordinates.
void draw_image_rotated(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, const Kite::Color& tint,
                        double angle, float centre_x, float centre_y, int draw_mode);
void draw_image_rotated_alpha(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, float opacity,
                              double angle, float centre_x, float centre_y, int draw_mode);
void draw_image_rotated_centred(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, const Kite::Color& tint,
                                double angle, int draw_mode);
void draw_image_rotated_centred_alpha(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, float opacity,
                                      double angle, int draw_mode);
// Through a transform, colourised by the tint; the graphics' draw mode, colour and colourising are put back.
void draw_image_scaled(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, float scale_x, float scale_y,
                       const Kite::Color& tint, int draw_mode);
// Two textured triangles over four free corners (clockwise from the image's top-left).
struct Corner {
    float x, y;
};
void draw_image_quad(Kite::MemoryImage* image, Kite::Graphics* g, const Corner corners[4], const Kite::Color& tint,
                     int draw_mode);
// The opacity is used as it is (callers pass 0 to 1).
void draw_image_quad_alpha(Kite::MemoryImage* image, Kite::Graphics* g, const Corner corners[4], float opacity,
                           int draw_mode);

struct Hsi {
    double hue;        // 0 to 1, one turn
    double saturation; // 0 to 1
    double intensity;  // the mean of the three channels
};
struct Rgb {
    double red, green, blue;
};
// Black (intensity 0) has saturation 0 and hue 0.
Hsi rgb_to_hsi(double red, double green, double blue);
Rgb hsi_to_rgb(double hue, double saturation, double intensity);
// A new image of the same size; fully transparent pixels are copied unchanged. Null for a null image.
std::shared_ptr<Kite::MemoryImage> shift_image_hsi(Kite::MemoryImage* image, double hue_shift, double saturation_shift,
                                                   double intensity_shift);

} // namespace oxlin::kite
