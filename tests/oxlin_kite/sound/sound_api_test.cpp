// The sound API: shared sources, instance ids, failed paths and placeholders, sound resources through the
// registry, and music ids.
#include <gtest/gtest.h>

#include "oxlin_kite/sound/sound_api.h"
#include "tests/oxlin_kite/sound/sound_fixture.h"

namespace {

using namespace oxlin::kite;
using ox_test::level_of;
using ox_test::silent;

// Exercises the sound API from outside, with WAV files written into the scratch folder that the
// fixture makes current, so that relative paths reach them. A path leads to a counted source with
// its own id, and playing a source gives an instance id, which the stop and query calls take.
// Results are compared with the manager's number of sounds, the reference count of a source and
// the sound heard. The fixture resets the API around every test, which is why exact ids can be
// expected.
class SoundApi : public ox_test::SoundApiFixture {};

TEST_F(SoundApi, OnePathGivesOneCountedSourceAndFreshInstanceIds)
{
    write_tone("data/sounds/beep.wav", 500);
    EXPECT_EQ(play_sound("data/sounds/beep.wav", false, true), 1);
    EXPECT_EQ(play_sound("data/sounds/beep.wav", false, true), 2);
    int id = load_sound_source("data\\sounds\\beep.wav", false); // the other separator names the same source
    ASSERT_GE(id, 0);
    EXPECT_EQ(manager_->GetNumSounds(), 1);
    // Two plays and one load each took a reference on the one source: 2 + 1 = 3.
    EXPECT_EQ(oxlin::kite::testing::sound_source_references(id), 3);
    EXPECT_TRUE(is_sound_playing(1));
    EXPECT_GT(level_of(heard_.listen(100)).both(), 0.05);
    EXPECT_NEAR(sound_length(id), 0.5f, 0.001f);
    // 500 ms at 22050 Hz is 11025 mono samples of two bytes, 22050 bytes.
    EXPECT_EQ(sound_data_size(id), 22050);
    stop_sound(1);
    stop_sound(2);
    EXPECT_FALSE(is_sound_playing(1));
}

TEST_F(SoundApi, IdsItDoesNotHoldAreIgnored)
{
    stop_sound(0);
    fade_in_sound(0, 0.1);
    fade_out_sound(7, true, 0.1);
    set_sound_position(12345, 1.0f);
    EXPECT_FALSE(is_sound_playing(12345));
    // A refused start answers 0, unlike a refused load, which answers -1; source ids may be 0 but
    // instance ids begin at 1.
    EXPECT_EQ(play_sound_source(-1, false), 0);
    EXPECT_EQ(sound_length(-1), 0.0f);
    EXPECT_EQ(sound_data_size(-1), 0);
    release_sound_source(-1);
}

TEST_F(SoundApi, WithEveryChannelLoopingNoFurtherSoundStarts)
{
    write_tone("sfx/loop.wav", 100);
    // Loops never end by themselves, so all 32 channels stay taken and the next start has none to
    // use.
    for (int i = 1; i <= 32; ++i)
        ASSERT_EQ(play_sound("sfx/loop.wav", true, false), i);
    EXPECT_EQ(play_sound("sfx/loop.wav", true, false), 0);
    stop_sound(5);
    // The refused start used up no id, and stopping instance 5 freed its channel but not its
    // number.
    EXPECT_EQ(play_sound("sfx/loop.wav", true, false), 33);
}

TEST_F(SoundApi, AFailedPathIsRefusedUntilAPlaceholderIsAskedFor)
{
    EXPECT_EQ(load_sound_source("sfx/late.wav", false), -1);
    write_tone("sfx/late.wav", 100);
    EXPECT_EQ(load_sound_source("sfx/late.wav", false), -1); // remembered: the disk is not asked again
    EXPECT_GE(load_sound_source("sfx/late.wav", true), 0);

    int ghost = load_sound_source("sfx/ghost.ogg", true);
    ASSERT_GE(ghost, 0);
    // The placeholder is a real file on disk, under the requested name with .ogg turned into .wav.
    EXPECT_EQ(dir_.read("sfx/ghost.wav").size(), 50u);
    int instance = play_sound_source(ghost, false);
    EXPECT_GT(instance, 0);
    EXPECT_TRUE(silent(heard_.listen(100)));
}

TEST_F(SoundApi, ReleasingTwiceReleasesOnceAndLeavesNoEntry)
{
    write_tone("sfx/one.wav", 100);
    int id = load_sound_source("sfx/one.wav", false);
    ASSERT_GE(id, 0);
    release_sound_source(id);
    EXPECT_EQ(manager_->GetNumSounds(), 0);
    EXPECT_EQ(oxlin::kite::testing::sound_source_references(id), 0);
    // The count is already 0 here, and a second release must not take it below that.
    release_sound_source(id);
    EXPECT_EQ(oxlin::kite::testing::sound_source_references(id), 0);
    EXPECT_EQ(manager_->GetNumSounds(), 0);
}

TEST_F(SoundApi, SoundResourcesHoldTheirSourceThroughSharedHolders)
{
    write_tone("anims/wind.wav", 100);
    auto resource = boost::dynamic_pointer_cast<ResourceSound>(registry_.load("oxlin::kite::sound", "anims/wind"));
    ASSERT_TRUE(resource);
    EXPECT_FALSE(resource->is_unloaded());
    EXPECT_FALSE(resource->is_in_use());
    // 100 ms at 22050 Hz is 2205 samples, 4410 bytes.
    EXPECT_EQ(resource->memory_size(), 4410u);
    boost::shared_ptr<Sound> holder = resource->sound();
    // In use means that a holder outside the resource is alive; loading alone does not count.
    EXPECT_TRUE(resource->is_in_use());
    int id = holder->id();
    EXPECT_EQ(oxlin::kite::testing::sound_source_references(id), 1);

    boost::shared_ptr<int> shared_id = get_sound_id("anims/wind", false);
    EXPECT_EQ(*shared_id, id);
    EXPECT_EQ(oxlin::kite::testing::sound_source_references(id), 2); // the registry made a second resource
    // Resource and holder share the first reference, so dropping both gives back one of the two.
    resource.reset();
    holder.reset();
    EXPECT_EQ(manager_->GetNumSounds(), 1); // still held through the shared id
    shared_id.reset();
    EXPECT_EQ(manager_->GetNumSounds(), 0);

    auto missing = boost::dynamic_pointer_cast<ResourceSound>(registry_.load("oxlin::kite::sound", "anims/none"));
    EXPECT_TRUE(missing->is_unloaded());
    EXPECT_EQ(missing->memory_size(), 0u);
    boost::shared_ptr<Sound> placeholder = get_sound("anims/calm", true);
    EXPECT_EQ(placeholder->id(), -1); // this run stays without sound
    EXPECT_EQ(dir_.read("anims/calm.wav").size(), 50u);
}

TEST_F(SoundApi, MusicIdsAreNeverReusedAndAFailureTakesNone)
{
    write_tone("music/a.wav", 200);
    EXPECT_EQ(load_music("music/missing.ogg"), -1);
    EXPECT_EQ(load_music("music/a.wav"), 0);
    EXPECT_EQ(load_music("music/missing.ogg"), -1);
    // The failed load in between took no id, so the second success gets 1, although it names the
    // same file as id 0.
    EXPECT_EQ(load_music("music/a.wav"), 1);
    play_music(1, 0, true);
    EXPECT_TRUE(is_music_playing(1));
    stop_music(1);
    EXPECT_FALSE(is_music_playing(1));
    unload_music(1);
    EXPECT_FALSE(is_music_playing(1));
    // Without a music interface a load has to fail like a missing file does.
    host_.music = nullptr;
    EXPECT_EQ(load_music("music/a.wav"), -1);
}

TEST_F(SoundApi, VolumesReachTheHost)
{
    set_sound_volume(40);
    set_music_volume(25);
    // The API takes percent and the host answers in fractions: 40 becomes 0.4.
    EXPECT_DOUBLE_EQ(host_.GetSfxVolume(), 0.4);
    EXPECT_DOUBLE_EQ(host_.GetMusicVolume(), 0.25);
    EXPECT_DOUBLE_EQ(manager_->EffectsVolume(), 0.4);
    EXPECT_EQ(platform::testing::bass_global_volume(BASS_CONFIG_GVOL_STREAM), 25);
}

} // namespace
