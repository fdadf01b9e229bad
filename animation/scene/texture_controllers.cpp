/*
 * Turns animation time into what a texture map shows, either a frame index or a texture matrix. An
 * update converts the time it is given to the controller's local time, asks the frame source or
 * the five tracks for values, and passes the result on if the target is a Map. Loading reads
 * fields in the order saving wrote them, then replaces the window from the base record with one
 * taken from the loaded source or tracks.
 */
#include "animation/scene/texture_controllers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animation/scene/map.h"
#include "oxlin/io/boost_registry.h"

namespace oxlin::kite::a3d {

int TextureSequence::frame_at(float t) const
{
    if (frame_count_ <= 1)
        return 0;
    // A frame time of 0 makes this infinite or NaN. The test below is written as a negation
    // because NaN fails both comparisons and so also ends at frame 0.
    const float q = (t - start_time_) / frame_time_;
    // Only quotients strictly inside the int32 range truncate to a value whose magnitude is an int32 as well.
    if (!(q > -2147483648.0f && q < 2147483648.0f))
        return 0;
    // Truncation comes before abs. With a start of 1, a frame time of 0.5 and four frames, t = 2.3
    // gives 2.6 and frame 2, t = 0 gives -2 and also frame 2, and t = 9 gives 16, held at frame 3.
    const std::int32_t i = std::abs(static_cast<std::int32_t>(q));
    return i >= frame_count_ ? frame_count_ - 1 : i;
}

float TextureSequence::end_time() const { return static_cast<float>(frame_count_) * frame_time_ + start_time_; }

void TextureSequence::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0}).write_pod(frame_time_).write_pod(start_time_).write_pod(frame_count_);
}

void TextureSequence::load(io::IStream& stream)
{
    std::uint32_t version = 0;
    stream.read_pod(version).read_pod(frame_time_).read_pod(start_time_).read_pod(frame_count_);
}

int TextureSwitcher::frame_at(float t) const
{
    if (frame_keys_.key_count() == 0)
        return 0;
    const int f = frame_keys_.get_value(t);
    if (f >= frame_count_)
        return frame_count_ - 1;
    if (f < 0)
        return 0;
    return f;
}

void TextureSwitcher::clear()
{
    frame_count_ = 0;
    frame_keys_.clear_keys();
}

// The key takes its value before its time, the reverse of the parameter order.
void TextureSwitcher::add_key(float time, int frame) { frame_keys_.add_key({frame, time}); }

void TextureSwitcher::save(io::OStream& stream) const
{
    stream.write_pod(std::uint8_t{1}).write_pod(end_time_);
    io::write_string_vector(stream, frame_names_);
    frame_keys_.save(stream);
    // start_time_ goes last because version-0 records end at frame_count_, so both versions share
    // the same layout up to there.
    stream.write_pod(frame_count_).write_pod(start_time_);
}

void TextureSwitcher::load(io::IStream& stream)
{
    std::uint8_t version = 0;
    stream.read_pod(version).read_pod(end_time_);
    io::read_string_vector(stream, frame_names_);
    frame_keys_.load(stream);
    stream.read_pod(frame_count_);
    if (version != 0)
        stream.read_pod(start_time_);
    else
        start_time_ = 0;
}

void TextureAnimationController::update(float t)
{
    if (!enabled())
        return;
    // Asked for before the source is checked, since the call itself moves the local time on.
    const float local = get_local_time(t);
    if (!animation_)
        return;
    if (Map* map = dynamic_cast<Map*>(target()))
        map->set_frame(animation_->frame_at(local));
}

void TextureAnimationController::save(io::OStream& stream) const
{
    g::Controller::save(stream);
    io::write_shared_ptr(stream, animation_);
}

void TextureAnimationController::load(io::IStream& stream)
{
    g::Controller::load(stream);
    io::read_shared_ptr(stream, animation_);
    // Four frames of 0.5 starting at 1 give a window from 1 to 3.
    set_start_time(animation_ ? animation_->start_time() : 0.0f);
    set_end_time(animation_ ? animation_->end_time() : 0.0f);
}

