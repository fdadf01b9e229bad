/*
 * Moves a float from the value it had at start towards a target by the elapsed share of the
 * duration, until update lands on it or finish cuts it short.
 */
#include "game/vira/linear_tween.h"

namespace oxlin::brackenfold {

void LinearTween::reset(float x)
{
    value_ = from_ = to_ = x;
    active_ = false;
    duration_ = elapsed_ = 0;
}

void LinearTween::start(float target, float duration)
{
    // Written as a negation so that a NaN duration is turned away too.
    if (!(duration > 0))
        return;
    from_ = value_;
    to_ = target;
    duration_ = duration;
    elapsed_ = 0;
    active_ = true;
}

bool LinearTween::update(float dt)
{
    if (!active_)
        return false;
    elapsed_ += dt;
    if (elapsed_ >= duration_) {
        value_ = to_;
        active_ = false;
    } else {
        // From 2 to 6 over 4 seconds, the value after 1 second is 3.
        value_ = from_ + (elapsed_ / duration_) * (to_ - from_);
    }
    return true;
}

void LinearTween::finish()
{
    if (!active_)
        return;
    value_ = to_;
    active_ = false;
}

} // namespace oxlin::brackenfold
