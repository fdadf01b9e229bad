#pragma once
// A short particle effect that travels along an arc from one field point to another (the water thrown from the
// storage at a plant): it moves for its "time" along the curve, then stands at the end while its particles die
// out. A kind is described under "root/effects/<kind>" of the common properties, its particles by the common skin
// at "root/effects/<kind>/particles"; the kinds "product", "water" and "prizes" fade their particles on the way.
// Effects are not saved.
#include <memory>
#include <string>

#include "game/vira/interpolator_manager.h"
#include "game/items/visual_object.h"

namespace oxlin::kite {
class ParticleEmitter;
class StaticParticles;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class EffectsObject : public VisualObject {
public:
    explicit EffectsObject(const std::string& kind);
    ~EffectsObject() override;

    void start(const math::Vector2<float>& from, const math::Vector2<float>& to);

    // The larger y of the start and the end point, + 410.
    std::int32_t depth() const override { return depth_base_ + 410; }
    void update(float dt) override;
    void draw(Kite::Graphics* graphics) override;

    const std::string& kind() const { return kind_; }
    float time() const { return time_; }
    float remaining() const { return remaining_; }
    // The flight's start and end points, as start was given them.
    const math::Vector2<float>& from() const { return from_; }
    const math::Vector2<float>& to() const { return to_; }
    // Null when the description could not be found, or once the effect's particles are all gone.
    kite::ParticleEmitter* emitter() const;

private:
    std::shared_ptr<InterpolatorManager> curve_;
    std::shared_ptr<kite::StaticParticles> particles_;
    float time_ = 0;
    float elapsed_ = 0;
    float interpolator_k_ = 0;
    std::int32_t depth_base_ = 0;
    math::Vector2<float> from_{0, 0};
    math::Vector2<float> to_{0, 0};
    std::string part_path_;
    std::string path_;
    std::string kind_;
    kite::ParticleEmitter* emitter_ = nullptr;
    float range_low_ = 0;
    float range_high_ = 0;
    float remaining_ = 0;
};

} // namespace oxlin::brackenfold