namespace texture_transformation_detail {

template <class Track, bool every>
void TextureTransformation<Track, every>::update(float t)
{
    if (!enabled())
        return;
    // Stored even when the target is no Map, so matrix() still reports the latest result.
    matrix_ = matrix_at(get_local_time(t));
    if (Map* map = dynamic_cast<Map*>(target()))
        map->set_texture_matrix(matrix_);
}

template <class Track, bool every>
math::Matrix4 TextureTransformation<Track, every>::matrix_at(float x) const
{
    const float u = value_of(u_offset_track_, u_offset_, x);
    const float v = value_of(v_offset_track_, v_offset_, x);
    const float us = value_of(u_scale_track_, u_scale_, x);
    const float vs = value_of(v_scale_track_, v_scale_, x);
    const float angle = value_of(angle_track_, angle_, x);

    math::Matrix4 m;
    // Points are row vectors, so row 3 holds the translation. The extra -0.5 brings the texture's
    // middle to the origin for turning and scaling, and the +0.5 at the end puts it back. With u =
    // 0.25, us = 2 and no angle, m(3, 0) goes from -0.75 to -1.5 to -1, so s = 0.75 maps to 0.5.
    m(3, 0) = -u - 0.5f;
    m(3, 1) = -v - 0.5f;
    if (angle != 0) {
        const float c = std::cos(-angle);
        const float s = std::sin(-angle);
        for (int r = 0; r < 4; ++r) {
            // Both old values are saved because the first assignment overwrites one that the
            // second still needs.
            const float a = m(r, 0);
            const float b = m(r, 1);
            m(r, 0) = a * c - b * s;
            m(r, 1) = a * s + b * c;
        }
    }
    // Scaling after the turn stretches along the final u and v axes; swapping the two steps would
    // skew the picture when us and vs differ.
    if (us != 1 || vs != 1)
        for (int r = 0; r < 4; ++r) {
            m(r, 0) *= us;
            m(r, 1) *= vs;
        }
    m(3, 0) += 0.5f;
    m(3, 1) += 0.5f;
    return m;
}

template <class Track, bool every>
void TextureTransformation<Track, every>::update_time_range()
{
    // Tracks running from 2 to 5 and from 1 to 4 give 1 to 5. The starting values also act as
    // limits: the start never exceeds 100000 and the end never drops below 0.
    float a = 100000.0f;
    float b = 0;
    for (const Track* track : {&u_offset_track_, &v_offset_track_, &u_scale_track_, &v_scale_track_, &angle_track_}) {
        if (!every && track->key_count() == 0)
            continue;
        a = std::min(a, track->start_time());
        b = std::max(b, track->end_time());
    }
    range_start_ = a;
    range_end_ = b;
    set_start_time(a);
    set_end_time(b);
}

template <class Track, bool every>
void TextureTransformation<Track, every>::save(io::OStream& stream) const
{
    g::Controller::save(stream);
    u_offset_track_.save(stream);
    v_offset_track_.save(stream);
    u_scale_track_.save(stream);
    v_scale_track_.save(stream);
    angle_track_.save(stream);
    stream.write_pod(u_offset_).write_pod(v_offset_).write_pod(u_scale_).write_pod(v_scale_).write_pod(angle_);
}

template <class Track, bool every>
void TextureTransformation<Track, every>::load(io::IStream& stream)
{
    g::Controller::load(stream);
    u_offset_track_.load(stream);
    v_offset_track_.load(stream);
    u_scale_track_.load(stream);
    v_scale_track_.load(stream);
    angle_track_.load(stream);
    stream.read_pod(u_offset_).read_pod(v_offset_).read_pod(u_scale_).read_pod(v_scale_).read_pod(angle_);
    // Has to follow all five track loads, since it reads their start and end times.
    update_time_range();
}

// The member templates are defined in this source file, so each track type in use needs its
// instantiation here; a further one without it would fail to link.
template class TextureTransformation<g::LinearInterpolator<g::LinearKey<float>>, false>;
template class TextureTransformation<g::DiscreteInterpolator<g::DiscreteKey<float>>, true>;

} // namespace texture_transformation_detail

} // namespace oxlin::kite::a3d
