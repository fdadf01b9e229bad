#pragma once
// A static control that shows particle effects: it owns a particle system, starts effects named by common-skin
// entries, and either is advanced by its owner or (timed) advances itself by the real time between draws, at
// most 100 ms at once and never by less than 6 ms.
#include <cstdint>
#include <string>

#include "oxlin/core/stopwatch.h"
#include "oxlin_kite/gui/controls/particles.h"
#include "oxlin_kite/gui/controls/statics.h"

namespace oxlin::kite {

class StaticParticles : public BasicStatic {
public:
    StaticParticles();
    explicit StaticParticles(Control& parent);
    ~StaticParticles() override;

    ParticleEmitter* add_effect(const std::string& path, const math::Point2<int>& position);
    ParticleEmitter* add_effect_at(const std::string& path, float x, float y);
    ParticleEmitter* add_effect_at(std::uint32_t blend, const ParticleEffectInfo& info, float x, float y);
    void update(float dt);
    bool contains(const ParticleEmitter* emitter) const { return system_.contains(emitter); }
    void clear() { system_.clear(); }
    void set_timed(bool timed) { timed_ = timed; }
    void on_draw(Kite::Graphics* g) override;

    ParticleSystem& system() { return system_; }

private:
    ParticleSystem system_;
    bool timed_ = false;
    Stopwatch clock_;
};

} // namespace oxlin::kite
