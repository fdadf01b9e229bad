/*
 * Hands effect requests to the member particle system, steps it and draws it. Steps come from an
 * outside call to update or, in timed mode, from on_draw just before it draws, so both ways share
 * the same dirty marking.
 */
#include "oxlin_kite/gui/controls/static_particles.h"

namespace oxlin::kite {

StaticParticles::StaticParticles() { set_mouse_transparent(true); }

StaticParticles::StaticParticles(Control& parent) : BasicStatic(parent, std::string(), lang_property_manager_id)
{
    set_mouse_transparent(true);
}

StaticParticles::~StaticParticles() { system_.clear(); }

ParticleEmitter* StaticParticles::add_effect(const std::string& path, const math::Point2<int>& position)
{
    return system_.add_from_skin(path, static_cast<float>(position.x), static_cast<float>(position.y));
}

ParticleEmitter* StaticParticles::add_effect_at(const std::string& path, float x, float y)
{
    return system_.add_from_skin(path, x, y);
}

ParticleEmitter* StaticParticles::add_effect_at(std::uint32_t blend, const ParticleEffectInfo& info, float x, float y)
{
    return system_.add(info.texture, info, blend, x, y);
}

void StaticParticles::update(float dt)
{
    const bool had = system_.is_active();
    system_.update(dt);
    // The state before the step counts as well: the step in which the last particle dies still has
    // to cause a redraw, or its last picture would stay.
    if (had || system_.is_active())
        mark_dirty();
}

void StaticParticles::on_draw(Kite::Graphics* g)
{
    if (timed_) {
        std::uint64_t ms = clock_.elapsed_ms();
        if (ms > 100)
            ms = 100;
        // Below 6 ms the particles keep their state and the clock keeps running.
        if (ms >= 6) {
            // Milliseconds become seconds here: a gap of 250 ms is cut to 100 and stepped as 0.1.
            update(static_cast<float>(ms) / 1000.0f);
            clock_.restart(0);
        }
    }
    if (g)
        system_.draw(*g);
}

} // namespace oxlin::kite
