#pragma once
// The controllers that animate a texture map: which frame of a frame list it shows, and how its texture
// coordinates are moved, scaled and turned.
//
// A TextureAnimationController asks a frame source for the frame at its local time: a TextureSequence of equally
// long frames, or a TextureSwitcher whose keys name the frame that starts at each time. Several controllers may
// share one source. The texture transformation controllers build the map's texture matrix from five tracks (u and
// v offset, u and v scale, angle), blended between keys or stepped; a quantity whose track has no key takes its
// stored value. All of them live in a map's controller list and drive a map only: attached to anything else
// they change nothing.
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/keys/controller.h"
#include "animation/keys/interpolator.h"
#include "oxlin/io/factory.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite::a3d {

class TextureAnimation : public io::Object {
public:
    void save(io::OStream&) const override {}
    void load(io::IStream&) override {}
    // The frame index at local time t.
    virtual int frame_at(float t) const = 0;
    virtual float start_time() const = 0;
    virtual float end_time() const = 0;
};

// Frames of equal length, one after the other from start_time.
class TextureSequence : public TextureAnimation {
public:
    // 0 when there are fewer than two frames; otherwise the whole number of frame times between start_time and t,
    // counted backwards before the start, and at most the last frame. A quotient that is not finite or lies
    // outside the 32-bit range (a frame time of 0) gives frame 0.
    int frame_at(float t) const override;
    float start_time() const override { return start_time_; }
    // frame_count x frame_time + start_time.
    float end_time() const override;

    // u32 version 0, frame_time, start_time, int32 frame_count.
    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;

    std::int32_t frame_count() const { return frame_count_; }
    float frame_time() const { return frame_time_; }
    void set_frame_count(std::int32_t count) { frame_count_ = count; }
    void set_frame_time(float time) { frame_time_ = time; }
    void set_start_time(float time) { start_time_ = time; }

private:
    std::int32_t frame_count_ = 0;
    float frame_time_ = 0.033f;
    float start_time_ = 0;
};

// Keyed frame changes: each key names the frame that starts at its time.
class TextureSwitcher : public TextureAnimation {
public:
    using FrameKeys = g::DiscreteInterpolator<g::DiscreteKey<int>>;

    // 0 without keys; otherwise the frame of the last key at or before t (the first key's before it), at most
    // frame_count - 1 and else at least 0.
    int frame_at(float t) const override;
    float start_time() const override { return start_time_; }
    float end_time() const override { return end_time_; }

    // No frames and no keys; the keys' range 0 to 0.
    void clear();
    // Keys are added in ascending time order; a second key at one time is dropped.
    void add_key(float time, int frame);
    void set_frame_count(std::int32_t count) { frame_count_ = count; }
    std::int32_t frame_count() const { return frame_count_; }
    // The range the record carries, which a loaded controller takes as its window (the keys' own range is not
    // stored): a writer sets it, or the frames play for the default end of 1e12 seconds.
    void set_start_time(float time) { start_time_ = time; }
    void set_end_time(float time) { end_time_ = time; }
    const FrameKeys& frame_keys() const { return frame_keys_; }
    const std::vector<std::string>& frame_names() const { return frame_names_; }

    // u8 version 1, end_time, the frame names, the key track, int32 frame_count, then (from version 1)
    // start_time; a version-0 record starts at 0.
    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;

private:
    std::vector<std::string> frame_names_;
    std::int32_t frame_count_ = 0;
    FrameKeys frame_keys_;
    float end_time_ = 1.0e12f;
    float start_time_ = 0;
};

class TextureAnimationController : public g::Controller {
public:
    TextureAnimationController() = default;
    // Copies share the frame source.
    TextureAnimationController(const TextureAnimationController&) = default;
    TextureAnimationController& operator=(const TextureAnimationController&) = default;

    // Nothing while disabled; otherwise the target map shows the frame at the local time. Without a frame source
    // the local time moves on and no frame is set.
    void update(float t) override;

