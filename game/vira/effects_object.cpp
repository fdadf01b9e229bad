/*
 * Carries a particle emitter along a curve for a set time. The constructor reads the kind's
 * settings and adds the emitter, start sets the end points and fires it, and each update moves it
 * to the curve's point for the elapsed time. The particle system owns the emitter and emitter_ is
 * a bare pointer to it, so every use goes through emitter(), which first checks that it is still
 * held.
 */
#include "game/vira/effects_object.h"

#include <algorithm>

#include "oxlin_kite/gui/controls/particles.h"
#include "oxlin_kite/gui/controls/static_particles.h"
#include "kite_base/properties/kite_property_holder.h"

namespace oxlin::brackenfold {

EffectsObject::EffectsObject(const std::string& kind)
    : curve_(std::make_shared<InterpolatorManager>()), particles_(std::make_shared<kite::StaticParticles>()),
      path_("root/effects/" + kind), kind_(kind)
{
    kite::KitePropertyHolder holder(path_, true);
    time_ = holder.get_float("time", 0.0f);
    interpolator_k_ = holder.get_float("interpolator_k", 0.0f);
    part_path_ = holder.get_string("part_path", "");
    curve_->set_start(math::Vector2<float>(0, 0));
    curve_->set_end(math::Vector2<float>(0, 0));
    curve_->set_duration(time_);
    curve_->set_curve_height(interpolator_k_);
    emitter_ = particles_->add_effect(path_ + "/particles", math::Point2<int>(0, 0));
    curve_->rebuild();
}

EffectsObject::~EffectsObject() = default;

kite::ParticleEmitter* EffectsObject::emitter() const
{
    // The particle system deletes an emitter once it stopped and its last particle died.
    return emitter_ != nullptr && particles_->contains(emitter_) ? emitter_ : nullptr;
}

void EffectsObject::start(const math::Vector2<float>& from, const math::Vector2<float>& to)
{
    from_ = from;
    to_ = to;
    curve_->set_start(from);
    curve_->set_end(to);
    if (kite::ParticleEmitter* e = emitter()) {
        e->fire_at(from.x, from.y);
        // The unscaled range is kept so that update scales from it each frame, not from its own
        // last result.
        range_low_ = e->info().particle_life_min;
        range_high_ = e->info().particle_life_max;
    }
    curve_->rebuild();
    depth_base_ = static_cast<std::int32_t>(std::max(from.y, to.y));
}

void EffectsObject::update(float dt)
{
    curve_->advance(dt);
    // This stands before the time check so that particles go on dying out after the flight. The
    // emitter may vanish here, which is why it is fetched again below.
    if (emitter() != nullptr)
        particles_->update(dt);
    if (elapsed_ > time_)
        return;
    elapsed_ += dt;
    const math::Vector2<float> position = curve_->point_at(elapsed_);
    remaining_ = time_ - elapsed_;
    kite::ParticleEmitter* e = emitter();
    if (e == nullptr)
        return;
    // The life shrinks with the time left: a range of 0.5 to 1 becomes 1 to 2 with 2 left, and
    // 0.25 to 0.5 with 0.5 left.
    if (kind_ == "product")
        e->set_particle_life(range_low_ * remaining_, range_high_ * remaining_);
    else if (kind_ == "water")
        e->set_lifetime(remaining_);
    else if (kind_ == "prizes")
        e->set_particle_life(range_low_ * remaining_ + 0.4f, range_high_ * remaining_ + 0.4f);
    e->fire_at(position.x, position.y);
}

void EffectsObject::draw(Kite::Graphics* graphics)
{
    if (kite::ParticleEmitter* e = emitter(); e != nullptr && graphics != nullptr)
        e->draw(*graphics);
}

} // namespace oxlin::brackenfold
