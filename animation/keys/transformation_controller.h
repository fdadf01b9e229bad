#pragma once
// The controllers that place a scene object: a 4x4 transformation from position, rotation and scale tracks.
//
// With row vectors an object's point v lands at v x inverse(base) x S x R x T; the discrete class, used only for the
// legacy per-object controller, multiplies by the base frame once more at the end and holds each value between its
// keys. Both are held by value (in a scene object, a camera, the animation's named transformations) and loaded in
// place, so neither has a factory. Copies share their tracks: nothing changes a track after loading.
#include "animation/keys/controller.h"
#include "animation/keys/interpolator.h"
#include "oxlin/io/ref_ptr.h"
#include "oxlin/utils/math.h"

namespace oxlin::g {

namespace transformation_detail {

// The members and operations both classes share; Track is the interpolator template of the three tracks.
template <template <class> class Track, template <class> class Key>
class Transformation : public Controller {
public:
    using Vector = math::Vector3<float>;
    using Rotation = math::Quaternion<float>;
    using VectorTrack = Track<Key<Vector>>;
    using RotationTrack = Track<Key<Rotation>>;

    // Position 0, the identity rotation, unit scale and identity matrices; the window of a plain Controller.
    Transformation() = default;
    // Copies the controller part (not the target) and shares the tracks.
    Transformation(const Transformation& other)
        : Controller(other), position_interpolator_(other.position_interpolator_),
          rotation_interpolator_(other.rotation_interpolator_), scale_interpolator_(other.scale_interpolator_),
          position_(other.position_), rotation_(other.rotation_), scale_(other.scale_),
          key_range_start_(other.key_range_start_), key_range_end_(other.key_range_end_), matrix_(other.matrix_),
          base_matrix_(other.base_matrix_)
    {
        math::Matrix4::inverse(base_matrix_, &inverse_base_matrix_);
    }
    Transformation& operator=(const Transformation&) = default;

    void set_position(const Vector& value) { position_ = value; }
    const Vector& position() const { return position_; }
    void set_rotation(const Rotation& value) { rotation_ = value; }
    const Rotation& rotation() const { return rotation_; }
    void set_scale(const Vector& value) { scale_ = value; }
    const Vector& scale() const { return scale_; }
    void set_base_matrix(const math::Matrix4& value)
    {
        base_matrix_ = value;
        math::Matrix4::inverse(base_matrix_, &inverse_base_matrix_);
    }
    const math::Matrix4& base_matrix() const { return base_matrix_; }
    const math::Matrix4& inverse_base_matrix() const { return inverse_base_matrix_; }
    // The transformation of the last update in which the controller was enabled.
    const math::Matrix4& matrix() const { return matrix_; }
    float key_range_start() const { return key_range_start_; }
    float key_range_end() const { return key_range_end_; }

    const RefPtr<VectorTrack>& position_interpolator() const { return position_interpolator_; }
    const RefPtr<RotationTrack>& rotation_interpolator() const { return rotation_interpolator_; }
    const RefPtr<VectorTrack>& scale_interpolator() const { return scale_interpolator_; }
    void set_position_interpolator(RefPtr<VectorTrack> track) { position_interpolator_ = std::move(track); }
    void set_rotation_interpolator(RefPtr<RotationTrack> track) { rotation_interpolator_ = std::move(track); }
    void set_scale_interpolator(RefPtr<VectorTrack> track) { scale_interpolator_ = std::move(track); }

    // The window of the tracks present: the earliest start (from 100000) and the latest end (from 0).
    void update_time_range()
    {
        key_range_start_ = 100000.0f;
        key_range_end_ = 0;
        widen(position_interpolator_.get());
        widen(rotation_interpolator_.get());
        widen(scale_interpolator_.get());
        set_start_time(key_range_start_);
        set_end_time(key_range_end_);
    }

protected:
    void set_matrix(const math::Matrix4& value) { matrix_ = value; }

    // inverse(base) x S x R x T at local time l; only a rotation from the track is normalised.
    math::Matrix4 local_transformation(float l) const
    {
        const Vector p = position_interpolator_ ? position_interpolator_->get_value(l) : position_;
        Rotation q = rotation_;
        if (rotation_interpolator_) {
            q = rotation_interpolator_->get_value(l);
            q.normalize();
        }
        const Vector s = scale_interpolator_ ? scale_interpolator_->get_value(l) : scale_;
        math::Matrix4 m;
        m *= inverse_base_matrix_;
        m.scale(math::Vector4(s.x, s.y, s.z, 1));
        float r[3][3];
        math::rotation_matrix(q, r);
        m.rotate(r);
        m.translate(p.x, p.y, p.z);
        return m;
    }

