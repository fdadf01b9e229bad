#pragma once
// The small numeric helpers of the particle control: random numbers in a range drawn from the application's
// generator, a once-set clock seed, a float box that grows around points, and the scope of a seeded-random section,
// which decides whether that generator gives the seeded sequence (demos replay it) or the C library's.
#include <cstdint>

namespace oxlin {

// a + (b - a) x (r mod 32767) / 32767 with r from Kite::AppRandom: never reaches b.
float random_float_in_range(float a, float b);
// a + r mod (b - a + 1); a range with b below a gives a.
int random_int_in_range(int a, int b);

// Stores ticks, or the tick count when ticks is 0, as the particle clock seed.
void seed_particle_clock(std::uint32_t ticks);
std::uint32_t particle_clock_seed();

class FloatBounds {
public:
    void add_point(float x, float y);
    // Min edges inside, max edges outside.
    bool contains(float x, float y) const;
    // Boxes that only touch do not overlap.
    bool overlaps(const FloatBounds& other) const;

    float min_x = 0;
    float min_y = 0;
    float max_x = 0;
    float max_y = 0;
    bool empty = true;
};

// Closes one seeded-random section; with none open the nesting stays 0.
void leave_seeded_rand_scope();

// A seeded-random section for the life of the object, closed on every way out of the scope.
class SeededRandScope {
public:
    SeededRandScope();
    ~SeededRandScope();
    SeededRandScope(const SeededRandScope&) = delete;
    SeededRandScope& operator=(const SeededRandScope&) = delete;
};

} // namespace oxlin
