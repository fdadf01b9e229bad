/*
 * Plays a cell animation by turning a clock in milliseconds into a frame index and drawing that
 * frame's rectangle of the image. set_animation must come before set_play_time, which divides the
 * run by the frame count. While playing, on_update moves the clock and select_frame caches the
 * index and source rectangle that drawing and screen_bounds use. on_draw takes the cheapest of
 * three ways that can show the spot's present scale, angle, fraction and matrix.
 */
#include "oxlin_kite/gui/controls/animation_spot.h"

#include <algorithm>
#include <cmath>

#include "appframework/image/graphics.h"
#include "oxlin/core/exception.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/gui/screens/screen_images.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

namespace {

math::Dimensions2<int> frame_canvas(const AnimationData& data)
{
    return math::Dimensions2<int>(data.frame_size()[0], data.frame_size()[1]);
}

// No data or no frame yet: a frame of zeros.
FrameRecord frame_at(const AnimationData* data, int index)
{
    // Index -1 means that no frame is chosen yet. The upper end is not checked here: callers must
    // pass an index below the frame count, as select_frame does by its clamp.
    if (!data || index < 0)
        return FrameRecord();
    return *data->frame(static_cast<unsigned>(index));
}

// Times come from skins and animation files: one beyond what an int of milliseconds holds (some 24 days), or not a
// number, is held at the bound or taken as none instead of converting out of range.
int to_ms(float seconds)
{
    // Tested first because clamp lets a NaN through.
    if (std::isnan(seconds))
        return 0;
    // The bound gives 2,000,000,000 ms, which an int holds. Adding 0.5 rounds positive times to
    // the nearest: 0.0166 s becomes 17 ms.
    return static_cast<int>(std::clamp(seconds, -2.0e6f, 2.0e6f) * 1000.0f + 0.5f);
}

} // namespace

AnimationSpot::AnimationSpot() = default;
AnimationSpot::~AnimationSpot() = default;

AnimationSpot* AnimationSpot::clone()
{
    auto* spot = new AnimationSpot;
    // What copy_from leaves out keeps the defaults of a new spot: not mirrored, and white apart
    // from the alpha.
    spot->copy_from(*this);
    return spot;
}

void AnimationSpot::set_animation(const std::shared_ptr<Kite::Image>& image)
{
    image_ = image;
    frame_data_ = image ? get_skin().animation_data(image.get()) : nullptr;
    // With -1 the next select_frame takes whatever frame it finds as a change and loads its
    // rectangle. The frame time is not worked out again here.
    frame_index_ = -1;
    frame_rect_ = Kite::Rect();
    // Without a frame layout the spot keeps the size it had.
    if (frame_data_)
        set_dimensions(frame_canvas(*frame_data_));
}

void AnimationSpot::set_play_time(float seconds)
{
    play_time_ = to_ms(seconds);
    const int count = frame_count();
    // Without frames there is nothing to divide by: the frame time takes the value it takes when it rounds to 0.
    frame_time_ = count > 0 ? static_cast<int>(static_cast<float>(play_time_) / static_cast<float>(count) + 0.5f) : 0;
    // Keeps the division in select_frame meaningful. A run of 1000 ms over 8 frames gives 125 ms a
    // frame; a play time of 0 gives 0 and so 100.
    if (frame_time_ == 0)
        frame_time_ = 100;
}

void AnimationSpot::set_time(float seconds)
{
    time_ = to_ms(seconds);
    select_frame();
    update(0);
}

void AnimationSpot::play()
{
    if (!image_)
        return;
    // The clock starts at 0 in either direction, so a caller who wants a backward run sets the
    // time after play().
    time_ = 0;
    select_frame();
    update(0);
    playing_ = true;
    stopped_ = false;
    paused_ = false;
}

void AnimationSpot::stop()
{
    // Cleared before update(0), so on_update returns at its first test. paused_ is left alone;
    // play() clears it.
    playing_ = false;
    stopped_ = true;
    time_ = 0;
    select_frame();
    update(0);
}

