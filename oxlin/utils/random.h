#pragma once
// The application's reproducible random numbers: an MT19937 generator whose values are used inside seeded
// sections (updates and drawing), so that a demo seeded with the same value replays the same draws.
#include <cstdint>

namespace Kite {

class MersenneTwister {
public:
    static constexpr int state_size = 624;
    static constexpr unsigned default_seed = 4357;

    MersenneTwister() { Seed(default_seed); }

    // Seeds with the value; 0 stands for the default seed.
    void Seed(unsigned seed);
    // The next tempered value with its top bit cleared (0 to 2147483647).
    unsigned Next();

private:
    void regenerate();

    std::uint32_t state_[state_size];
    std::int32_t index_;
};

// The generator is copied whole as a saved state: 624 words and the index.
static_assert(sizeof(MersenneTwister) == 2500);

void SeedAppRandom(unsigned seed);
// The application generator's next value inside a seeded section, else the C library's rand().
int AppRandom();
// false opens a seeded section, true closes one (never below none open).
void NestSeededRandom(bool leave);
void SaveAppRandom();
void RestoreAppRandom();

// The number of seeded sections open now.
int SeededRandomNesting();
// Whether SaveAppRandom holds a state that RestoreAppRandom has not taken back yet.
bool IsAppRandomSaved();

} // namespace Kite
