#pragma once
// One playing instance of an a3d animation as the GUI sees it: the current time, advancing, and the pixel of the
// current frame at a point. Controls use a player as a hit area (its opaque pixels take the mouse); screens draw
// their backgrounds with one.
//
// Until the render room is built, an animation has no render chunks, so its dimensions are zeros and its pixels
// transparent (tests give an animation a frame through animation_render_testing.h), and drawing is counted rather
// than done.
#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "animation/file/animation.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
}

namespace oxlin::kite::a3d {

class AnimationRender {
public:
    bool has_animation() const { return animation_ != nullptr; }
    void set_animation(const boost::shared_ptr<Animation>& animation) { animation_ = animation; }
    const boost::shared_ptr<Animation>& animation() const { return animation_; }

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
    std::uint32_t get_pixel(const math::Point2<int>& point) const;

private:
    boost::shared_ptr<Animation> animation_;
    float time_ = 0;
    int draw_count_ = 0;
};

} // namespace oxlin::kite::a3d
