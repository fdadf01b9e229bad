#pragma once
// The spot that plays a cell-animated image: each frame is a rectangle of the image placed on a canvas, by the
// frame layout the skin gives for the image. The spot advances its own play time from its owner's update, forward
// or backward, once or looping, and draws the current frame mirrored, tinted, additively, scaled, rotated, at a
// sub-pixel position or through an extra 4x4 transform.
//
// A finished run rests stopped at time 0 on frame 0, and with hide-when-stopped (the default) is not drawn.
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "appframework/base/rect.h"
#include "oxlin_kite/gui/controls/basic_spot.h"
#include "oxlin/utils/math.h"
#include "oxlin/utils/matrix.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {

class AnimationData;

class AnimationSpot : public BasicSpot {
public:
    AnimationSpot();
    ~AnimationSpot() override;

    // A new spot made with copy_from this one; the caller owns it.
    virtual AnimationSpot* clone();

    // Takes the image's frame layout from the skin and the canvas size as the spot's size.
    void set_animation(const std::shared_ptr<Kite::Image>& image);
    const std::shared_ptr<Kite::Image>& animation() const { return image_; }
    const std::shared_ptr<AnimationData>& animation_data() const { return frame_data_; }
    // The length of one run; the frame time follows from the frame count (100 ms without frames).
    void set_play_time(float seconds);
    int play_time_ms() const { return play_time_; }
    void set_time(float seconds);
    int time_ms() const { return time_; }
    int frame_time_ms() const { return frame_time_; }
    int frame_index() const { return frame_index_; }

    void play();
    void stop();
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool is_playing() const { return playing_ && !paused_; }
    bool is_stopped() const { return stopped_; }
    void set_loop(bool loop) { loop_ = loop; }
    bool is_looped() const { return loop_; }
    void set_mirrored(bool mirrored) { mirrored_ = mirrored; }
    bool is_mirrored() const { return mirrored_; }
    void set_additive(bool additive) { additive_ = additive; }
    bool is_additive() const { return additive_; }
    void set_hide_when_stopped(bool hide) { hide_when_stopped_ = hide; }
    bool hides_when_stopped() const { return hide_when_stopped_; }
    // 0 forward, 1 backward; any other direction throws "NOT IMPLEMENTED" from the next update while playing.
    void set_direction(int direction) { direction_ = direction; }
    int direction() const { return direction_; }
    const Kite::Color& color() const { return color_; }
    void set_color(const Kite::Color& color) { color_ = color; }
    // alpha / 255, exactly 1 for 255.
    float alpha() const;
    // Rounded to 0..255.
    void set_alpha(float alpha);
    float angle() const { return angle_; }
    void set_angle(float radians) { angle_ = radians; }
    float scale() const { return scale_; }
    void set_scale(float scale) { scale_ = scale; }
    const math::Matrix4& matrix() const { return matrix_; }
    void set_matrix(const math::Matrix4& matrix);

    // The corner at the truncated point; the rest is kept as the fractions, which an integer move drops. A point
    // that is not a number leaves the spot where it is, and one beyond any screen is held inside max_position_f.
    void set_position_f(float x, float y);
    static constexpr float max_position_f = 1.0e8f;
    math::Vector2<float> position_f() const;
    math::Vector2<float> fraction() const { return math::Vector2<float>(fraction_x_, fraction_y_); }

    // The current frame's source rectangle in the image.
    const Kite::Rect& frame_rect() const { return frame_rect_; }
    bool has_animation() const { return image_ != nullptr; }
    int frame_count() const;
    math::Dimensions2<int> canvas_size() const;
    // (left, top, left + canvas width, top + canvas height).
    Rect bounds() const;
    // The box of the current frame's corners under transform; zeros without a frame.
    Kite::FRect screen_bounds() const;
    // Canvas centring, scale (x negated when mirrored), rotation about (0, 0, -1), then the placement.
    math::Matrix4 base_transform() const;
    // The base transform times the extra matrix.
    math::Matrix4 transform() const;
    Kite::Transform2D transform_2d() const;

    // Resets the play state and copies the other's animation, play time, loop, additive (only ever set), alpha
    // (not its red, green and blue), hide-when-stopped, direction, size, float position, angle, scale and matrix;
    // never the mirror flag.
    void copy_from(const AnimationSpot& other);

protected:
    void on_draw(Kite::Graphics* g) override;
    bool on_update(float dt) override;
    void on_moved() override;

private:
    // True when the frame changed.
    bool select_frame();

    // What a frame's update and placing read and write come first, together, so that they take as few cache lines
    // as may be: a farm advances hundreds of spots a frame, one of each bug.
    std::shared_ptr<Kite::Image> image_;
    std::shared_ptr<AnimationData> frame_data_;
    int time_ = 0;
    int play_time_ = 0;
    int frame_time_ = 0;
    int frame_index_ = -1;
    Kite::Rect frame_rect_;
    float fraction_x_ = 0;
    float fraction_y_ = 0;
    int direction_ = 0;
    bool playing_ = false;
    bool stopped_ = false;
    bool paused_ = false;
    bool loop_ = false;
    bool mirrored_ = false;
    bool additive_ = false;
    bool hide_when_stopped_ = true;
    Kite::Color color_{255, 255, 255, 255};
    float angle_ = 0;
    float scale_ = 1;
    math::Matrix4 matrix_;
    bool matrix_is_identity_ = true;
};

// Position, image, play time, loop and additive from the skin entry at the path; the skin's failures pass.
void load_animation_spot(AnimationSpot& spot, const std::string& path);

} // namespace oxlin::kite
