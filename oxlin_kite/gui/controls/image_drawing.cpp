/*
 * Draws memory images by two routes and shifts their colours. Most helpers add the graphics'
 * translation themselves and call a blit on the destination image. The stretched, transformed and
 * quad helpers draw through the graphics object instead, and the last two put back the state they
 * change. The opacity variants turn opacity into a white tint and hand over to their tinted
 * counterparts. The colour part runs each pixel through rgb_to_hsi, adds the shifts and returns
 * through hsi_to_rgb.
 */
#include "oxlin_kite/gui/controls/image_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin/utils/matrix.h"

namespace oxlin::kite {

namespace {

// Adding 0.5 before floor sends halves upward for negative values too: 2.5 gives 3 and -2.5 gives
// -2. A plain cast would truncate toward zero, so an image crossing the origin would move
// unevenly.
int round_half_up(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// White leaves the image's colours as they are, so only the alpha acts. Opacity 0.5 gives 127.5,
// which rounds to 128. Only the upper end is limited here; the callers return early for 0 and
// below.
Kite::Color opacity_tint(float opacity)
{
    return Kite::Color(255, 255, 255, round_half_up(std::min(opacity, 1.0f) * 255.0));
}

constexpr float two_pi = 6.2831855f;
constexpr float pi_third = 1.0471976f;

} // namespace

void draw_image_stretched(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y, int width, int height)
{
    if (!image || !g || width == 0 || height == 0)
        return;
    g->DrawImage(image, x, y, width, height);
}

// The blit goes straight to the destination image, so the translation and the clip of g have to be
// applied here by hand.
void draw_image_clipped(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y, const Kite::Color& tint,
                        int draw_mode)
{
    if (!image || !g)
        return;
    Kite::Image* dest = g->GetDestImage();
    if (!dest)
        return;
    dest->SetCurrentGraphics(g);
    // Translation is added before rounding, so a fractional translation and the integer position
    // are rounded once, together.
    const Kite::Rect target(round_half_up(x + g->GetTransX()), round_half_up(y + g->GetTransY()), image->GetWidth(),
                            image->GetHeight());
    const Kite::Rect visible =
        target.Intersection(Kite::Rect(0, 0, dest->GetWidth(), dest->GetHeight())).Intersection(g->GetClipRect());
    if (visible.width <= 0 || visible.height <= 0)
        return;
    // The source starts as far into the image as the clipping cut from its left and top. A 32
    // pixel wide image at x = -10 has visible.x = 0 and a visible width of 22, so the source
    // starts at column 10.
    const Kite::Rect source(visible.x - target.x, visible.y - target.y, visible.width, visible.height);
    dest->Blt(image, visible.x, visible.y, source, tint, draw_mode);
}

void draw_image_alpha(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y, float opacity, int draw_mode)
{
    if (opacity <= 0)
        return;
    draw_image_clipped(image, g, x, y, opacity_tint(opacity), draw_mode);
}

void draw_image_at(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y)
{
    draw_image_alpha(image, g, x, y, 1.0f, 0);
}

void draw_image_at(const std::shared_ptr<Kite::MemoryImage>& image, Kite::Graphics* g, int x, int y)
{
    draw_image_at(image.get(), g, x, y);
}

// Only the size is scaled; the top-left corner stays at the translated x, y. Clipping is left to
// StretchBlt, which receives the whole target together with the clip rectangle.
void draw_image_scaled_uniform(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y, const Kite::Color& tint,
                               float scale, int draw_mode)
{
    if (!image || !g || scale <= 0)
        return;
    if (scale == 1.0f) {
        draw_image_clipped(image, g, x, y, tint, draw_mode);
        return;
    }
    Kite::Image* dest = g->GetDestImage();
    if (!dest)
        return;
    // Width and height are rounded separately from the position. A 33 pixel wide image at scale
    // 0.5 gives 16.5 and is drawn 17 pixels wide.
    const Kite::Rect target(round_half_up(x + g->GetTransX()), round_half_up(y + g->GetTransY()),
                            round_half_up(static_cast<double>(scale) * image->GetWidth()),
                            round_half_up(static_cast<double>(scale) * image->GetHeight()));
    dest->StretchBlt(image, target, Kite::Rect(0, 0, image->GetWidth(), image->GetHeight()), g->GetClipRect(), tint,
                     draw_mode, false);
}

void draw_image_scaled_alpha(Kite::MemoryImage* image, Kite::Graphics* g, int x, int y, float opacity, float scale,
                             int draw_mode)
{
    if (opacity <= 0 || scale <= 0)
        return;
    draw_image_scaled_uniform(image, g, x, y, opacity_tint(opacity), scale, draw_mode);
}

// Unlike draw_image_clipped, the position is not rounded, so slow movement keeps its fractions.
// The whole image is the source, and BltF is given the clip rectangle.
void draw_image_at_f(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, const Kite::Color& tint,
                     int draw_mode)
{
    // A null g yields a null destination, so the one test below covers a missing graphics and a
    // missing destination image.
    Kite::Image* dest = g ? g->GetDestImage() : nullptr;
    if (!image || !dest)
        return;
    dest->BltF(image, x + g->GetTransX(), y + g->GetTransY(), Kite::Rect(0, 0, image->GetWidth(), image->GetHeight()),
               g->GetClipRect(), tint, draw_mode);
}

void draw_image_rotated(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, const Kite::Color& tint,
                        double angle, float centre_x, float centre_y, int draw_mode)
{
    Kite::Image* dest = g ? g->GetDestImage() : nullptr;
    if (!image || !dest)
        return;
    dest->BltRotated(image, x + g->GetTransX(), y + g->GetTransY(),
                     Kite::Rect(0, 0, image->GetWidth(), image->GetHeight()), g->GetClipRect(), tint, draw_mode, -angle,
                     centre_x, centre_y);
}

void draw_image_rotated_alpha(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, float opacity,
                              double angle, float centre_x, float centre_y, int draw_mode)
{
    if (opacity <= 0)
        return;
    draw_image_rotated(image, g, x, y, opacity_tint(opacity), angle, centre_x, centre_y, draw_mode);
}

// The null test is needed here as well as in draw_image_rotated, because the image's size is read
// before the call. Dividing by 2.0f keeps the half pixel of odd sizes: a width of 33 turns about
// 16.5, not 16.
void draw_image_rotated_centred(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, const Kite::Color& tint,
                                double angle, int draw_mode)
{
    if (!image)
        return;
    draw_image_rotated(image, g, x, y, tint, angle, image->GetWidth() / 2.0f, image->GetHeight() / 2.0f, draw_mode);
}

void draw_image_rotated_centred_alpha(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, float opacity,
                                      double angle, int draw_mode)
{
    if (opacity <= 0)
        return;
    draw_image_rotated_centred(image, g, x, y, opacity_tint(opacity), angle, draw_mode);
}

// The tint reaches the image through the graphics' colour, which takes effect on images only while
// colourising is on. Mode, colour and colourising are therefore saved first and restored after the
// draw, so that later drawing with g is unaffected.
void draw_image_scaled(Kite::MemoryImage* image, Kite::Graphics* g, float x, float y, float scale_x, float scale_y,
                       const Kite::Color& tint, int draw_mode)
{
    if (!image || !g)
        return;
    const int old_mode = g->GetDrawMode();
    const Kite::Color old_color = g->GetColor();
    const bool old_colorize = g->GetColorizeImages();
    g->SetDrawMode(draw_mode);
    g->SetColor(tint);
    g->SetColorizeImages(true);
    const float w = static_cast<float>(image->GetWidth());
    const float h = static_cast<float>(image->GetHeight());
    Kite::Transform2D t;
    t.Translate(-w / 2, -h / 2);
    t.Scale(scale_x, scale_y);
    t.Translate(scale_x * w, scale_y * h);
    t.Translate(x, y);
    g->DrawImageTransformF(image, t, 0, 0);
    g->SetDrawMode(old_mode);
    g->SetColor(old_color);
    g->SetColorizeImages(old_colorize);
}

void draw_image_quad(Kite::MemoryImage* image, Kite::Graphics* g, const Corner corners[4], const Kite::Color& tint,
                     int draw_mode)
{
    if (!image || !g || !corners)
        return;
    // Packs the tint as 0xAARRGGBB for the vertices. The masks keep each channel within its own
    // byte, so none can spill into its neighbour.
    const std::uint32_t argb = (static_cast<std::uint32_t>(tint.GetAlpha() & 0xFF) << 24) |
                               (static_cast<std::uint32_t>(tint.GetRed() & 0xFF) << 16) |
                               (static_cast<std::uint32_t>(tint.GetGreen() & 0xFF) << 8) |
                               static_cast<std::uint32_t>(tint.GetBlue() & 0xFF);
    // The texture corners run in the same order as the caller's corners: top-left, top-right,
    // bottom-right, bottom-left. Changing one order without the other twists the image.
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto vertex = [&](int i) {
        Kite::TriangleVertex v;
        v.x = corners[i].x;
        v.y = corners[i].y;
        v.z = 0;
        // With the same rhw at all four corners the texture is spread without perspective, so the
        // quad stays flat.
        v.rhw = 1;
        v.u = uv[i][0];
        v.v = uv[i][1];
        v.color = argb;
        return v;
    };
    // Both triangles use corners 0 and 2, so they meet along that diagonal and together cover the
    // quad.
    const Kite::TriangleVertex triangles[6] = {vertex(0), vertex(1), vertex(2), vertex(0), vertex(3), vertex(2)};
    const int old_mode = g->GetDrawMode();
    // Only the draw mode needs saving, as the tint travels in the vertices and not in the
    // graphics' colour.
    g->SetDrawMode(draw_mode);
    g->DrawTrianglesTex(image, triangles, 2);
    g->SetDrawMode(old_mode);
}

void draw_image_quad_alpha(Kite::MemoryImage* image, Kite::Graphics* g, const Corner corners[4], float opacity,
                           int draw_mode)
{
    draw_image_quad(image, g, corners, Kite::Color(255, 255, 255, round_half_up(opacity * 255.0)), draw_mode);
}

// Works on channels of any common scale; shift_image_hsi passes 0 to 255, so the intensity is on
// that scale too. Blue (0, 0, 255) gives intensity 85, saturation 1 and cosine -0.5, a third of a
// turn. As g < b, this is mirrored to hue 2/3.
Hsi rgb_to_hsi(double r, double g, double b)
{
    Hsi out{0, 0, (r + g + b) / 3};
    if (out.intensity <= 0)
        return out; // black: no saturation, no hue, and no division by zero
    out.saturation = 1 - std::min({r, g, b}) / out.intensity;
    // A grey has no hue; returning here leaves it at 0.
    if (out.saturation == 0)
        return out;
    const double denominator = std::sqrt((r - g) * (r - g) + (r - b) * (g - b));
    double cosine = denominator > 0 ? ((r - g) + (r - b)) / 2 / denominator : 1.0;
    // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN.
    cosine = std::clamp(cosine, -1.0, 1.0);
    const double theta = std::acos(cosine);
    // acos covers only half a turn. Colours with more blue than green lie in the other half, so
    // their angle is taken from the full turn.
    out.hue = (g < b ? two_pi - theta : theta) / two_pi;
    return out;
}

// Each third of the hue circle has one lowest channel, (1 - s) / 3, one channel from the cosine
// term, and a third that brings the sum to 1. Multiplying by 3 * i then makes the mean equal i.
// For h = 0, s = 1, i = 85 the shares are 1, 0, 0, giving red 255.
Rgb hsi_to_rgb(double h, double s, double i)
{
    auto cosine_term = [s](double hue) {
        // The hue must already be reduced to its own third, 0 to 1/3. The divisor is then the
        // cosine of an angle between -60 and 60 degrees, at least about 0.5, so it cannot reach
        // zero.
        return (1 + s * std::cos(two_pi * hue) / std::cos(pi_third - two_pi * hue)) / 3;
    };
    Rgb out{};
    if (h < 1.0 / 3) {
        out.blue = (1 - s) / 3;
        out.red = cosine_term(h);
        out.green = 1 - (out.red + out.blue);
    } else if (h < 2.0 / 3) {
        h -= 1.0 / 3;
        out.red = (1 - s) / 3;
        out.green = cosine_term(h);
        out.blue = 1 - (out.red + out.green);
    } else {
        h -= 2.0 / 3;
        out.green = (1 - s) / 3;
        out.blue = cosine_term(h);
        out.red = 1 - (out.green + out.blue);
    }
    out.red *= 3 * i;
    out.green *= 3 * i;
    out.blue *= 3 * i;
    return out;
}

// The source is only read. If either pixel buffer is missing, the new image is returned without
// any pixels written.
std::shared_ptr<Kite::MemoryImage> shift_image_hsi(Kite::MemoryImage* image, double hue_shift, double saturation_shift,
                                                   double intensity_shift)
{
    if (!image)
        return nullptr;
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    auto out = std::make_shared<Kite::MemoryImage>();
    out->Create(w, h);
    const std::uint32_t* src = image->GetBits();
    std::uint32_t* dst = out->GetBits();
    if (!src || !dst)
        return out;
    // The result can fall outside a byte after a shift, and without the limit it would run into
    // the neighbouring channel when packed. The fraction is cut off, so 254.9 becomes 254.
    auto channel = [](double v) { return static_cast<std::uint32_t>(std::clamp(static_cast<int>(v), 0, 255)); };
    for (int n = 0; n < w * h; ++n) {
        const std::uint32_t p = src[n];
        const std::uint32_t alpha = p >> 24;
        if (alpha == 0) {
            dst[n] = p;
            continue;
        }
        Hsi hsi = rgb_to_hsi((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        hsi.hue += hue_shift;
        hsi.saturation += saturation_shift;
        hsi.intensity += intensity_shift;
        // Hue is a circle, so 0.9 shifted by 0.2 becomes 0.1. Only one turn is corrected, so
        // hue_shift should stay within -1 to 1.
        if (hsi.hue < 0)
            hsi.hue += 1;
        else if (hsi.hue > 1)
            hsi.hue -= 1;
        hsi.saturation = std::clamp(hsi.saturation, 0.0, 255.0);
        hsi.intensity = std::clamp(hsi.intensity, 0.0, 255.0);
        const Rgb rgb = hsi_to_rgb(hsi.hue, hsi.saturation, hsi.intensity);
        dst[n] = (alpha << 24) | (channel(rgb.red) << 16) | (channel(rgb.green) << 8) | channel(rgb.blue);
    }
    // Called after the last write, so that the image learns of pixels written directly into its
    // buffer.
    out->BitsChanged();
    return out;
}

} // namespace oxlin::kite
