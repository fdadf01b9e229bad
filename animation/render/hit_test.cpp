// The screen rectangle of an animation and its colour at a point, which controls use to hit-test it: the scene is
// drawn moved so that the point lands on the first pixel of a 2 x 2 image, and that pixel is read.
//
// The render-target form draws into one shared 2 x 2 render target on the device; without a device (a headless
// run) that target cannot be made, and the software form answers instead.
#include <limits>

#include "animation/render/render_chunks.h"
#include "appframework/d3d/rt_image.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin/core/profiler.h"

namespace oxlin::kite::a3d {

namespace {

// Shared by every animation, made at the first render-target hit test; main thread only.
Kite::RTImage*& pixel_target()
{
    static Kite::RTImage* target = nullptr;
    return target;
}

} // namespace

Animation::Bounds Animation::dimensions(float t)
{
    ProfileScope zone("a3d::Animation::dimensions");
    get_render_chunks(t);
    // Both ends start at the far side of the float range, so a scene wholly left of or above its origin still
    // gets its true rectangle; a scene without a single vertex has none.
    Bounds r{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
             -std::numeric_limits<float>::max()};
    bool any = false;
    for (const boost::shared_ptr<RenderChunk>& chunk : chunks) {
        if (!chunk)
            continue;
        for (const ChunkVertex& v : chunk->vertices) {
            any = true;
            r.min_x = std::min(r.min_x, v.x);
            r.min_y = std::min(r.min_y, v.y);
            r.max_x = std::max(r.max_x, v.x);
            r.max_y = std::max(r.max_y, v.y);
        }
    }
    return any ? r : Bounds{};
}

std::uint32_t Animation::get_pixel(float x, float y, float t, bool software, float scale)
{
    ProfileScope zone("a3d::Animation::get_pixel()");
    ProfileScope global_zone("Animation::get_pixel() [global]", false, true);
    const Bounds r = dimensions(t);
    if (!(r.max_x >= r.min_x && r.max_y >= r.min_y && r.min_x <= x && x < r.max_x && r.min_y <= y && y < r.max_y))
        return 0;
    if (!software) {
        Kite::RTImage*& target = pixel_target();
        if (target == nullptr) {
            target = new Kite::RTImage();
            target->Create(2, 2);
        }
        if (target->IsReady()) {
            {
                Kite::Graphics g(target);
                g.BeginDraw();
                render_at(&g, -x, -y, t, scale, Kite::Color(255, 255, 255, 255), -1);
                g.EndDraw();
            }
            return target->GetPixel(0, 0).ToUInt();
        }
    }
    Kite::MemoryImage image;
    image.Create(2, 2);
    std::uint32_t* bits = image.GetBits();
    if (!bits)
        return 0;
    bits[0] = 0;
    {
        Kite::Graphics g(&image);
        render_at(&g, -x, -y, t, scale, Kite::Color(255, 255, 255, 255), -1);
    }
    bits = image.GetBits();
    return bits ? bits[0] : 0;
}

void Animation::release_pixel_image()
{
    delete pixel_target();
    pixel_target() = nullptr;
}

} // namespace oxlin::kite::a3d
