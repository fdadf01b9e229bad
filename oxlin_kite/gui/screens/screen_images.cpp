/*
 * Captures a screen's root control into an off-screen image, greys an image in place, and draws
 * part of an image through a matrix. The three functions share no state and call none of each
 * other. A grey picture of a screen takes two calls by the user of this code: capture first, then
 * convert the image that comes back.
 */
#include "oxlin_kite/gui/screens/screen_images.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_control.h"

namespace oxlin::kite {

Kite::MemoryImage* create_screen_image(BasicScreen& screen)
{
    ProfileScope scope("create_screen_image");
    ScreenControl& root = screen.control();
    const math::Dimensions2<int> size = root.dimensions();
    auto image = std::make_unique<Kite::MemoryImage>();
    image->Create(size.width, size.height);
    image->Clear();
    // The flag is forced on for the capture, since a screen may be hidden just when its picture is
    // wanted, and put back once the drawing is done.
    const bool was_visible = root.is_visible();
    root.set_visible(true);
    {
        Kite::Graphics g(image.get());
        g.SetLinearBlend(false);
        root.draw_at(g, 0, 0);
    }
    root.set_visible(was_visible);
    // Drawn once and then only shown: once its texture has the pixels, the 32-bit copy (the window's size) goes
    // back to a compressed one, restored should anything read the bits again.
    image->SetPurgeAfterTexture(true);
    return image.release();
}

void convert_to_grey(Kite::MemoryImage& image)
{
    ProfileScope scope("convert_to_grey");
    std::uint32_t* bits = image.GetBits();
    if (!bits)
        return;
    const int count = image.GetWidth() * image.GetHeight();
    for (int i = 0; i < count; ++i) {
        const std::uint32_t p = bits[i];
        const double red = (p >> 16) & 0xFF;
        const double green = (p >> 8) & 0xFF;
        const double blue = p & 0xFF;
        // The weights add up to 1, so the result fits in a byte. For 0x80643219 (red 100, green
        // 50, blue 25) the sum is 30 + 30 + 2.5 = 62.5, cut to 62, and the pixel becomes
        // 0x803E3E3E.
        const auto grey = static_cast<std::uint32_t>(0.6 * green + 0.3 * red + 0.1 * blue);
        bits[i] = (p & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
    }
    image.BitsChanged();
}

void DrawImageTransform3F(Kite::Graphics& g, Kite::Image* image, const Kite::FRect& rect, const math::Matrix4& matrix)
{
    ProfileScope scope("DrawImageTransform3F");
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0 || !(rect.width > 0) || !(rect.height > 0))
        return;
    const float iw = static_cast<float>(image->GetWidth());
    const float ih = static_cast<float>(image->GetHeight());
    // Texture coordinates are fractions of the image: with a width of 256, rect.x = 64 and
    // rect.width = 128 give left 0.25 and right 0.75.
    const float left = rect.x / iw;
    const float right = left + rect.width / iw;
    const float top = rect.y / ih;
    const float bottom = top + rect.height / ih;

    struct Corner {
        float x, y, u, v;
    };
    const Corner corners[4] = {{0, 0, left, top},
                               {rect.width, 0, right, top},
                               {0, rect.height, left, bottom},
                               {rect.width, rect.height, right, bottom}};
    Kite::TriangleVertex made[4];
    for (int i = 0; i < 4; ++i) {
        math::Vector4 p(corners[i].x, corners[i].y, 0, 1);
        p.transform(matrix);
        // A corner at infinity has no place on the screen; the whole picture is left out.
        if (p.w == 0 || !std::isfinite(p.w) || !std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        Kite::TriangleVertex& v = made[i];
        // Dividing by w gives the perspective: x = 100 with w = 2 lands at 49.5 after the
        // half-pixel shift. 1/w goes along as rhw for the texture's perspective.
        v.x = p.x / p.w - 0.5f;
        v.y = p.y / p.w - 0.5f;
        v.rhw = 1.0f / p.w;
        v.u = corners[i].u;
        v.v = corners[i].v;
        v.color = 0xFFFFFFFFu;
    }
    // Both triangles share the edge from top right to bottom left and wind the same way.
    const Kite::TriangleVertex triangles[6] = {made[0], made[1], made[2], made[1], made[3], made[2]};
    g.DrawTrianglesTex(image, triangles, 2);
}

} // namespace oxlin::kite
