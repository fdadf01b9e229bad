/*
 * Compares the generator with known MT19937 outputs and checks when AppRandom uses it instead of
 * the C library's rand. NestSeededRandom(false) opens a section and NestSeededRandom(true) closes
 * one; AppRandom follows the seeded sequence as long as one is open. The sequence and the nesting
 * count are shared by the process, so the tests seed before they draw and the fixture closes
 * leftover sections.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "oxlin/utils/random.h"

namespace {

TEST(MersenneTwister, MatchesTheReferenceOutputsWithTheTopBitCleared)
{
    // MT19937 for seed 5489: 3499211612, 581869302, 3890346734, 3586334585, 545404204.
    const unsigned reference[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    Kite::MersenneTwister mt;
    mt.Seed(5489);
    for (unsigned r : reference)
        EXPECT_EQ(mt.Next(), r & 0x7FFFFFFFu);
    // Across the regeneration of the state: the 10000th output of the reference generator.
    for (int i = 5; i < 9999; ++i)
        mt.Next();
    // Five numbers were read above and the loop drops 9994, so this is number 10000.
    EXPECT_EQ(mt.Next(), 4123659995u & 0x7FFFFFFFu);
}

TEST(MersenneTwister, ZeroSeedIsTheDefaultSeed)
{
    Kite::MersenneTwister fresh;
    Kite::MersenneTwister zero;
    zero.Seed(0);
    Kite::MersenneTwister explicit_seed;
    explicit_seed.Seed(4357);
    // 700 draws go past the 624 words of the state, so a regeneration is compared too.
    for (int i = 0; i < 700; ++i) {
        const unsigned v = fresh.Next();
        EXPECT_EQ(zero.Next(), v);
        EXPECT_EQ(explicit_seed.Next(), v);
    }
}

class AppRandomTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        while (Kite::SeededRandomNesting() > 0)
            Kite::NestSeededRandom(true);
    }

    // Records nine numbers, three a round. A number taken from rand inside a section would make
    // them depend on crt_seed.
    static std::vector<int> seeded_draws(unsigned seed, unsigned crt_seed)
    {
        Kite::SeedAppRandom(seed);
        std::srand(crt_seed);
        std::vector<int> values;
        for (int round = 0; round < 3; ++round) {
            Kite::AppRandom(); // outside: the C library's numbers, not recorded
            Kite::NestSeededRandom(false);
            values.push_back(Kite::AppRandom());
            Kite::NestSeededRandom(false);
            values.push_back(Kite::AppRandom());
            Kite::NestSeededRandom(true);
            values.push_back(Kite::AppRandom()); // still inside the outer section
            Kite::NestSeededRandom(true);
        }
        return values;
    }
};

TEST_F(AppRandomTest, SeededSectionsReplayWhateverRandReturnsOutside)
{
    EXPECT_EQ(seeded_draws(99, 1), seeded_draws(99, 12345));
    Kite::MersenneTwister mt;
    mt.Seed(99);
    // The draw made before the first section opened took nothing from the seeded sequence, so its
    // first number is still there.
    EXPECT_EQ(seeded_draws(99, 7).front(), static_cast<int>(mt.Next()));
}

TEST_F(AppRandomTest, OutsideASectionRandIsUsed)
{
    Kite::NestSeededRandom(true); // closing with none open leaves the count at 0
    EXPECT_EQ(Kite::SeededRandomNesting(), 0);
    std::srand(5);
    const int first = std::rand();
    std::srand(5);
    Kite::SeedAppRandom(1);
    EXPECT_EQ(Kite::AppRandom(), first);
}

TEST_F(AppRandomTest, SaveAndRestoreKeepTheSequence)
{
    Kite::SeedAppRandom(2024);
    Kite::NestSeededRandom(false);
    Kite::AppRandom();
    Kite::SaveAppRandom();
    EXPECT_TRUE(Kite::IsAppRandomSaved());
    const int a = Kite::AppRandom();
    const int b = Kite::AppRandom();
    Kite::RestoreAppRandom();
    EXPECT_FALSE(Kite::IsAppRandomSaved());
    // The restore went back to the point of the save and used the saved copy up: a and b come
    // again.
    EXPECT_EQ(Kite::AppRandom(), a);
    EXPECT_EQ(Kite::AppRandom(), b);
}

} // namespace
