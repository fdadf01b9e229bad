#pragma once
// Visibility controllers: a scene object's visibility read from a track at the controller's local time, blended
// between keys or stepped. The renderer skips an object whose visibility is at most 0 and otherwise multiplies it
// into the material's alpha.
//
// They are templates over the class they drive, which offers either set_visibility(float) or a float member
// visibility; the scene's object class instantiates them as VisibilityController and DiscreteVisibilityController.
// The track is held by boost::shared_ptr, so copies share it.
#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "animation/keys/controller.h"
#include "animation/keys/interpolator.h"
#include "oxlin/io/boost_registry.h"

namespace oxlin::kite::a3d {

namespace visibility_detail {

template <class Obj, class Track>
class Visibility : public g::Controller {
public:
    Visibility() = default;
    Visibility(const Visibility&) = default;
    Visibility& operator=(const Visibility&) = default;

    // Nothing while disabled. Otherwise the local time moves on (with or without a track), and a track with keys
    // sets the target's visibility to its value there, unchanged: there is no threshold.
    void update(float t) override
    {
        if (!enabled())
            return;
        const float local = get_local_time(t);
        if (!track_ || track_->key_count() == 0)
            return;
        Obj* object = dynamic_cast<Obj*>(target());
        if (!object)
            return;
        const float value = track_->get_value(local);
        if constexpr (requires { object->set_visibility(value); })
            object->set_visibility(value);
        else
            object->visibility = value;
    }

    // The controller record, a u32 version 0, the track reference.
    void save(io::OStream& stream) const override
    {
        g::Controller::save(stream);
        stream.write_pod(std::uint32_t{0});
        io::write_shared_ptr(stream, track_);
    }
    // Reads the same; the window then follows the track: from min(100000, start) to max(0, end), or 100000 to 0
    // without a track.
    void load(io::IStream& stream) override
    {
        g::Controller::load(stream);
        std::uint32_t version = 0;
        stream.read_pod(version);
        io::read_shared_ptr(stream, track_);
        float start = 100000.0f;
        float end = 0;
        if (track_) {
            if (track_->start_time() < start)
                start = track_->start_time();
            if (track_->end_time() > end)
                end = track_->end_time();
        }
        range_start_ = start;
        range_end_ = end;
        set_start_time(start);
        set_end_time(end);
    }

    const boost::shared_ptr<Track>& track() const { return track_; }
    void set_track(boost::shared_ptr<Track> track) { track_ = std::move(track); }
    float range_start() const { return range_start_; }
    float range_end() const { return range_end_; }

private:
    boost::shared_ptr<Track> track_;
    float range_start_ = 0;
    float range_end_ = 1.0f;
};

} // namespace visibility_detail

// Blends the visibility between keys.
template <class Obj>
class VisibilityControllerOf : public visibility_detail::Visibility<Obj, g::LinearInterpolator<g::LinearFloatKey>> {
};

// Holds the visibility of the last key at or before the local time.
template <class Obj>
class DiscreteVisibilityControllerOf
    : public visibility_detail::Visibility<Obj, g::DiscreteInterpolator<g::DiscreteFloatKey>> {
};

} // namespace oxlin::kite::a3d