float AnimationSpot::alpha() const { return color_.alpha == 255 ? 1.0f : static_cast<float>(color_.alpha) / 255.0f; }

void AnimationSpot::set_alpha(float alpha)
{
    // 0.5 gives 127.5, stored as 128, which alpha() reads back as about 0.502.
    const int a = static_cast<int>(alpha * 255.0f + 0.5f);
    color_.alpha = std::clamp(a, 0, 255);
}

void AnimationSpot::set_matrix(const math::Matrix4& matrix)
{
    matrix_ = matrix;
    // Worked out once here because on_draw asks for it at each draw.
    matrix_is_identity_ = matrix.is_identity();
}

void AnimationSpot::set_position_f(float x, float y)
{
    // The readers of the files refuse such points; this holds what reaches it by any other way (a sum that
    // overflowed) away from a conversion that would be undefined.
    if (std::isnan(x) || std::isnan(y))
        return;
    // The bound of 1.0e8 fits an int, so the casts below are defined.
    x = std::clamp(x, -max_position_f, max_position_f);
    y = std::clamp(y, -max_position_f, max_position_f);
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    set_position(math::Point2<int>(ix, iy));
    // Stored after set_position, since on_moved zeroes the fractions. For x 10.75 the corner is 10
    // and the fraction 0.75; for -3.25 they are -3 and -0.25.
    fraction_x_ = x - static_cast<float>(ix);
    fraction_y_ = y - static_cast<float>(iy);
}

math::Vector2<float> AnimationSpot::position_f() const
{
    return math::Vector2<float>(static_cast<float>(rect().left) + fraction_x_,
                                static_cast<float>(rect().top) + fraction_y_);
}

void AnimationSpot::on_moved()
{
    fraction_x_ = 0;
    fraction_y_ = 0;
}

int AnimationSpot::frame_count() const { return frame_data_ ? frame_data_->frame_count() : 0; }

math::Dimensions2<int> AnimationSpot::canvas_size() const
{
    return frame_data_ ? frame_canvas(*frame_data_) : math::Dimensions2<int>();
}

// Takes no account of scale, angle or matrix; screen_bounds does.
BasicSpot::Rect AnimationSpot::bounds() const
{
    const math::Dimensions2<int> canvas = canvas_size();
    Rect r;
    r.left = rect().left;
    r.top = rect().top;
    r.right = rect().left + canvas.width;
    r.bottom = rect().top + canvas.height;
    return r;
}

math::Matrix4 AnimationSpot::base_transform() const
{
    const math::Dimensions2<int> canvas = canvas_size();
    const float half_w = static_cast<float>(canvas.width) / 2.0f;
    const float half_h = static_cast<float>(canvas.height) / 2.0f;
    const FrameRecord frame = frame_at(frame_data_.get(), frame_index_);
    math::Matrix4 m;
    // Puts the canvas centre at the origin, so that scale, mirror and rotation act about it, and
    // the last step moves it into place. For a 100 by 60 canvas at (200, 100) and a frame offset
    // of (10, 5), the frame's corner goes to (-40, -25) and, unscaled and unturned, ends at (210,
    // 105).
    m.translate(static_cast<float>(frame.offset_x) - half_w, static_cast<float>(frame.offset_y) - half_h, 0);
    m.scale(math::Vector4(mirrored_ ? -scale_ : scale_, scale_, scale_));
    m.rotate(math::Matrix3::rotation(math::Vector3<float>(0, 0, -1), angle_));
    m.translate(static_cast<float>(rect().left) + fraction_x_ + half_w,
                static_cast<float>(rect().top) + fraction_y_ + half_h, 0);
    return m;
}

math::Matrix4 AnimationSpot::transform() const
{
    math::Matrix4 m;
    math::Matrix4::multiply(m, base_transform(), matrix_);
    return m;
}

