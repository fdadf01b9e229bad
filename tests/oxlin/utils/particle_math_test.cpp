/*
 * Checks the numeric helpers of the particle code against values worked out by hand or by a second
 * formula. The random range tests first search for a seed whose opening rand value is known, then
 * expect the exact number that value leads to. Seeds, the installed clock and the count of open
 * sections are shared by the process, so a test sets what it depends on before it draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "oxlin/utils/math.h"
#include "oxlin/utils/particle_math.h"
#include "oxlin/utils/random.h"
#include "platform/core/clock.h"
#include "platform/win32.h"

namespace {

using oxlin::FloatBounds;
using oxlin::math::Vector2;

// The Windows C library's first value after srand(seed).
int first_rand(std::uint32_t seed) { return static_cast<int>(((seed * 214013u + 2531011u) >> 16) & 0x7FFF); }

// Tries seeds upward from 0. The multiplier is odd, so the 32-bit results run through the whole
// range and each value from 0 to 32767 is found; a value outside that range would loop forever.
std::uint32_t seed_giving(int value)
{
    for (std::uint32_t seed = 0;; ++seed) {
        if (first_rand(seed) == value)
            return seed;
    }
}

TEST(ParticleMath, FastInverseSquareRootTakesItsNewtonStepInDouble)
{
    EXPECT_NEAR(oxlin::math::fast_inv_sqrt(4.0f), 0.4992f, 0.0001f);
    for (float x : {4.0f, 0.25f, 1.0f, 2.0f, 3.0f, 1e-6f, 12345.678f, 7e20f}) {
        std::int32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        bits = 0x5F3759DF - (bits >> 1);
        float y;
        std::memcpy(&y, &bits, sizeof y);
        const double yd = y;
        // The step is computed in double and narrowed once. Rounding to float in between could
        // change the last bit, which the byte comparison below would catch.
        const float expected = static_cast<float>(yd * (1.5 - (double(x) * double(0.4999f)) * yd * yd));
        const float got = oxlin::math::fast_inv_sqrt(x);
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << x;
    }
}

TEST(ParticleMath, RandomRanges)
{
    srand(seed_giving(32766));
    EXPECT_EQ(oxlin::random_float_in_range(0, 1), static_cast<float>(32766 / 32767.0));
    srand(seed_giving(32767)); // the largest value wraps to the start of the range
    EXPECT_EQ(oxlin::random_float_in_range(2, 5), 2.0f);
    srand(seed_giving(100));
    // Both ends count, so the span is 7: 100 % 7 = 2 gives -1.
    EXPECT_EQ(oxlin::random_int_in_range(-3, 3), -3 + 100 % 7);
    // A range whose end lies below its start gives the start, without dividing by zero or a negative span.
    EXPECT_EQ(oxlin::random_int_in_range(5, 4), 5);
    EXPECT_EQ(oxlin::random_int_in_range(5, -100), 5);
    EXPECT_EQ(-7 % 3, -1); // remainders keep the dividend's sign, as the generator's users expect
}

TEST(ParticleMath, BoundsGrowContainAndOverlap)
{
    FloatBounds box;
    EXPECT_TRUE(box.empty);
    box.add_point(10, 10);
    EXPECT_FALSE(box.empty);
    EXPECT_EQ(box.min_x, 10);
    // The box now spans 0 to 10 on both axes. Its lower edge belongs to it and its upper edge does
    // not, so a box that shares just the line x = 10 does not overlap it.
    box.add_point(0, 0);
    EXPECT_TRUE(box.contains(0, 0));
    EXPECT_FALSE(box.contains(10, 5));
    EXPECT_FALSE(box.contains(5, 10));
    FloatBounds touching;
    touching.add_point(10, 0);
    touching.add_point(20, 10);
    EXPECT_FALSE(box.overlaps(touching));
    FloatBounds crossing;
    crossing.add_point(9, 9);
    crossing.add_point(15, 15);
    EXPECT_TRUE(box.overlaps(crossing));
    EXPECT_TRUE(crossing.overlaps(box));
}

TEST(ParticleMath, ClockSeed)
{
    platform::ManualClock clock(5000000000ull);
    platform::set_clock(&clock);
    // A seed of 0 stands for the tick count; the manual clock stands still, so both reads agree.
    oxlin::seed_particle_clock(0);
    EXPECT_EQ(oxlin::particle_clock_seed(), static_cast<std::uint32_t>(GetTickCount()));
    oxlin::seed_particle_clock(7);
    EXPECT_EQ(oxlin::particle_clock_seed(), 7u);
    platform::set_clock(nullptr);
}

TEST(ParticleMath, SeededSectionsNestAndCloseOnEveryWayOut)
{
    Kite::SeedAppRandom(1234);
    Kite::SaveAppRandom();
    const int first_seeded = [] {
        oxlin::SeededRandScope scope;
        return Kite::AppRandom();
    }();
    // Rewinds the seeded sequence to the saved point, so the outer scope below starts with
    // first_seeded again.
    Kite::RestoreAppRandom();
    srand(99);
    const int first_plain = rand();

    srand(99);
    {
        oxlin::SeededRandScope outer;
        {
            oxlin::SeededRandScope inner;
            EXPECT_EQ(Kite::SeededRandomNesting(), 2);
        }
        EXPECT_EQ(Kite::AppRandom(), first_seeded); // still the seeded generator
    }
    // Draws made inside the sections took nothing from rand: its first number after srand(99) is
    // still due.
    EXPECT_EQ(Kite::AppRandom(), first_plain);
    EXPECT_EQ(Kite::SeededRandomNesting(), 0);

    try {
        oxlin::SeededRandScope scope;
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Kite::SeededRandomNesting(), 0);
    oxlin::leave_seeded_rand_scope();
    EXPECT_EQ(Kite::SeededRandomNesting(), 0);
}

TEST(ParticleMath, VectorAngleAndRotation)
{
    const Vector2<float> up(0, 2);
    EXPECT_FLOAT_EQ(up.angle(), static_cast<float>(M_PI / 2));
    const Vector2<float> right(3, 0);
    EXPECT_NEAR(up.angle(&right), M_PI / 2, 1e-3);
    EXPECT_EQ(up, Vector2<float>(0, 2)); // neither vector changes
    Vector2<float> v(1, 0);
    v.rotate(static_cast<float>(M_PI / 2));
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 1, 1e-6);
}

} // namespace
