/*
 * Lays the three keys of the arc from the stored ends, height and duration, and moves the clock
 * that current_point samples.
 */
#include "game/vira/interpolator_manager.h"

namespace oxlin::brackenfold {

InterpolatorManager::InterpolatorManager() : interpolator_(new Interpolator)
{
    interpolator_->use_start_tangent = true;
    interpolator_->use_end_tangent = true;
}

void InterpolatorManager::rebuild()
{
    interpolator_->clear_keys();
    interpolator_->prepared = false;
    interpolator_->add_key(start_, 0.0f);
    // With the default values the middle key is (500, 370) at time 5.
    interpolator_->add_key(Vec((start_.x + end_.x) * 0.5f, (start_.y + end_.y) * 0.5f - curve_height_),
                           duration_ * 0.5f);
    interpolator_->add_key(end_, duration_);
}

void InterpolatorManager::advance(float dt)
{
    progress_ += dt;
    // Assigning the duration itself makes the exact comparison in is_at_end hold.
    if (progress_ > duration_)
        progress_ = duration_;
}

} // namespace oxlin::brackenfold
