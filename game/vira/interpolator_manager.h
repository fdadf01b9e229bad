#pragma once
// The curve follower of the farm's flying effects: a three-key arc from a start point through a point raised above
// their midpoint to an end point, with its own clock. The ends leave and arrive with zero tangents, so the motion
// starts and ends softly.
#include <boost/shared_ptr.hpp>

#include "game/vira/cubic_interpolator.h"
#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

class InterpolatorManager {
public:
    using Vec = math::Vector2<float>;
    using Interpolator = g::CubicInterpolator<Vec>;

    InterpolatorManager();

    // None of the setters rebuilds the arc: owners call rebuild after setting what they need.
    void set_start(const Vec& start) { start_ = start; }
    void set_end(const Vec& end) { end_ = end; }
    void set_duration(float duration) { duration_ = duration; }
    void set_curve_height(float height) { curve_height_ = height; }
    void set_bias(float bias) { interpolator_->bias = bias; }
    void set_tension(float tension) { interpolator_->tension = tension; }
    void set_continuity(float continuity) { interpolator_->continuity = continuity; }

    // The keys start at 0, the raised midpoint at duration / 2 and end at duration; the clock stays.
    void rebuild();
    // Advances the clock, stopping exactly on the duration.
    void advance(float dt);
    bool is_at_end() const { return progress_ == duration_; }
    Vec current_point() { return interpolator_->value_at(progress_); }
    Vec point_at(float time) { return interpolator_->value_at(time); }

    float duration() const { return duration_; }
    float progress() const { return progress_; }
    // progress / duration; 1 when the duration is 0.
    float progress_ratio() const { return duration_ == 0 ? 1.0f : progress_ / duration_; }
    const boost::shared_ptr<Interpolator>& interpolator() const { return interpolator_; }

private:
    boost::shared_ptr<Interpolator> interpolator_;
    Vec start_{200, 200};
    Vec end_{800, 600};
    float progress_ = 0;
    float duration_ = 10.0f;
    float curve_height_ = 30.0f;
};

} // namespace oxlin::brackenfold
