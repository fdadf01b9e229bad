/*
 * Reads particle descriptions and runs the effects made from them. ParticleSystem owns its
 * emitters and cuts elapsed time into fixed steps. In each step an emitter ages, moves its
 * particles, drops the dead ones and then emits new ones. Emitters that have stopped and run empty
 * are deleted by the system, so pointers to them do not last. Drawing only reads the particles and
 * adds an offset to their positions.
 */
#include "oxlin_kite/gui/controls/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "appframework/image/graphics.h"
#include "oxlin/core/log.h"
#include "kite_base/files/pak_stream.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin/utils/math.h"
#include "oxlin/utils/matrix.h"

namespace oxlin::kite {

namespace {

// In the same unit as the dt given to ParticleSystem::update. The division by 100 in
// ParticleEffectInfo::load relies on this value, so the two must change together.
constexpr float step_length = 0.01f;

// Puts the bytes together lowest first, so the result depends on neither the machine's byte order
// nor the alignment of p. The bytes 1, 2, 0, 0 give 513.
std::uint32_t read_u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

float read_f32(const unsigned char* p)
{
    const std::uint32_t bits = read_u32(p);
    float value;
    // Copying the bits is the defined way to read them as a float; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The negated test also sends NaN to 0. Both limits are checked before the cast, since casting a
// float that does not fit an int is undefined. The fraction is dropped: 0.5 gives 127.
int color_byte(float component)
{
    const float scaled = component * 255.0f;
    if (!(scaled > 0))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<int>(scaled);
}

} // namespace

// Everything but the texture is reset first, so a failed read leaves default values and not those
// of an earlier effect. The order of the reads below is the layout of the record; moving one
// shifts all that follow.
bool ParticleEffectInfo::read_record(const std::string& path)
{
    const std::shared_ptr<Kite::Image> kept = texture;
    *this = ParticleEffectInfo();
    texture = kept;
    unsigned char record[record_size] = {};
    PakIFStreamBuf file;
    if (!file.open(path.c_str()) || file.sgetn(reinterpret_cast<char*>(record), record_size) != record_size) {
        error_log << "Particle description missing or shorter than " << record_size << " bytes: " << path << std::endl;
        return false;
    }
    const unsigned char* p = record + 4; // the first word is not part of the description
    auto next = [&p] {
        const float v = read_f32(p);
        p += 4;
        return v;
    };
    emission = static_cast<std::int32_t>(read_u32(p));
    p += 4;
    lifetime = next();
    particle_life_min = next();
    particle_life_max = next();
    direction = next();
    spread = next();
    // Only the first byte of this word counts, but the pointer moves on by all four to reach the
    // next field.
    relative = *p != 0;
    p += 4;
    speed_min = next();
    speed_max = next();
    gravity_min = next();
    gravity_max = next();
    radial_acceleration_min = next();
    radial_acceleration_max = next();
    tangential_acceleration_min = next();
    tangential_acceleration_max = next();
    size_start = next();
    size_end = next();
    size_variation = next();
    spin_start = next();
    spin_end = next();
    spin_variation = next();
    for (float& c : color_start)
        c = next();
    for (float& c : color_end)
        c = next();
    color_variation = next();
    alpha_variation = next();
    return true;
}

// A step adds the velocity to the position whole, without multiplying by dt. With 100 steps per
// unit of time, a speed of 150 must become 1.5 per step. The accelerations change that per-step
// velocity, so they are divided as well.
void ParticleEffectInfo::load(const std::string& path)
{
    if (!read_record(path))
        return;
    for (float* f : {&speed_min, &speed_max, &gravity_min, &gravity_max, &radial_acceleration_min,
                     &radial_acceleration_max, &tangential_acceleration_min, &tangential_acceleration_max})
        *f /= 100.0f;
}

std::uint32_t packed_color(const Particle& particle)
{
    return static_cast<std::uint32_t>(color_byte(particle.alpha)) << 24 |
           static_cast<std::uint32_t>(color_byte(particle.red)) << 16 |
           static_cast<std::uint32_t>(color_byte(particle.green)) << 8 |
           static_cast<std::uint32_t>(color_byte(particle.blue));
}

// A step rate of 0 leaves step_time_ at 0, which makes advance pass each dt straight to step.
ParticleEmitter::ParticleEmitter(const ParticleEffectInfo& info, float step_rate)
    : info_(info), step_time_(step_rate != 0 ? 1.0f / step_rate : 0.0f)
{
}

// Takes the record's values as they are, without the division done by load.
ParticleEmitter::ParticleEmitter(const std::string& description_path, float step_rate)
    : step_time_(step_rate != 0 ? 1.0f / step_rate : 0.0f)
{
    info_.read_record(description_path);
}

// The previous position is set too, so the first particles do not spread along a line from
// wherever the emitter was before.
void ParticleEmitter::fire_at(float x, float y)
{
    previous_x_ = x_ = x;
    previous_y_ = y_ = y;
    fire();
}

// Restarts the emission only; particles still alive are kept. age_ holds either the time since
// firing or one of the markers endless and stopped.
void ParticleEmitter::fire()
{
    age_ = info_.lifetime == endless ? endless : 0.0f;
    step_clock_ = 0;
}

// Without kill_particles the living particles carry on to the end of their lives.
void ParticleEmitter::stop(bool kill_particles)
{
    age_ = stopped;
    if (kill_particles) {
        count_ = 0;
        bounds_ = FloatBounds();
    }
}

bool ParticleEmitter::is_emitting() const { return info_.lifetime == endless || age_ != stopped; }

// When the particles move along, the previous position shifts with them and no trail appears.
// Otherwise a running emitter remembers its old place, so that the next emission fills the path
// between. A stopped one forgets it, so that a later fire does not draw a streak.
void ParticleEmitter::move_to(float x, float y, bool move_particles)
{
    if (move_particles) {
        const float dx = x - x_, dy = y - y_;
        for (int i = 0; i < count_; ++i) {
            particles_[static_cast<std::size_t>(i)].x += dx;
            particles_[static_cast<std::size_t>(i)].y += dy;
        }
        previous_x_ += dx;
        previous_y_ += dy;
    } else if (age_ != stopped) {
        previous_x_ = x_;
        previous_y_ = y_;
    } else {
        previous_x_ = x;
        previous_y_ = y;
    }
    x_ = x;
    y_ = y;
}

void ParticleEmitter::advance(float dt)
{
    if (step_time_ == 0) {
        step(dt);
        return;
    }
    // With a step time of 1/60 and calls of 0.01, the first call only collects time. The second
    // reaches 0.02, runs one step and keeps about 0.0033.
    step_clock_ += dt;
    if (step_clock_ >= step_time_) {
        step(step_time_);
        // Steps beyond one are dropped, not caught up.
        step_clock_ = std::fmod(step_clock_, step_time_);
    }
}

// The caller must make sure that count_ is below max_particles, as the slot at count_ is written
// unchecked.
void ParticleEmitter::emit_one()
{
    const ParticleEffectInfo& in = info_;
    Particle& p = particles_[static_cast<std::size_t>(count_)];
    p.age = 0;
    p.life = random_float_in_range(in.particle_life_min, in.particle_life_max);
    // One random r serves both axes, which places the particle on the straight line between the
    // previous and the current position before the small scatter is added.
    const float r = random_float_in_range(0, 1);
    p.x = previous_x_ + r * (x_ - previous_x_) + random_float_in_range(-2, 2);
    p.y = previous_y_ + r * (y_ - previous_y_) + random_float_in_range(-2, 2);
    // Taking off a quarter turn makes direction 0 point up, as y grows downward. The spread is
    // centred on the direction: a spread of 1 gives -0.5 to 0.5.
    float angle = in.direction - std::numbers::pi_v<float> / 2 + random_float_in_range(0, in.spread) - in.spread / 2;
    // Adds the angle from the current position back to the previous one and cancels the quarter
    // turn above, so direction 0 fires backward along the path.
    if (in.relative)
        angle += std::atan2(previous_y_ - y_, previous_x_ - x_) + std::numbers::pi_v<float> / 2;
    const float speed = random_float_in_range(in.speed_min, in.speed_max);
    p.velocity_x = std::cos(angle) * speed;
    p.velocity_y = std::sin(angle) * speed;
    p.gravity = random_float_in_range(in.gravity_min, in.gravity_max);
    p.radial_acceleration = random_float_in_range(in.radial_acceleration_min, in.radial_acceleration_max);
    p.tangential_acceleration = random_float_in_range(in.tangential_acceleration_min, in.tangential_acceleration_max);
    // A life of 0 ends at the next step; its rates of change are never applied.
    const float life = p.life > 0 ? p.life : 1.0f;
    // Variation sets how far from the start value a particle may begin. With start 1, end 3 and
    // variation 0.5 it begins between 1 and 2. The rate is taken from the value picked, so the end
    // value is reached when the life runs out.
    p.size = random_float_in_range(in.size_start, in.size_start + (in.size_end - in.size_start) * in.size_variation);
    p.size_change = (in.size_end - p.size) / life;
    p.spin = random_float_in_range(in.spin_start, in.spin_start + (in.spin_end - in.spin_start) * in.spin_variation);
    p.spin_change = (in.spin_end - p.spin) / life;
    float* value[4] = {&p.red, &p.green, &p.blue, &p.alpha};
    float* change[4] = {&p.red_change, &p.green_change, &p.blue_change, &p.alpha_change};
    for (int c = 0; c < 4; ++c) {
        const float variation = c < 3 ? in.color_variation : in.alpha_variation;
        const float start = in.color_start[c], end = in.color_end[c];
        *value[c] = random_float_in_range(start, start + (end - start) * variation);
        *change[c] = (end - *value[c]) / life;
    }
    if (track_bounds_)
        bounds_.add_point(p.x, p.y);
    ++count_;
}

// The emitter's age is checked first, so the step in which its lifetime ends emits nothing. New
// particles are added after the movement loop and first move in the next step.
void ParticleEmitter::step(float dt)
{
    if (age_ >= 0) {
        age_ += dt;
        if (age_ >= info_.lifetime)
            age_ = stopped;
    }
    // Collected afresh in every step, as the old bounds would still include places the particles
    // have left.
    if (track_bounds_)
        bounds_ = FloatBounds();
    for (int i = 0; i < count_;) {
        Particle& p = particles_[static_cast<std::size_t>(i)];
        p.age += dt;
        if (p.age >= p.life) {
            // The last particle fills the gap, which avoids shifting the array. The index stays
            // put because the particle moved in has not been stepped yet.
            p = particles_[static_cast<std::size_t>(count_ - 1)];
            --count_;
            continue;
        }
        float rx = p.x - x_, ry = p.y - y_;
        const float length2 = rx * rx + ry * ry;
        // A particle exactly on the emitter has no outward direction. The vector stays zero, so
        // neither radial nor tangential acceleration acts on it.
        if (length2 > 0) {
            const float inv = math::fast_inv_sqrt(length2);
            rx *= inv;
            ry *= inv;
        }
        // The outward direction turned by 90 degrees: (1, 0) becomes (0, 1).
        const float tx = -ry, ty = rx;
        p.velocity_x += (rx * p.radial_acceleration + tx * p.tangential_acceleration) * dt;
        p.velocity_y += (ry * p.radial_acceleration + ty * p.tangential_acceleration) * dt;
        p.velocity_y += p.gravity * dt;
        p.x += p.velocity_x;
        p.y += p.velocity_y;
        p.spin += p.spin_change * dt;
        p.size += p.size_change * dt;
        p.red += p.red_change * dt;
        p.green += p.green_change * dt;
        p.blue += p.blue_change * dt;
        p.alpha += p.alpha_change * dt;
        if (track_bounds_)
            bounds_.add_point(p.x, p.y);
        ++i;
    }
    if (age_ != stopped) {
        // The rounding remainder is carried over, so low rates still come out right over time.
        // With emission 30 and dt 0.01, the first step wants 0.3 and makes none. The second wants
        // 0.6, makes one and carries -0.4. Particles that find the array full are not made up for
        // later.
        const float wanted = static_cast<float>(info_.emission) * dt + emission_rest_;
        const float n = std::floor(wanted + 0.5f);
        emission_rest_ = wanted - n;
        for (int made = 0; static_cast<float>(made) < n && count_ < max_particles; ++made)
            emit_one();
    }
    // Moved up only after the emission, which needs the old position for its line.
    previous_x_ = x_;
    previous_y_ = y_;
}

void ParticleEmitter::draw(Kite::Graphics& g)
{
    const int saved_mode = g.GetDrawMode();
    const Kite::Color saved_color = g.GetColor();
    g.SetDrawMode(additive_ ? 1 : 0);
    g.SetColorizeImages(true);
    Kite::Image* texture = info_.texture.get();
    for (int i = 0; texture && i < count_; ++i) {
        const Particle& p = particles_[static_cast<std::size_t>(i)];
        g.SetColor(Kite::Color(static_cast<int>(packed_color(p))));
        Kite::Transform2D transform;
        // The rotation is the current spin times the age, not a sum built up over the steps.
        transform.RotateRadians(p.spin * p.age);
        transform.Scale(p.size, p.size);
        g.DrawImageTransformF(texture, transform, offset_x_ + p.x, offset_y_ + p.y);
    }
    g.SetColor(saved_color);
    g.SetColorizeImages(false);
    g.SetDrawMode(saved_mode);
}

ParticleSystem::~ParticleSystem() { clear(); }

// Returns null when the system is full. The emitter returned belongs to the system and is deleted
// once it has finished, so a caller that keeps the pointer should ask contains before using it. A
// blend without normal_blend_bit selects additive drawing.
ParticleEmitter* ParticleSystem::add(const std::shared_ptr<Kite::Image>& texture, const ParticleEffectInfo& info,
                                     std::uint32_t blend, float x, float y)
{
    if (count_ >= max_emitters)
        return nullptr;
    ParticleEffectInfo copy = info;
    copy.texture = texture;
    auto* emitter = new ParticleEmitter(copy, step_rate_);
    emitter->set_additive((blend & normal_blend_bit) == 0);
    emitter->fire_at(x, y);
    emitter->set_offset(offset_x_, offset_y_);
    emitters_[static_cast<std::size_t>(count_++)] = emitter;
    return emitter;
}

// Returns null if the skin has no image at the path or the system is full. The blend value 0 makes
// the effect additive.
ParticleEmitter* ParticleSystem::add_from_skin(const std::string& path, float x, float y)
{
    Skin& skin = get_common_skin();
    std::shared_ptr<Kite::Image> texture = skin.get_path_image(path);
    if (!texture)
        return nullptr;
    return add(texture, skin.get_particles(path), 0, x, y);
}

ParticleEmitter* ParticleSystem::add_from_skin(const std::string& path, int x, int y)
{
    return add_from_skin(path, static_cast<float>(x), static_cast<float>(y));
}

ParticleEmitter* ParticleSystem::add_from_skin(const std::string& path)
{
    const math::Point2<int> at = get_common_skin().get_position(path);
    return add_from_skin(path, at.x, at.y);
}

// Image and description are looked up once and shared by all the points. Points that come after
// the system is full are skipped.
void ParticleSystem::add_at_points(const std::string& path, const float (*points)[2], int count)
{
    Skin& skin = get_common_skin();
    std::shared_ptr<Kite::Image> texture = skin.get_path_image(path);
    if (!texture)
        return;
    const ParticleEffectInfo info = skin.get_particles(path);
    for (int i = 0; i < count; ++i)
        add(texture, info, 0, points[i][0], points[i][1]);
}

// Runs as many fixed steps as fit and keeps the rest: 0.025 from zero gives two steps and leaves
// about 0.005. The limit of 1 holds a call after a long pause to about 100 steps.
void ParticleSystem::update(float dt)
{
    time_ += dt;
    if (time_ > 1)
        time_ = 1;
    while (time_ >= step_length) {
        time_ -= step_length;
        for (int i = 0; i < count_;) {
            ParticleEmitter* emitter = emitters_[static_cast<std::size_t>(i)];
            emitter->advance(step_length);
            // An emitter must be both stopped and empty to go, so its last particles can finish.
            // The index is not advanced, since remove_at puts another emitter in this place.
            if (emitter->age() == ParticleEmitter::stopped && emitter->count() == 0) {
                remove_at(i);
                continue;
            }
            ++i;
        }
    }
}

void ParticleSystem::draw(Kite::Graphics& g)
{
    for (int i = 0; i < count_; ++i)
        emitters_[static_cast<std::size_t>(i)]->draw(g);
}

// The offset is also kept for emitters added later.
void ParticleSystem::set_offset(float x, float y)
{
    offset_x_ = x;
    offset_y_ = y;
    for (int i = 0; i < count_; ++i)
        emitters_[static_cast<std::size_t>(i)]->set_offset(x, y);
}

// Moves the last emitter into the gap, so the drawing order of the emitters can change.
void ParticleSystem::remove_at(int index)
{
    delete emitters_[static_cast<std::size_t>(index)];
    emitters_[static_cast<std::size_t>(index)] = emitters_[static_cast<std::size_t>(count_ - 1)];
    emitters_[static_cast<std::size_t>(count_ - 1)] = nullptr;
    --count_;
}

// A pointer that is not in the system is ignored.
void ParticleSystem::remove(ParticleEmitter* emitter)
{
    for (int i = 0; i < count_; ++i)
        if (emitters_[static_cast<std::size_t>(i)] == emitter) {
            remove_at(i);
            return;
        }
}

// Removing from the end means that no emitter has to be moved.
void ParticleSystem::clear()
{
    while (count_ > 0)
        remove_at(count_ - 1);
}

// Compares addresses and never reads through the pointer.
bool ParticleSystem::contains(const ParticleEmitter* emitter) const
{
    for (int i = 0; i < count_; ++i)
        if (emitters_[static_cast<std::size_t>(i)] == emitter)
            return true;
    return false;
}

} // namespace oxlin::kite
