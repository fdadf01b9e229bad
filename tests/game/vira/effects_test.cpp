/*
 * Runs effect objects that carry a particle emitter from one point to another and fade its
 * particles by the time left. The fixture supplies what an effect looks up by its kind: a time
 * from the properties, a particle record and picture from the skin tables, and an image loader
 * that answers from memory. The tests then step update() by hand and read the emitter's position
 * and particle settings.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "appframework/image/graphics.h"
#include "game/vira/effects_object.h"
#include "oxlin_kite/gui/controls/particles.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/support/game_data.h"
#include "tests/game/vira/field_support.h"

namespace {

using oxlin::brackenfold::EffectsObject;
using Vec = oxlin::math::Vector2<float>;

// A description record: emission 10 a second for 5 s, particles living 1 to 2 s.
std::string psi_record()
{
    // Bytes not written below stay zero. The fields are 4-byte values copied to offsets 4, 8, 12
    // and 16 in the machine's own byte order.
    std::string bytes(128, '\0');
    const std::int32_t emission = 10;
    const float lifetime = 5, life_min = 1, life_max = 2;
    std::memcpy(&bytes[4], &emission, 4);
    std::memcpy(&bytes[8], &lifetime, 4);
    std::memcpy(&bytes[12], &life_min, 4);
    std::memcpy(&bytes[16], &life_max, 4);
    return bytes;
}

class Effects : public game_test::GameData {
protected:
    void SetUp() override
    {
        GameData::SetUp();
        oxlin::kite::testing::reset_skins();
        write_properties(R"(<effects><water time="1.0" interpolator_k="20"/><product time="1.0"/>
                             <prizes time="1.0"/><water2 time="1.0"/><dry time="1.0"/></effects>)",
                         "");
        dir.write("data/fx/drops.psi", psi_record());
        auto& common = oxlin::kite::testing_tables(oxlin::kite::get_common_skin());
        // This list and the properties above differ: "plain" has particles but no properties, and
        // "dry" has properties but no particles, which gives the last test its two incomplete
        // kinds.
        for (const char* kind : {"water", "product", "prizes", "water2", "plain"}) {
            const std::string path = std::string("root/effects/") + kind + "/particles";
            common.set_value(path, "psi", L"fx/drops.psi");
            common.set_value(path, "path", L"fx/drop.png");
        }
        texture_ = field_test::flat_image(2, 2, field_test::argb(255, 0, 0, 255));
        oxlin::kite::testing::set_image_loader([this](const std::string& path) -> std::shared_ptr<Kite::Image> {
            return path.find("drop.png") != std::string::npos ? texture_ : nullptr;
        });
    }
    void TearDown() override
    {
        // The loader captured the fixture's address, so it is taken out before the fixture is
        // destroyed.
        oxlin::kite::testing::set_image_loader(nullptr);
        oxlin::kite::testing::reset_skins();
        GameData::TearDown();
    }
    std::shared_ptr<Kite::MemoryImage> texture_;
};

TEST_F(Effects, MovesAlongTheArcForItsTimeAndThenStands)
{
    EffectsObject effect("water");
    // Stops the test here on null, since the emitter is dereferenced below.
    ASSERT_NE(effect.emitter(), nullptr);
    EXPECT_EQ(effect.time(), 1.0f);
    effect.start(Vec(100, 300), Vec(400, 120));
    EXPECT_EQ(effect.depth(), 710);

    std::vector<float> xs;
    // Five steps of 0.4 make 2.0, twice the effect's time, so the last two come after it has
    // stopped.
    for (int i = 0; i < 5; ++i) {
        effect.update(0.4f);
        xs.push_back(effect.emitter()->x());
    }
    // Moved at 0.4, 0.8 and 1.2 (the last step past the end still moves, with -0.2 left); then never again.
    EXPECT_GT(xs[0], 100.0f);
    EXPECT_GT(xs[1], xs[0]);
    EXPECT_FLOAT_EQ(xs[2], 400.0f);
    EXPECT_FLOAT_EQ(xs[3], xs[2]);
    EXPECT_FLOAT_EQ(xs[4], xs[2]);
    EXPECT_NEAR(effect.remaining(), -0.2f, 1e-5);
    // "water" fades by its emission time.
    EXPECT_NEAR(effect.emitter()->info().lifetime, -0.2f, 1e-5);
    EXPECT_FLOAT_EQ(effect.emitter()->info().particle_life_min, 1.0f);
}

TEST_F(Effects, TheKindsFadeTheirRange)
{
    // The record's range is 1 to 2 s. At the end "product" has shrunk it to nothing, "prizes" has
    // brought both bounds to 0.4 and "water2" has left it alone; in all three the emission time
    // stays at 5.
    const struct {
        const char* kind;
        float low_at_end, high_at_end, lifetime_at_end;
    } cases[] = {
        {"product", 0.0f, 0.0f, 5.0f},
        {"prizes", 0.4f, 0.4f, 5.0f},
        {"water2", 1.0f, 2.0f, 5.0f},
    };
    for (const auto& c : cases) {
        EffectsObject effect(c.kind);
        ASSERT_NE(effect.emitter(), nullptr) << c.kind;
        effect.start(Vec(0, 0), Vec(100, 0));
        effect.update(0.5f);
        // With half the time left the range is scaled by 0.5: 1 to 2 s becomes 0.5 to 1 s.
        if (std::string(c.kind) == "product") {
            EXPECT_FLOAT_EQ(effect.emitter()->info().particle_life_min, 0.5f);
            EXPECT_FLOAT_EQ(effect.emitter()->info().particle_life_max, 1.0f);
        }
        effect.update(0.5f);
        EXPECT_NEAR(effect.emitter()->info().particle_life_min, c.low_at_end, 1e-5) << c.kind;
        EXPECT_NEAR(effect.emitter()->info().particle_life_max, c.high_at_end, 1e-5) << c.kind;
        EXPECT_FLOAT_EQ(effect.emitter()->info().lifetime, c.lifetime_at_end) << c.kind;
    }
}

TEST_F(Effects, WithoutADescriptionOrAnEmitter)
{
    // No properties: time 0 and a straight path; one step, then it stands.
    EffectsObject plain("plain");
    ASSERT_NE(plain.emitter(), nullptr);
    plain.start(Vec(10, 10), Vec(50, 10));
    plain.update(0.1f);
    // Taken after the first step, the last one that may move the emitter.
    const float x = plain.emitter()->x();
    plain.update(0.1f);
    EXPECT_EQ(plain.emitter()->x(), x);
    EXPECT_EQ(plain.time(), 0.0f);

    // No particles in the skin: the clock runs and nothing is drawn.
    EffectsObject dry("dry");
    EXPECT_EQ(dry.emitter(), nullptr);
    dry.start(Vec(0, 0), Vec(10, 10));
    dry.update(0.5f);
    EXPECT_FLOAT_EQ(dry.remaining(), 0.5f);
    auto screen = field_test::flat_image(8, 8, 0);
    Kite::Graphics g(screen.get());
    dry.draw(&g);
    // The screen began as zeros, so a zero pixel means draw() painted nothing at this spot.
    EXPECT_EQ(field_test::pixel_at(*screen, 4, 4), 0u);
}

} // namespace
