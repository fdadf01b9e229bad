#pragma once
// Particle effects: many small copies of a texture emitted from a point (or along the path the point moved over),
// flying, turning, growing or shrinking and changing colour. A description file (".psi", one 128-byte record)
// gives the numbers of an effect; an emitter keeps up to 500 particles; a system keeps up to 100 emitters and
// drives them in fixed steps of 0.01 s, deleting each emitter once it has stopped and its last particle died.
//
// Velocities are pixels per step; the loader turns the file's per-second speeds and accelerations into that scale
// by dividing them by 100. Random numbers come from the application's generator, so seeded runs repeat.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "oxlin/utils/particle_math.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace oxlin::kite {

struct ParticleEffectInfo {
    std::shared_ptr<Kite::Image> texture;
    std::int32_t emission = 0; // particles per second
    float lifetime = 0;        // seconds of emission; -1 endless
    float particle_life_min = 0;
    float particle_life_max = 0;
    float direction = 0; // radians
    float spread = 0;
    bool relative = false; // the emitter's direction of movement is added to each particle's
    float speed_min = 0;
    float speed_max = 0;
    float gravity_min = 0;
    float gravity_max = 0;
    float radial_acceleration_min = 0;
    float radial_acceleration_max = 0;
    float tangential_acceleration_min = 0;
    float tangential_acceleration_max = 0;
    float size_start = 0;
    float size_end = 0;
    float size_variation = 0;
    float spin_start = 0;
    float spin_end = 0;
    float spin_variation = 0;
    float color_start[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    float color_end[4] = {0, 0, 0, 0};
    float color_variation = 0;
    float alpha_variation = 0;

    static constexpr int record_size = 128;

    // Reads the record through the pak layer and scales speeds and accelerations by 1/100. A file that is
    // missing or shorter than a record gives a zeroed description (and a log line naming it); the texture stays.
    void load(const std::string& path);
    // The record's fields as they stand in the file, unscaled (the first 4 bytes are skipped). False, with the
    // fields zeroed, when the record is not there.
    bool read_record(const std::string& path);
};

struct Particle {
    float x, y;
    float velocity_x, velocity_y; // pixels per step
    float gravity;
    float radial_acceleration;
    float tangential_acceleration;
    float spin;        // radians per second
    float spin_change; // per second
    float size;
    float size_change;
    float red, green, blue, alpha;
    float red_change, green_change, blue_change, alpha_change;
    float age;
    float life;
};

// The drawing colour of a particle: each component x 255, truncated, packed as alpha, red, green, blue bytes.
std::uint32_t packed_color(const Particle& particle);

class ParticleEmitter {
public:
    static constexpr int max_particles = 500;
    static constexpr float endless = -1.0f;
    static constexpr float stopped = -2.0f;

    // A step rate of 0 steps with whatever time each advance gives.
    ParticleEmitter(const ParticleEffectInfo& info, float step_rate);
    // Reads the description file itself, taking its numbers unscaled.
    ParticleEmitter(const std::string& description_path, float step_rate);

    void fire_at(float x, float y);
    void fire();
    void stop(bool kill_particles);
    bool is_emitting() const;
    void move_to(float x, float y, bool move_particles);
    void advance(float dt);
    void step(float dt);
    void set_info(const ParticleEffectInfo& info) { info_ = info; }
    void draw(Kite::Graphics& g);

    void set_additive(bool additive) { additive_ = additive; }
    bool is_additive() const { return additive_; }
    void set_offset(float x, float y)
    {
        offset_x_ = x;
        offset_y_ = y;
    }
    void set_track_bounds(bool track) { track_bounds_ = track; }
    const FloatBounds& bounds() const { return bounds_; }
    const ParticleEffectInfo& info() const { return info_; }
    // The random particle life (the effect's range) and the emission time, which effects that travel fade on
    // their way.
    void set_particle_life(float min, float max)
    {
        info_.particle_life_min = min;
        info_.particle_life_max = max;
    }
    void set_lifetime(float seconds) { info_.lifetime = seconds; }
    float x() const { return x_; }
    float y() const { return y_; }
    float age() const { return age_; }
    int count() const { return count_; }
    const Particle& particle(int index) const { return particles_[static_cast<std::size_t>(index)]; }

private:
    void emit_one();

    ParticleEffectInfo info_;
    bool additive_ = true;
    float step_time_ = 0;
    float step_clock_ = 0;
    float age_ = stopped;
    float emission_rest_ = 0;
    float previous_x_ = 0, previous_y_ = 0;
    float x_ = 0, y_ = 0;
    float offset_x_ = 0, offset_y_ = 0;
    int count_ = 0;
    FloatBounds bounds_;
    bool track_bounds_ = false;
    std::array<Particle, max_particles> particles_{};
};

class ParticleSystem {
public:
    static constexpr int max_emitters = 100;
    // Bit of a blend word that makes an emitter draw normally instead of additively.
    static constexpr std::uint32_t normal_blend_bit = 1u << 17;

    ParticleSystem() = default;
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Null when the system is full.
    ParticleEmitter* add(const std::shared_ptr<Kite::Image>& texture, const ParticleEffectInfo& info,
                         std::uint32_t blend, float x, float y);
    // Texture and description from the common skin entry ("path" and "psi"); nothing without a texture.
    ParticleEmitter* add_from_skin(const std::string& path, float x, float y);
    ParticleEmitter* add_from_skin(const std::string& path, int x, int y);
    // At the entry's own "position".
    ParticleEmitter* add_from_skin(const std::string& path);
    void add_at_points(const std::string& path, const float (*points)[2], int count);
    void update(float dt);
    void draw(Kite::Graphics& g);
    void set_offset(float x, float y);
    void remove(ParticleEmitter* emitter);
    void clear();
    bool contains(const ParticleEmitter* emitter) const;
    bool is_active() const { return count_ > 0; }

    void set_step_rate(float rate) { step_rate_ = rate; }
    int count() const { return count_; }
    ParticleEmitter* emitter(int index) const { return emitters_[static_cast<std::size_t>(index)]; }
    // Time not yet simulated.
    float time() const { return time_; }

private:
    void remove_at(int index);

    float time_ = 0;
    float step_rate_ = 0;
    int count_ = 0;
    float offset_x_ = 0, offset_y_ = 0;
    std::array<ParticleEmitter*, max_emitters> emitters_{};
};

} // namespace oxlin::kite