    void save_tracks(io::OStream& stream) const
    {
        position_interpolator_.save(stream);
        rotation_interpolator_.save(stream);
        scale_interpolator_.save(stream);
    }
    void load_tracks(io::IStream& stream)
    {
        position_interpolator_.load(stream);
        rotation_interpolator_.load(stream);
        scale_interpolator_.load(stream);
    }

    // position, rotation, scale and the base frame, as floats.
    void save_values(io::OStream& stream) const
    {
        const float values[10] = {position_.x, position_.y, position_.z, rotation_.x, rotation_.y,
                                  rotation_.z, rotation_.w, scale_.x,    scale_.y,    scale_.z};
        for (float v : values)
            stream.write_pod(v);
        for (int i = 0; i < 16; ++i)
            stream.write_pod(base_matrix_.data()[i]);
    }
    // A field the stream cannot give keeps its value; then the inverse and the window follow what was read.
    void load_values(io::IStream& stream)
    {
        stream.read_pod(position_.x).read_pod(position_.y).read_pod(position_.z);
        stream.read_pod(rotation_.x).read_pod(rotation_.y).read_pod(rotation_.z).read_pod(rotation_.w);
        stream.read_pod(scale_.x).read_pod(scale_.y).read_pod(scale_.z);
        for (int i = 0; i < 16; ++i)
            stream.read_pod(base_matrix_.data()[i]);
        math::Matrix4::inverse(base_matrix_, &inverse_base_matrix_);
        update_time_range();
    }

private:
    template <class T>
    void widen(const T* track)
    {
        if (!track)
            return;
        if (track->start_time() < key_range_start_)
            key_range_start_ = track->start_time();
        if (track->end_time() > key_range_end_)
            key_range_end_ = track->end_time();
    }

    RefPtr<VectorTrack> position_interpolator_;
    RefPtr<RotationTrack> rotation_interpolator_;
    RefPtr<VectorTrack> scale_interpolator_;
    Vector position_;
    Rotation rotation_;
    Vector scale_{1, 1, 1};
    float key_range_start_ = 0;
    float key_range_end_ = 1;
    math::Matrix4 matrix_;
    math::Matrix4 base_matrix_;
    math::Matrix4 inverse_base_matrix_;
};

} // namespace transformation_detail

class TransformationController : public transformation_detail::Transformation<LinearInterpolator, LinearKey> {
public:
    TransformationController() = default;
    // Copies share the tracks; what a load dropped stays with the source.
    TransformationController(const TransformationController& other) : Transformation(other) {}
    TransformationController& operator=(const TransformationController&) = default;

    math::Matrix4 transformation_at(float local_time) const { return local_transformation(local_time); }
    // Nothing while disabled; otherwise the matrix follows the local time.
    void update(float t) override
    {
        if (enabled())
            set_matrix(transformation_at(get_local_time(t)));
    }

    // After the controller record: the marker 0xFFFFFF02, the three track handles, the values and the base frame.
    void save(io::OStream& stream) const override;
    // Reads markers 0xFFFFFF00 to 0xFFFFFF02 (0xFFFFFF01 carries three legacy discrete tracks, read and dropped);
    // any other value is given back and the record read as 0xFFFFFF00.
    void load(io::IStream& stream) override;

private:
    // The dropped legacy tracks are never used, but the stream that read them may still name them in a later
    // record, so they live as long as the controller rather than going before the stream ends.
    struct LegacyTracks {
        RefPtr<DiscreteInterpolator<DiscreteKey<Vector>>> position;
        RefPtr<DiscreteInterpolator<DiscreteKey<Rotation>>> rotation;
        RefPtr<DiscreteInterpolator<DiscreteKey<Vector>>> scale;
    };
    LegacyTracks legacy_;
};

class DiscreteTransformationController
    : public transformation_detail::Transformation<DiscreteInterpolator, DiscreteKey> {
public:
    DiscreteTransformationController() = default;
    DiscreteTransformationController(const DiscreteTransformationController&) = default;
    DiscreteTransformationController& operator=(const DiscreteTransformationController&) = default;

    // inverse(base) x S x R x T x base.
    math::Matrix4 transformation_at(float local_time) const
    {
        math::Matrix4 m = local_transformation(local_time);
        m *= base_matrix();
        return m;
    }
    void update(float t) override
    {
        if (enabled())
            set_matrix(transformation_at(get_local_time(t)));
    }

    // After the controller record: an int32 0, the three track handles, the values and the base frame.
    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;
};

} // namespace oxlin::g
