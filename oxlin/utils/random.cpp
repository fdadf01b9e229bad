/*
 * Keeps one MT19937 generator for the program, a backup copy, and a count of open sections that
 * decides whether AppRandom draws from it or from rand(). Seeding only fills the state; the first
 * draw regenerates it, as does a later draw that finds all 624 words used. Saving and restoring
 * copy the index too, so a restored generator goes on at the same draw.
 */
#include "oxlin/utils/random.h"

#include <cstdlib>

namespace Kite {

void MersenneTwister::Seed(unsigned seed)
{
    if (seed == 0)
        seed = default_seed;
    state_[0] = seed;
    for (int i = 1; i < state_size; ++i) {
        const std::uint32_t prev = state_[i - 1];
        state_[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<std::uint32_t>(i);
    }
    index_ = state_size;
}

void MersenneTwister::regenerate()
{
    constexpr int m = 397;
    constexpr std::uint32_t matrix_a = 0x9908B0DFu;
    constexpr std::uint32_t upper = 0x80000000u;
    constexpr std::uint32_t lower = 0x7FFFFFFFu;
    for (int i = 0; i < state_size; ++i) {
        const std::uint32_t y = (state_[i] & upper) | (state_[(i + 1) % state_size] & lower);
        // From i = 227 on, (i + 397) % 624 wraps to words this pass has already renewed; the
        // recurrence needs them, so the update stays in place and in order.
        state_[i] = state_[(i + m) % state_size] ^ (y >> 1) ^ ((y & 1u) ? matrix_a : 0u);
    }
    index_ = 0;
}

unsigned MersenneTwister::Next()
{
    // An index out of range (a restored state that was never valid) regenerates too.
    if (index_ < 0 || index_ >= state_size)
        regenerate();
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y & 0x7FFFFFFFu;
}

namespace {

MersenneTwister g_app_random;
MersenneTwister g_backup_random;
bool g_backup_saved = false;
int g_nesting = 0;

} // namespace

void SeedAppRandom(unsigned seed) { g_app_random.Seed(seed); }

int AppRandom()
{
    // Draws outside a section leave the seeded state untouched, so they cannot shift the replayed
    // sequence.
    if (g_nesting > 0)
        return static_cast<int>(g_app_random.Next());
    return std::rand();
}

void NestSeededRandom(bool leave)
{
    if (!leave)
        ++g_nesting;
    else if (g_nesting > 0)
        --g_nesting;
}

void SaveAppRandom()
{
    g_backup_random = g_app_random;
    g_backup_saved = true;
}

void RestoreAppRandom()
{
    g_app_random = g_backup_random;
    g_backup_saved = false;
}

int SeededRandomNesting() { return g_nesting; }

bool IsAppRandomSaved() { return g_backup_saved; }

} // namespace Kite