Kite::Transform2D AnimationSpot::transform_2d() const
{
    // The scale and rotation below act about the origin, so the translation is the point where
    // base_transform puts the frame's centre. The extra matrix is not included; on_draw comes here
    // just when it is the identity.
    const math::Vector3<float> centre = base_transform().transform_point(math::Vector3<float>(
        static_cast<float>(frame_rect_.width) / 2.0f, static_cast<float>(frame_rect_.height) / 2.0f, 0));
    Kite::Transform2D t;
    t.Scale(mirrored_ ? -scale_ : scale_, scale_);
    t.RotateRadians(angle_);
    t.Translate(centre.x, centre.y);
    return t;
}

Kite::FRect AnimationSpot::screen_bounds() const
{
    if (!frame_data_ || frame_index_ < 0 || frame_index_ >= frame_data_->frame_count())
        return Kite::FRect();
    const math::Matrix4 m = transform();
    const float w = static_cast<float>(frame_rect_.width);
    const float h = static_cast<float>(frame_rect_.height);
    // Rotation or mirroring can make any corner the outermost, so all four are compared: a 40 by
    // 20 frame given a quarter turn has a box 20 wide and 40 high.
    const math::Vector3<float> corners[4] = {
        m.transform_point(math::Vector3<float>(0, 0, 0)), m.transform_point(math::Vector3<float>(w, 0, 0)),
        m.transform_point(math::Vector3<float>(0, h, 0)), m.transform_point(math::Vector3<float>(w, h, 0))};
    float min_x = corners[0].x, max_x = corners[0].x, min_y = corners[0].y, max_y = corners[0].y;
    for (const auto& c : corners) {
        min_x = std::min(min_x, c.x);
        max_x = std::max(max_x, c.x);
        min_y = std::min(min_y, c.y);
        max_y = std::max(max_y, c.y);
    }
    return Kite::FRect(min_x, min_y, max_x - min_x, max_y - min_y);
}

void AnimationSpot::copy_from(const AnimationSpot& other)
{
    playing_ = false;
    // Neither playing nor stopped, so on_draw shows nothing until play() or stop() is called.
    stopped_ = false;
    paused_ = false;
    play_time_ = 0;
    time_ = 0;
    // When the other has no image, this spot keeps its own, with a play time of 0.
    if (other.image_) {
        set_animation(other.image_);
        set_play_time(static_cast<float>(other.play_time_) / 1000.0f);
    }
    loop_ = other.loop_;
    if (other.additive_)
        additive_ = true;
    color_.alpha = other.color_.alpha;
    hide_when_stopped_ = other.hide_when_stopped_;
    direction_ = other.direction_;
    // After set_animation, which sets the canvas size, so the other's actual size wins.
    set_dimensions(other.dimensions());
    const math::Vector2<float> p = other.position_f();
    set_position_f(p.x, p.y);
    angle_ = other.angle_;
    scale_ = other.scale_;
    matrix_ = other.matrix_;
    matrix_is_identity_ = other.matrix_is_identity_;
}

bool AnimationSpot::select_frame()
{
    if (!frame_data_)
        return false;
    // At 125 ms a frame, 300 ms is frame 2. At the full 1000 ms the division gives 8, held at 7,
    // the last of 8 frames. A layout with no frames gives -1.
    const int index = frame_time_ == 0 ? 0 : std::min(time_ / frame_time_, frame_data_->frame_count() - 1);
    if (index == frame_index_)
        return false;
    frame_index_ = index;
    const FrameRecord f = frame_at(frame_data_.get(), index);
    frame_rect_ = Kite::Rect(f.left, f.top, f.right - f.left, f.bottom - f.top);
    return true;
}

