/*
 * Checks particle effects from the stepping of emitters, through the record that describes an
 * effect, to the pixels a particle leaves. An effect description goes into a system, which creates
 * an emitter; updates then advance the system in steps of 0.01 s, and the tests read particle
 * counts and values back from the emitter. Expected counts follow from emission rate times step.
 * Random seeds, skin tables, the published pak, the log sink and the clock are shared by the whole
 * process, so tests that replace one put it back before their local objects go.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "appframework/pak/pak_interface.h"
#include "oxlin_kite/gui/controls/particles.h"
#include "oxlin_kite/gui/controls/static_particles.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "oxlin/utils/particle_math.h"
#include "oxlin/utils/random.h"
#include "platform/core/clock.h"
#include "tests/kite_base/properties/property_test_support.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"

namespace {

using oxlin::kite::Particle;
using oxlin::kite::ParticleEffectInfo;
using oxlin::kite::ParticleEmitter;
using oxlin::kite::ParticleSystem;
using oxlin::kite::StaticParticles;

// Seeds the random sources and resets the skins around each test, so spread and skin entries do
// not depend on which tests ran before.
class ParticlesTest : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        register_files("<root/>", "<root/>");
        oxlin::kite::testing::reset_skins();
        Kite::SeedAppRandom(1234);
    }
    void TearDown() override
    {
        oxlin::kite::testing::reset_skins();
        SelecterTest::TearDown();
    }

    // Emits `per_second` particles that live long and do not move.
    static ParticleEffectInfo steady(int per_second, float lifetime = -1, float life = 100)
    {
        // Equal minimum and maximum life leaves no random choice of lifetime, which makes the
        // counts exact. A lifetime of -1 means the emitter never runs out by itself.
        ParticleEffectInfo info;
        info.emission = per_second;
        info.lifetime = lifetime;
        info.particle_life_min = info.particle_life_max = life;
        info.size_start = info.size_end = 1;
        info.color_start[3] = info.color_end[3] = 1;
        return info;
    }

    // Declared before the system, so it is constructed first and destroyed last; the random scope
    // covers the system's whole life.
    oxlin::SeededRandScope seeded;
    ParticleSystem system;
};

TEST_F(ParticlesTest, UpdatesInFixedStepsKeepingTheRest)
{
    ParticleEmitter* emitter = system.add(nullptr, steady(100), 0, 0, 0); // one particle a step
    // 0.035 s holds three whole steps of 0.01 s. The remaining 0.005 s is kept in time(), and the
    // next 0.005 s completes the fourth step.
    system.update(0.035f);
    EXPECT_EQ(emitter->count(), 3);
    EXPECT_NEAR(system.time(), 0.005f, 1e-6);
    system.update(0.005f);
    EXPECT_EQ(emitter->count(), 4);
    // The 5 s are cut to 1 s, which is 100 steps and 100 particles on top of the 4 already there.
    system.update(5.0f); // at most one second at once
    EXPECT_EQ(emitter->count(), 104);
    EXPECT_LT(system.time(), 0.01f);
}

TEST_F(ParticlesTest, FractionalEmissionLosesNoParticle)
{
    // 30 a second is 0.3 of a particle per step. The fraction must be carried between steps:
    // rounding it down each time would emit nothing.
    ParticleEmitter* emitter = system.add(nullptr, steady(30), 0, 0, 0);
    int steps_with_one = 0;
    for (int i = 0; i < 10; ++i) {
        const int before = emitter->count();
        system.update(0.01f);
        EXPECT_LE(emitter->count() - before, 1);
        steps_with_one += emitter->count() - before;
    }
    EXPECT_EQ(steps_with_one, 3);
    // Together with the first ten this makes 100 steps, or one second, so the carried fractions
    // must add up to exactly 30.
    for (int i = 0; i < 90; ++i)
        system.update(0.01f);
    EXPECT_EQ(emitter->count(), 30);
}

TEST_F(ParticlesTest, LifetimeEndsEmissionAndTheEmitterGoesWithItsLastParticle)
{
    // Emits for 1 s, and each particle lives 0.5 s, so the last ones die at about 1.5 s.
    ParticleEmitter* emitter = system.add(nullptr, steady(100, 1.0f, 0.5f), 0, 0, 0);
    int made = 0;
    // 120 steps reach 1.2 s: emission is over, but particles born after 0.7 s are still alive and
    // keep the emitter in the system.
    for (int i = 0; i < 120; ++i) {
        const int before = emitter->count();
        system.update(0.01f);
        if (!system.contains(emitter))
            break;
        made += std::max(0, emitter->count() - before);
    }
    EXPECT_EQ(emitter->age(), ParticleEmitter::stopped);
    EXPECT_FALSE(emitter->is_emitting());
    EXPECT_TRUE(system.contains(emitter)); // its particles still live
    // Up to 60 more steps reach 1.8 s, well past the last death at about 1.5 s. The pointer is
    // only handed to contains() once the system has dropped the emitter.
    for (int i = 0; i < 60 && system.contains(emitter); ++i)
        system.update(0.01f);
    EXPECT_FALSE(system.contains(emitter));
    EXPECT_FALSE(system.is_active());

    // An endless emitter that is stopped goes as well.
    ParticleEmitter* endless = system.add(nullptr, steady(100, -1, 0.05f), 0, 0, 0);
    system.update(0.1f);
    // Particles here live 0.05 s, so the 0.1 s update that follows outlasts those left at the
    // stop, and the emitter has no reason to stay.
    endless->stop(false);
    system.update(0.1f);
    EXPECT_FALSE(system.contains(endless));
}

TEST_F(ParticlesTest, LimitsOfEmittersAndParticles)
{
    // Emitters with zero emission fill the system and stay there, because a lifetime of -1 never
    // ends. The next add must then return nullptr instead of pushing an old one out.
    for (int i = 0; i < ParticleSystem::max_emitters; ++i)
        ASSERT_NE(system.add(nullptr, steady(0), 0, 0, 0), nullptr);
    EXPECT_EQ(system.add(nullptr, steady(0), 0, 0, 0), nullptr);
    EXPECT_EQ(system.count(), 100);
    system.clear();

    // A million a second asks for 10000 particles in one step, which the limit cuts. None die
    // during the test, so the second step finds the emitter full and must leave the count
    // unchanged.
    ParticleEmitter* flood = system.add(nullptr, steady(1000000), 0, 0, 0);
    system.update(0.01f);
    EXPECT_EQ(flood->count(), ParticleEmitter::max_particles);
    system.update(0.01f);
    EXPECT_EQ(flood->count(), ParticleEmitter::max_particles);
    // Bit 17 of the blend word draws normally; 0 is additive.
    EXPECT_TRUE(flood->is_additive());
    EXPECT_FALSE(system.add(nullptr, steady(0), ParticleSystem::normal_blend_bit, 0, 0)->is_additive());
}

TEST_F(ParticlesTest, MovingWhileEmittingSpreadsParticlesAlongThePath)
{
    ParticleEmitter* emitter = system.add(nullptr, steady(20000), 0, 0, 0); // 200 a step, not moving
    // With false the particles stay where they are and the step that follows emits along the line
    // from (0, 0) to (100, 0). Emitting only at the end point would leave min_x near 100.
    emitter->move_to(100, 0, false);
    system.update(0.01f);
    float min_x = 1000, max_x = -1000;
    for (int i = 0; i < emitter->count(); ++i) {
        const Particle& p = emitter->particle(i);
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        EXPECT_LE(std::abs(p.y), 2.0f);
    }
    // Both ends of the path must be reached. The outer bounds allow a scatter of 2 around it, the
    // same as for y above.
    EXPECT_LT(min_x, 10);
    EXPECT_GT(max_x, 90);
    EXPECT_GE(min_x, -2);
    EXPECT_LE(max_x, 102);

    // Moved with its particles, everything shifts along.
    const float first_x = emitter->particle(0).x;
    // The emitter stands at x = 100, so this is a shift by 50, and true applies that shift to the
    // living particles too.
    emitter->move_to(150, 10, true);
    EXPECT_FLOAT_EQ(emitter->particle(0).x, first_x + 50);
}

TEST_F(ParticlesTest, SizeReachesZeroWhenTheParticleDies)
{
    ParticleEffectInfo info = steady(100, 0.015f, 0.5f); // emits in the first step only
    info.size_start = 1;
    info.size_end = 0;
    info.color_start[3] = 1;
    info.color_end[3] = 0;
    ParticleEmitter* emitter = system.add(nullptr, info, 0, 0, 0);
    system.update(0.01f);
    ASSERT_EQ(emitter->count(), 1);
    EXPECT_FLOAT_EQ(emitter->particle(0).size, 1);
    // Fifty steps add up to the particle's life of 0.5 s. It must still exist at that moment,
    // faded to size and alpha near 0; the tolerance covers the rounding of fifty float additions.
    for (int i = 0; i < 50; ++i)
        system.update(0.01f);
    ASSERT_EQ(emitter->count(), 1);
    EXPECT_NEAR(emitter->particle(0).size, 0, 1e-4);
    EXPECT_NEAR(emitter->particle(0).alpha, 0, 1e-4);
    // One step past its life the particle is removed, and the emitter, which stopped emitting long
    // ago, goes in the same update.
    system.update(0.01f);
    EXPECT_FALSE(system.contains(emitter));
}

TEST_F(ParticlesTest, DrawColourIsPackedAlphaRedGreenBlue)
{
    Particle p{};
    p.red = 0.5f;
    p.green = 0.25f;
    p.blue = 1.0f;
    p.alpha = 0.75f;
    // Channels are scaled by 255 and cut, not rounded: 0.75 gives 191.25, so 0xBF; 0.5 gives
    // 127.5, so 0x7F; 0.25 gives 63.75, so 0x3F.
    EXPECT_EQ(oxlin::kite::packed_color(p), 0xBF7F3FFFu);
    p.alpha = -0.01f; // a fade that overshot stays transparent rather than wrapping
    EXPECT_EQ(oxlin::kite::packed_color(p) >> 24, 0u);

    // Drawn centred on the particle, in its colour, with the graphics state restored afterwards.
    ParticleEffectInfo info = steady(100, 0.015f);
    info.color_start[0] = info.color_end[0] = 1;
    // A white image takes on the particle's colour unchanged, so a red particle must give red
    // pixels.
    ParticleEmitter* emitter = system.add(controls_test::make_image(4, 4, [](int, int) { return 0xFFFFFFFFu; }), info,
                                          ParticleSystem::normal_blend_bit, 10, 10);
    system.update(0.01f);
    ASSERT_EQ(emitter->count(), 1);
    controls_test::Canvas canvas(20, 20);
    // Gives the draw mode a known value, so the check after drawing shows that draw() restored it.
    canvas.g.SetDrawMode(0);
    system.draw(canvas.g);
    // The particle may start a little off (10, 10), so the pixel to look at comes from its real
    // position. The 4 x 4 image centred there covers it.
    const int x = static_cast<int>(emitter->particle(0).x), y = static_cast<int>(emitter->particle(0).y);
    const std::uint32_t drawn = canvas.at(x, y);
    EXPECT_GT(drawn >> 24, 240u) << std::hex << drawn; // colourising may lose a few steps
    EXPECT_GT((drawn >> 16) & 0xFF, 240u) << std::hex << drawn;
    EXPECT_EQ(drawn & 0xFFFFu, 0u) << std::hex << drawn;
    EXPECT_FALSE(canvas.g.GetColorizeImages());
    EXPECT_EQ(canvas.g.GetDrawMode(), 0);
}

// A description record as the effect editor writes it.
std::string golden_record()
{
    // Zero-filled, so bytes not written below, such as the three after the flag at 28, are known
    // to be 0.
    std::string bytes(128, '\0');
    // Copies the four bytes of the float as they lie in memory, which works at any offset without
    // an aligned float pointer.
    auto put = [&bytes](int offset, float v) { std::memcpy(&bytes[static_cast<std::size_t>(offset)], &v, 4); };
    const std::int32_t emission = 40;
    std::memcpy(&bytes[0], "\x11\x22\x33\x44", 4); // not part of the description
    std::memcpy(&bytes[4], &emission, 4);
    put(8, 2.5f);
    put(12, 0.5f);
    put(16, 1.5f);
    put(20, 1.0f);
    put(24, 0.25f);
    bytes[28] = 1;
    // Minimum and maximum pairs at offsets 32 to 60: speed, gravity, radial and tangential
    // acceleration. load() multiplies them by 0.01, so 300 becomes 3.
    const float scaled[8] = {100, 300, 50, 150, -200, 200, 10, 20};
    for (int i = 0; i < 8; ++i)
        put(32 + 4 * i, scaled[i]);
    put(64, 1.5f);
    put(68, 0.5f);
    put(72, 0.2f);
    put(76, 3.0f);
    put(80, 6.0f);
    put(84, 0.5f);
    // Eight floats from 88 to 116: the four start channels get 0.1 to 0.4, the four end channels
    // 0.5 to 0.8.
    for (int i = 0; i < 8; ++i)
        put(88 + 4 * i, 0.1f * static_cast<float>(i + 1));
    put(120, 0.3f);
    put(124, 0.4f);
    return bytes;
}

TEST_F(ParticlesTest, DescriptionRecordFromAPak)
{
    dir.write("pakroot/data/fx/sparkle.psi", golden_record());
    // 100 of the 128 bytes, so the record breaks off inside the colours.
    dir.write("pakroot/data/fx/short.psi", golden_record().substr(0, 100));
    const std::string archive = (dir.path() / "main.pak").string();
    const std::string command = std::string("\"") + OX_MKPAK_PATH + "\" --zero-times \"" + archive + "\" \"" +
                                (dir.path() / "pakroot").string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // With the loose files gone, a successful load can only have read the archive.
    std::filesystem::remove_all(dir.path() / "pakroot");
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(archive));
    // The published pointer refers to a local object, so the previous one has to be put back
    // before the test returns. From here on the checks are EXPECTs, which do not leave the
    // function when they fail.
    PakInterface* previous = publish_pak_interface(&pak);

    ParticleEffectInfo info;
    info.load("data/fx/sparkle.psi");
    EXPECT_EQ(info.emission, 40);
    EXPECT_FLOAT_EQ(info.lifetime, 2.5f);
    EXPECT_FLOAT_EQ(info.particle_life_min, 0.5f);
    EXPECT_FLOAT_EQ(info.particle_life_max, 1.5f);
    EXPECT_FLOAT_EQ(info.direction, 1.0f);
    EXPECT_FLOAT_EQ(info.spread, 0.25f);
    EXPECT_TRUE(info.relative);
    // Speeds and accelerations per step, not per second.
    EXPECT_FLOAT_EQ(info.speed_min, 1.0f);
    EXPECT_FLOAT_EQ(info.speed_max, 3.0f);
    EXPECT_FLOAT_EQ(info.gravity_min, 0.5f);
    EXPECT_FLOAT_EQ(info.gravity_max, 1.5f);
    EXPECT_FLOAT_EQ(info.radial_acceleration_min, -2.0f);
    EXPECT_FLOAT_EQ(info.radial_acceleration_max, 2.0f);
    EXPECT_FLOAT_EQ(info.tangential_acceleration_min, 0.1f);
    EXPECT_FLOAT_EQ(info.tangential_acceleration_max, 0.2f);
    EXPECT_FLOAT_EQ(info.size_start, 1.5f);
    EXPECT_FLOAT_EQ(info.size_end, 0.5f);
    EXPECT_FLOAT_EQ(info.size_variation, 0.2f);
    EXPECT_FLOAT_EQ(info.spin_start, 3.0f);
    EXPECT_FLOAT_EQ(info.spin_end, 6.0f);
    EXPECT_FLOAT_EQ(info.spin_variation, 0.5f);
    EXPECT_FLOAT_EQ(info.color_start[0], 0.1f);
    EXPECT_FLOAT_EQ(info.color_start[3], 0.4f);
    EXPECT_FLOAT_EQ(info.color_end[0], 0.5f);
    EXPECT_FLOAT_EQ(info.color_end[3], 0.8f);
    EXPECT_FLOAT_EQ(info.color_variation, 0.3f);
    EXPECT_FLOAT_EQ(info.alpha_variation, 0.4f);

    // An emitter reading the file itself keeps the file's numbers.
    ParticleEmitter raw("data/fx/sparkle.psi", 0);
    EXPECT_FLOAT_EQ(raw.info().speed_max, 300.0f);

    // The common skin names the file by the entry's "psi" value, under "data/".
    auto& common = oxlin::kite::testing_tables(oxlin::kite::get_common_skin());
    common.set_value("root/fx", "psi", L"fx/sparkle.psi");
    EXPECT_EQ(oxlin::kite::get_common_skin().get_particles("root/fx").emission, 40);

    // Missing or short files give a zeroed description and say which file it was.
    ox_test::FileLog log((dir.path() / "errors.log").string());
    oxlin::testing::reset_log_filters();
    oxlin::LogStream* old_sink = oxlin::error_log.set_sink(&log.stream);
    for (const char* name : {"data/fx/short.psi", "data/fx/missing.psi"}) {
        // Starts from the filled description, so the zeros below show that a failed load clears
        // old values.
        ParticleEffectInfo zeroed = info;
        zeroed.load(name);
        EXPECT_EQ(zeroed.emission, 0) << name;
        EXPECT_FLOAT_EQ(zeroed.lifetime, 0) << name;
        EXPECT_FLOAT_EQ(zeroed.speed_max, 0) << name;
    }
    // The sink is a local stream, so the old one returns before it is destroyed. The flush then
    // makes the text complete for reading.
    oxlin::error_log.set_sink(old_sink);
    log.stream.flush();
    EXPECT_NE(log.text().find("data/fx/short.psi"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("data/fx/missing.psi"), std::string::npos) << log.text();
    publish_pak_interface(previous);
}

TEST_F(ParticlesTest, EffectsFromTheSkinNeedATexture)
{
    auto& common = oxlin::kite::testing_tables(oxlin::kite::get_common_skin());
    common.set_value("root/spark", "path", L"fx/spark.png");
    common.set_value("root/dull", "path", L"fx/none.png");
    auto texture = controls_test::make_image(4, 4, [](int, int) { return 0xFFFFFFFFu; });
    // Stands in for image files: any path containing "spark.png" gets the texture, everything else
    // fails to load. It holds the local texture by reference, so it is removed at the end of the
    // test.
    oxlin::kite::testing::set_image_loader([&](const std::string& path) -> std::shared_ptr<Kite::Image> {
        return path.find("spark.png") != std::string::npos ? texture : nullptr;
    });
    StaticParticles control;
    EXPECT_EQ(control.add_effect("root/dull", oxlin::math::Point2<int>(5, 5)), nullptr);
    ParticleEmitter* emitter = control.add_effect("root/spark", oxlin::math::Point2<int>(5, 6));
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->info().texture, texture);
    EXPECT_TRUE(emitter->is_additive());
    EXPECT_TRUE(control.contains(emitter));
    oxlin::kite::testing::set_image_loader(nullptr);
}

TEST_F(ParticlesTest, TimedControlSkipsShortFramesAndCapsLongOnes)
{
    platform::ManualClock clock;
    platform::set_clock(&clock);
    {
        // The inner scope destroys the control while the manual clock still exists and is still
        // installed.
        StaticParticles control;
        control.set_timed(true);
        ParticleEmitter* emitter = control.add_effect_at(0, steady(100), 0, 0);
        clock.advance(5);
        control.on_draw(nullptr); // under 6 ms: nothing, and the clock runs on
        EXPECT_FLOAT_EQ(control.system().time(), 0);
        // The skipped 5 ms still count: 5 + 15 = 20 ms gives two particles. Had the short frame
        // restarted the measurement, 15 ms would give one.
        clock.advance(15);
        control.on_draw(nullptr); // 20 ms: two steps
        EXPECT_EQ(emitter->count(), 2);
        // 500 ms is cut to 100 ms, so ten steps add ten particles to the two.
        clock.advance(500);
        control.on_draw(nullptr); // counted as 100 ms
        EXPECT_EQ(emitter->count(), 12);
    }
    platform::set_clock(nullptr);
}

} // namespace
