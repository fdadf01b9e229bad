#pragma once
// Property controllers: one numeric property of a scene object (a material's colour or alpha, the fog's colour or
// density, a morph time, a camera's field of view) read from a track at the controller's local time and handed
// to a setter of the object the controller is attached to.
//
// LinearController holds the track and evaluates it; MethodLinearController binds it to one setter of one class.
// The concrete controllers are instances over the scene classes, named in animation files by their own keys.
#include <cstdint>
#include <limits>

#include "animation/keys/controller.h"
#include "animation/keys/interpolator.h"
#include "animation/keys/key_values.h"
#include "oxlin/io/ref_ptr.h"

namespace oxlin::g {

// T is float or kite::a3d::RgbaF.
template <class T>
class LinearController : public Controller {
public:
    using Track = LinearInterpolator<LinearKey<T>>;

    LinearController() = default;
    // Copies the controller part (not the target) and shares the track.
    LinearController(const LinearController&) = default;
    LinearController& operator=(const LinearController&) = default;

    // The controller record, a version byte 0, the track reference, the default value.
    void save(io::OStream& stream) const override
    {
        Controller::save(stream);
        stream.write_pod(std::uint8_t{0});
        interpolator_.save(stream);
        key_values::write_value(stream, default_value_);
    }
    // Reads the same; the window then follows the track, whatever the controller record said.
    void load(io::IStream& stream) override
    {
        Controller::load(stream);
        std::uint8_t version = 0;
        stream.read_pod(version);
        interpolator_.load(stream);
        key_values::read_value(stream, default_value_);
        update_time_range();
    }

    // Nothing while disabled; otherwise the track's value at the local time (the default value without a track)
    // goes to apply.
    void update(float t) override
    {
        if (!enabled())
            return;
        const float local = get_local_time(t);
        apply(interpolator_ ? interpolator_->get_value(local) : default_value_);
    }

    // Hands a value to the target.
    virtual void apply(const T& value) = 0;

    // The track's start and end where they lie inside (3.4028235e38, 0); that range without a track.
    void update_time_range()
    {
        key_range_start_ = std::numeric_limits<float>::max();
        key_range_end_ = 0;
        if (interpolator_) {
            if (interpolator_->start_time() < std::numeric_limits<float>::max())
                key_range_start_ = interpolator_->start_time();
            if (interpolator_->end_time() > 0)
                key_range_end_ = interpolator_->end_time();
        }
        set_start_time(key_range_start_);
        set_end_time(key_range_end_);
    }

    const RefPtr<Track>& interpolator() const { return interpolator_; }
    void set_interpolator(RefPtr<Track> track) { interpolator_ = std::move(track); }
    const T& default_value() const { return default_value_; }
    void set_default_value(const T& value) { default_value_ = value; }
    float key_range_start() const { return key_range_start_; }
    float key_range_end() const { return key_range_end_; }

private:
    RefPtr<Track> interpolator_;
    T default_value_{};
    float key_range_start_ = 0;
    float key_range_end_ = 1.0f;
};

// setter is a member function of Obj taking a T (by value or by const reference).
template <class Obj, class T, auto setter>
class MethodLinearController : public LinearController<T> {
public:
    MethodLinearController() = default;
    MethodLinearController(const MethodLinearController&) = default;
    MethodLinearController& operator=(const MethodLinearController&) = default;

    // Calls the setter on the target; a target of another class is left alone.
    void apply(const T& value) override
    {
        if (Obj* object = dynamic_cast<Obj*>(this->target()))
            (object->*setter)(value);
    }
};

} // namespace oxlin::g