bool AnimationSpot::on_update(float dt)
{
    if (!image_ || !playing_ || paused_)
        return false;
    // Each step is rounded to whole milliseconds, so one under half a millisecond does not move
    // the clock.
    const int step = to_ms(dt);
    if (direction_ == 0) {
        time_ += step;
        // A time equal to the play time still belongs to the run. With 1000 ms, 990 plus 17 is
        // past the end: a loop restarts at 0 and the 7 ms over are dropped.
        if (time_ > play_time_) {
            if (!loop_) {
                set_time(static_cast<float>(play_time_) / 1000.0f);
                // The last frame was set just above; stop() then puts the spot at time 0 on frame
                // 0.
                stop();
                return true;
            }
            time_ = 0;
        }
    } else if (direction_ == 1) {
        time_ -= step;
        if (time_ < 0) {
            if (!loop_) {
                set_time(0);
                stop();
                return true;
            }
            // A backward loop restarts from the end, on the last frame: 5 minus 17 is below 0, so
            // the time becomes the play time.
            time_ = play_time_;
        }
    } else {
        throw Exception("NOT IMPLEMENTED");
    }
    return select_frame();
}

void AnimationSpot::on_draw(Kite::Graphics* g)
{
    ProfileScope scope("AnimationSpot::on_draw()");
    // A paused spot is still drawn, on the frame where it was held.
    if (!is_visible() || !image_ || !(playing_ || (stopped_ && !hide_when_stopped_)))
        return;
    const int saved_mode = g->GetDrawMode();
    const bool saved_colorize = g->GetColorizeImages();
    const Kite::Color saved_color = g->GetColor();
    if (additive_)
        g->SetDrawMode(1);
    // The alpha counts too: white at less than full alpha is drawn as a tint.
    const bool tinted = color_ != Kite::Color::White;
    if (tinted) {
        g->SetColor(color_);
        g->SetColorizeImages(true);
    }
    // The extra matrix needs the full 4x4 way. Otherwise a scale, angle or fraction needs the 2D
    // transform, and a spot with none of these is drawn at whole pixels.
    if (!matrix_is_identity_) {
        DrawImageTransform3F(*g, image_.get(),
                             Kite::FRect(static_cast<float>(frame_rect_.x), static_cast<float>(frame_rect_.y),
                                         static_cast<float>(frame_rect_.width), static_cast<float>(frame_rect_.height)),
                             transform());
    } else if (angle_ != 0 || scale_ != 1 || fraction_x_ != 0 || fraction_y_ != 0) {
        g->DrawImageTransformF(image_.get(), transform_2d(), frame_rect_, 0, 0);
    } else {
        const FrameRecord frame = frame_at(frame_data_.get(), frame_index_);
        int offset_x = frame.offset_x;
        // Mirroring turns the whole canvas, so the frame's gap on the right becomes its gap on the
        // left: on a canvas 100 wide, a frame 30 wide at offset 10 is drawn at 60.
        if (mirrored_)
            offset_x = canvas_size().width - frame_rect_.width - offset_x;
        g->DrawImageMirror(image_.get(), rect().left + offset_x, rect().top + frame.offset_y, frame_rect_, mirrored_);
    }
    // The graphics object is shared with whatever is drawn next, so the mode and colour changed
    // above are put back.
    if (additive_)
        g->SetDrawMode(saved_mode);
    if (tinted) {
        g->SetColor(saved_color);
        g->SetColorizeImages(saved_colorize);
    }
}

void load_animation_spot(AnimationSpot& spot, const std::string& path)
{
    const Skin& skin = get_skin();
    spot.set_position(skin.get_position(path));
    // Before the play time, which needs the frame count. The spot is loaded but not started; the
    // caller calls play().
    spot.set_animation(skin.image(path));
    spot.set_play_time(skin.get_float(path, "play_time"));
    spot.set_loop(skin.get_bool(path, "loop", false));
    // An entry without the flag leaves the spot's additive setting as it was, whereas loop is set
    // either way.
    if (skin.get_bool(path, "additive", false))
        spot.set_additive(true);
}

} // namespace oxlin::kite
