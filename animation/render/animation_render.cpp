#include "animation/render/animation_render.h"

#include <map>
#include <mutex>

#include "animation/render/animation_render_testing.h"

namespace oxlin::kite::a3d {

namespace {

struct Frame {
    Animation::Bounds bounds;
    testing::PixelSource pixels;
};

std::mutex frames_lock;
std::map<const Animation*, Frame>& frames()
{
    static std::map<const Animation*, Frame> table;
    return table;
}

const Frame* frame_of(const Animation& animation)
{
    const auto found = frames().find(&animation);
    return found != frames().end() ? &found->second : nullptr;
}

} // namespace

namespace testing {

void set_frame(const Animation& animation, const Animation::Bounds& bounds, PixelSource pixels)
{
    std::lock_guard<std::mutex> hold(frames_lock);
    frames()[&animation] = Frame{bounds, std::move(pixels)};
}

void clear_frame(const Animation& animation)
{
    std::lock_guard<std::mutex> hold(frames_lock);
    frames().erase(&animation);
}

} // namespace testing

Animation::Bounds Animation::dimensions(float)
{
    std::lock_guard<std::mutex> hold(frames_lock);
    const Frame* frame = frame_of(*this);
    return frame ? frame->bounds : Bounds{};
}

std::uint32_t AnimationRender::get_pixel(const math::Point2<int>& point) const
{
    if (!animation_)
        return 0;
    testing::PixelSource pixels;
    {
        std::lock_guard<std::mutex> hold(frames_lock);
        if (const Frame* frame = frame_of(*animation_))
            pixels = frame->pixels;
    }
    return pixels ? pixels(time_, point) : 0;
}

} // namespace oxlin::kite::a3d
