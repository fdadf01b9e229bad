#pragma once
// One playing instance of an a3d animation and the animation it plays, as the GUI sees them: the animation's
// bounding box at a time, the current time, advancing, and the pixel of the current frame at a point. Controls use
// a player as a hit area (its opaque pixels take the mouse); screens draw their backgrounds with one.
//
// Until the scene and render rooms are built, an animation here is only its bounds and a pixel source, and drawing
// is counted rather than done.
#include <cstdint>
#include <functional>
#include <memory>

#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
}

namespace oxlin::kite::a3d {

class Animation {
public:
    struct Bounds {
        float min_x = 0;
        float min_y = 0;
        float max_x = 0;
        float max_y = 0;
    };
    // ARGB of the frame at a time and a point relative to the render position.
    using PixelSource = std::function<std::uint32_t(float time, const math::Point2<int>& point)>;

    Animation() = default;
    Animation(const Bounds& bounds, float play_time, PixelSource pixels)
        : bounds_(bounds), play_time_(play_time), pixels_(std::move(pixels))
    {
    }

    // The bounding box at the time; zeros for an empty animation.
    Bounds dimensions(float) const { return bounds_; }
    float play_time() const { return play_time_; }
    std::uint32_t pixel(float time, const math::Point2<int>& point) const { return pixels_ ? pixels_(time, point) : 0; }

private:
    Bounds bounds_;
    float play_time_ = 0;
    PixelSource pixels_;
};

class AnimationRender {
public:
    bool has_animation() const { return animation_ != nullptr; }
    void set_animation(const std::shared_ptr<Animation>& animation) { animation_ = animation; }
    const std::shared_ptr<Animation>& animation() const { return animation_; }

    float x = 0;
    float y = 0;

    // Advances the time by dt seconds.
    void update(float dt) { time_ += dt; }
    float get_time() const { return time_; }
    void set_time(float time) { time_ = time; }
    // 0 without an animation.
    float play_time() const { return animation_ ? animation_->play_time() : 0.0f; }
    // True without an animation or once the time passed the play time.
    bool is_finished() const { return !animation_ || time_ > animation_->play_time(); }
    void draw(Kite::Graphics*) { ++draw_count_; }
    int draw_count() const { return draw_count_; }
    // ARGB at a point relative to the render position; 0 without an animation.
    std::uint32_t get_pixel(const math::Point2<int>& point) const
    {
        return animation_ ? animation_->pixel(time_, point) : 0;
    }

private:
    std::shared_ptr<Animation> animation_;
    float time_ = 0;
    int draw_count_ = 0;
};

} // namespace oxlin::kite::a3d
