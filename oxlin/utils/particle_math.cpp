/*
 * Maps the application generator's numbers onto ranges, holds the particle clock seed, grows and
 * tests boxes, and pairs the opening and closing of seeded-random sections.
 */
#include "oxlin/utils/particle_math.h"

#include <atomic>
#include <cmath>

#include "oxlin/utils/random.h"
#include "platform/win32.h"

namespace oxlin {

namespace {

std::atomic<std::uint32_t> g_particle_clock_seed{0};

} // namespace

float random_float_in_range(float a, float b)
{
    // C++ remainders follow the sign of the dividend, as the generator's callers expect.
    const int r = Kite::AppRandom() % 0x7FFF;
    // From 10 to 20, r = 16383 gives about 14.9998; with b below a the result runs downward from
    // a.
    return a + (b - a) * static_cast<float>(r / 32767.0);
}

int random_int_in_range(int a, int b)
{
    // A range with b below a would divide by zero or a negative span.
    if (b < a)
        return a;
    // Widened before subtracting, since a full int range overflows int. For 3 to 7 the span is 5,
    // and a remainder of 2 gives 5.
    const long long span = static_cast<long long>(b) - a + 1;
    return static_cast<int>(a + Kite::AppRandom() % span);
}

void seed_particle_clock(std::uint32_t ticks)
{
    g_particle_clock_seed = ticks != 0 ? ticks : static_cast<std::uint32_t>(GetTickCount());
}

std::uint32_t particle_clock_seed() { return g_particle_clock_seed; }

void FloatBounds::add_point(float x, float y)
{
    // The first point replaces the zero defaults; otherwise a box around (5, 5) would also stretch
    // to the origin.
    if (empty) {
        min_x = max_x = x;
        min_y = max_y = y;
        empty = false;
        return;
    }
    if (x < min_x)
        min_x = x;
    if (x > max_x)
        max_x = x;
    if (y < min_y)
        min_y = y;
    if (y > max_y)
        max_y = y;
}

bool FloatBounds::contains(float x, float y) const { return min_x <= x && x < max_x && min_y <= y && y < max_y; }

bool FloatBounds::overlaps(const FloatBounds& other) const
{
    // Compares the summed sizes with twice the distance between centres: 0..10 and 8..12 give 14 >
    // 10, while 0..10 and 10..14 give 14 > 14, which fails.
    const float widths = (max_x - min_x) + (other.max_x - other.min_x);
    const float heights = (max_y - min_y) + (other.max_y - other.min_y);
    return widths > std::fabs(max_x + min_x - other.min_x - other.max_x) &&
           heights > std::fabs(max_y + min_y - other.min_y - other.max_y);
}

void leave_seeded_rand_scope() { Kite::NestSeededRandom(true); }

// false opens a section and true closes one, so each object makes one matching pair.
SeededRandScope::SeededRandScope() { Kite::NestSeededRandom(false); }

SeededRandScope::~SeededRandScope() { leave_seeded_rand_scope(); }

} // namespace oxlin