    // The controller record, then the frame source as a shared reference.
    void save(io::OStream& stream) const override;
    // Reads the same; the window then follows the frame source ([0, 0] without one).
    void load(io::IStream& stream) override;

    const boost::shared_ptr<TextureAnimation>& animation() const { return animation_; }
    void set_animation(boost::shared_ptr<TextureAnimation> animation) { animation_ = std::move(animation); }

private:
    boost::shared_ptr<TextureAnimation> animation_;
};

namespace texture_transformation_detail {

// The fields and operations the blended and the stepped class share. A stepped controller counts every track
// for its window, keyed or not; a blended one only the keyed tracks.
template <class Track, bool every_track_counts>
class TextureTransformation : public g::Controller {
public:
    TextureTransformation() = default;
    TextureTransformation(const TextureTransformation&) = default;
    TextureTransformation& operator=(const TextureTransformation&) = default;

    // Nothing while disabled; otherwise the matrix at the local time goes to the target map.
    void update(float t) override;

    // The controller record, the five tracks' records (u offset, v offset, u scale, v scale, angle), then the five
    // stored values in that order.
    void save(io::OStream& stream) const override;
    // Reads the same, then update_time_range.
    void load(io::IStream& stream) override;

    // The texture matrix at local time x: (s, t) moved by (-u, -v), then turned by -angle and scaled around
    // (0.5, 0.5).
    math::Matrix4 matrix_at(float x) const;
    // From (100000, 0), widened to each counted track's start and end time.
    void update_time_range();

    Track& u_offset_track() { return u_offset_track_; }
    Track& v_offset_track() { return v_offset_track_; }
    Track& u_scale_track() { return u_scale_track_; }
    Track& v_scale_track() { return v_scale_track_; }
    Track& angle_track() { return angle_track_; }
    void set_u_offset(float value) { u_offset_ = value; }
    void set_v_offset(float value) { v_offset_ = value; }
    void set_u_scale(float value) { u_scale_ = value; }
    void set_v_scale(float value) { v_scale_ = value; }
    void set_angle(float value) { angle_ = value; }
    float range_start() const { return range_start_; }
    float range_end() const { return range_end_; }
    // The matrix of the last update (identity before the first).
    const math::Matrix4& matrix() const { return matrix_; }

private:
    float value_of(const Track& track, float stored, float x) const
    {
        return track.key_count() > 0 ? track.get_value(x) : stored;
    }

    Track u_offset_track_;
    Track v_offset_track_;
    Track u_scale_track_;
    Track v_scale_track_;
    Track angle_track_;
    float u_offset_ = 0;
    float v_offset_ = 0;
    float u_scale_ = 1;
    float v_scale_ = 1;
    float angle_ = 0;
    float range_start_ = 0;
    float range_end_ = 1.0f;
    math::Matrix4 matrix_;
};

} // namespace texture_transformation_detail

class TextureTransformationController
    : public texture_transformation_detail::TextureTransformation<g::LinearInterpolator<g::LinearKey<float>>, false> {};

class DiscreteTextureTransformationController
    : public texture_transformation_detail::TextureTransformation<g::DiscreteInterpolator<g::DiscreteKey<float>>,
                                                                  true> {};

} // namespace oxlin::kite::a3d

OX_FACTORY_NAME(oxlin::kite::a3d::TextureTransformationController,
                "class oxlin::kite::a3d::TextureTransformationController")
OX_FACTORY_NAME(oxlin::kite::a3d::TextureAnimationController, "class oxlin::kite::a3d::TextureAnimationController")
OX_FACTORY_NAME(oxlin::kite::a3d::TextureSequence, "class oxlin::kite::a3d::TextureSequence")
OX_FACTORY_NAME(oxlin::kite::a3d::TextureSwitcher, "class oxlin::kite::a3d::TextureSwitcher")
OX_FACTORY_NAME(oxlin::kite::a3d::DiscreteTextureTransformationController,
                "class oxlin::kite::a3d::DiscreteTextureTransformationController")
