// The sound manager and its instances, checked by what the null output heard.
#include <gtest/gtest.h>

#include "appframework/sound/fmod_instance.h"
#include "appframework/sound/fmod_instance_testing.h"
#include "appframework/sound/sound_host.h"
#include "platform/audio/wav_file.h"
#include "platform/module/loader.h"
#include "platform/module/loader_testing.h"
#include "platform/ui/message_box_testing.h"
#include "platform/win32.h"
#include "tests/appframework/sound/sound_test_support.h"

namespace {

using ox_test::level_of;
using ox_test::silent;

// Pairs a known tone with a way to measure it: tests load the tone, play an instance of it and
// compare levels of what was heard, mostly as ratios to an earlier measurement.
class SoundManagerTest : public ox_test::SoundFixture {
protected:
    // A looping 441 Hz tone of one second at 22050 Hz, loaded into the id.
    unsigned load_tone(unsigned id = 7)
    {
        // 22050 / 441 = 50 samples per cycle, so one second holds whole cycles and the loop joins
        // without a jump. The helper returns a value, which rules out ASSERT; a failed load shows
        // up as a null instance in the caller.
        dir_.write("tone.wav", platform::audio::wav_file(ox_test::tone(441, 22050, 22050), 1, 22050));
        EXPECT_TRUE(manager_->LoadSound(id, "tone"));
        return id;
    }
    double level_now()
    {
        // The first 20 ms are thrown away so that a change made just before does not blur the 100
        // ms that are measured.
        heard_.listen(20);
        return level_of(heard_.listen(100)).both();
    }
};

TEST_F(SoundManagerTest, VolumeIsHeardAsItsAttenuation)
{
    // The results are in hundredths of a decibel: -605 is 10^(-605/2000), about 0.498 of full
    // level. Between 0.05 and 0.04 the value drops straight to -10000, DirectSound's silence.
    EXPECT_EQ(Kite::DSoundInstance::Attenuation(1.0), 0);
    EXPECT_EQ(Kite::DSoundInstance::Attenuation(0.5), -605);
    EXPECT_EQ(Kite::DSoundInstance::Attenuation(0.05), -1956);
    EXPECT_EQ(Kite::DSoundInstance::Attenuation(0.04), -10000);
    EXPECT_EQ(Kite::DSoundInstance::Attenuation(0.0), -10000);

    Kite::SoundInstance* instance = manager_->GetSoundInstance(load_tone());
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(silent(heard_.listen(50)));
    ASSERT_TRUE(instance->Play(true, false));
    // The level at full volume is the reference for the ratios below, so it must be measured
    // before any volume changes.
    double full = level_now();
    ASSERT_GT(full, 0.1);
    instance->SetVolume(0.5);
    EXPECT_NEAR(level_now() / full, 0.498, 0.00498);
    instance->SetVolume(0.04);
    heard_.listen(20);
    EXPECT_TRUE(silent(heard_.listen(100)));

    // The effects volume and the master volume scale it as well.
    instance->SetVolume(1.0);
    // The instance is back at 1.0, so the measured drop is due to the effects volume alone. It
    // follows the same curve as the instance volume, hence 0.498 again.
    manager_->SetVolume(0.5);
    EXPECT_NEAR(level_now() / full, 0.498, 0.00498);
    manager_->SetVolume(1.0);
    manager_->SetMasterVolume(0.5);
    // The value comes back rounded to one of 65535 steps, so it is compared with a tolerance of
    // one step.
    EXPECT_NEAR(manager_->GetMasterVolume(), 0.5, 1.0 / 65535);
    // The master volume is linear: 0.5 gives half the level, not the 0.498 of the attenuation
    // curve.
    EXPECT_NEAR(level_now() / full, 0.5, 0.005);
    manager_->SetMasterVolume(1.0);

    instance->Stop();
    heard_.listen(10);
    EXPECT_TRUE(silent(heard_.listen(100)));
}

TEST_F(SoundManagerTest, PanAndBasePanMoveTheBalance)
{
    Kite::SoundInstance* instance = manager_->GetSoundInstance(load_tone());
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play(true, false));
    heard_.listen(20);
    ox_test::Level centre = level_of(heard_.listen(100));
    EXPECT_NEAR(centre.left, centre.right, 1e-4);

    instance->SetPan(2000);
    heard_.listen(20);
    ox_test::Level right = level_of(heard_.listen(100));
    // A pan of 2000 lowers the left side by 20 dB, to about a tenth, so the limit of 0.2 leaves
    // room.
    EXPECT_LT(right.left, right.right * 0.2);
    instance->SetPan(-2000);
    heard_.listen(20);
    ox_test::Level left = level_of(heard_.listen(100));
    // The opposite pan must mirror the first one, with the two sides trading levels.
    EXPECT_NEAR(left.left, right.right, 1e-3);
    EXPECT_NEAR(left.right, right.left, 1e-3);
    // The base pan adds to the instance's pan.
    instance->SetBasePan(-8000);
    heard_.listen(20);
    // -2000 and -8000 add up to -10000, which is hard left and leaves the right side practically
    // silent.
    ox_test::Level far_left = level_of(heard_.listen(100));
    EXPECT_LT(far_left.right, far_left.left * 0.001);
}

TEST_F(SoundManagerTest, PitchMovesBySemitonesWithinItsRange)
{
    Kite::SoundInstance* instance = manager_->GetSoundInstance(load_tone());
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play(true, false));
    // A tone crosses zero twice per cycle, so 441 Hz gives 882 crossings in one second.
    EXPECT_NEAR(ox_test::zero_crossings(heard_.listen(1000)), 882, 2);
    instance->AdjustPitch(12);
    // Twelve semitones are an octave: the rate doubles, and so do the crossings.
    EXPECT_NEAR(ox_test::zero_crossings(heard_.listen(1000)), 1764, 3);
    // 100 Hz at the least: the 441 Hz tone becomes 2 Hz.
    instance->AdjustPitch(-100);
    // Pitch counts from the sound's own rate, not from the last adjustment: 22050 Hz lowered by
    // 100 semitones is about 68 Hz, which the limit raises to 100. Starting from the doubled rate
    // would give about 137 Hz and miss the expected count. 2 Hz over two seconds makes 8
    // crossings.
    EXPECT_NEAR(ox_test::zero_crossings(heard_.listen(2000)), 8, 1);
}

TEST_F(SoundManagerTest, FadesStepOncePerUpdate)
{
    unsigned id = load_tone();
    // Set on the sound before the instance is fetched, so that the instance starts out with this
    // base volume.
    ASSERT_TRUE(manager_->SetBaseVolume(id, 0.5));
    Kite::SoundInstance* instance = manager_->GetSoundInstance(id);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play(true, false));
    // The fade ends with the volume at the base volume, which applies on top of it.
    instance->SetVolume(0.5);
    double half = level_now();
    // The fade starts from 0 whatever the volume was, so the tone is silent until the first
    // Update.
    instance->FadeIn(0.01);
    heard_.listen(20);
    EXPECT_TRUE(silent(heard_.listen(100)));
    int steps = 0;
    // The limit of 100 steps keeps a fade that never arrives from hanging the test.
    while (instance->GetVolume() < 0.5 && steps < 100) {
        manager_->Update();
        ++steps;
        EXPECT_LE(instance->GetVolume(), 0.5);
    }
    // 0.5 / 0.01 = 50 updates. The volume must then equal 0.5 exactly, although 0.01 has no exact
    // binary form.
    EXPECT_EQ(steps, 50);
    EXPECT_EQ(instance->GetVolume(), 0.5);
    EXPECT_NEAR(level_now() / half, 1.0, 0.001);
    manager_->Update(); // the fade has ended
    EXPECT_EQ(instance->GetVolume(), 0.5);

    // Down from the base volume in quarters: each step is quieter, the step below 0 stops.
    for (bool stop : {true, false}) {
        // Both passes use the same instance. The first ends with it stopped, so volumes and
        // playback are set up afresh each time.
        SCOPED_TRACE(stop);
        instance->SetBaseVolume(1.0);
        instance->SetVolume(1.0);
        ASSERT_TRUE(instance->Play(true, false));
        instance->FadeOut(stop, 0.25, false);
        double last = level_now();
        // Three updates take the volume from 1.0 to 0.75, 0.5 and 0.25. Quarters are exact in
        // binary, so the fourth lands on 0 and only the fifth goes below it.
        for (int i = 0; i < 3; ++i) {
            manager_->Update();
            double now = level_now();
            EXPECT_LT(now, last * 0.9);
            last = now;
        }
        manager_->Update(); // exactly 0: silent, still playing
        EXPECT_TRUE(instance->IsPlaying());
        manager_->Update();
        EXPECT_EQ(instance->GetVolume(), 0.0);
        // The flag decides only whether playback ends with the fade; the volume stays at 0 and the
        // output is silent in both cases.
        EXPECT_EQ(instance->IsPlaying(), !stop);
        heard_.listen(20);
        EXPECT_TRUE(silent(heard_.listen(100)));
    }
}

TEST_F(SoundManagerTest, InstancesPlayOnceUnlessLoopingAndSkipWithSetPosition)
{
    Kite::SoundInstance* instance = manager_->GetSoundInstance(load_tone());
    ASSERT_NE(instance, nullptr);
    EXPECT_FLOAT_EQ(instance->GetLength(), 1.0f);
    // 22050 samples of two bytes each.
    EXPECT_EQ(instance->GetDataSize(), 44100);
    ASSERT_TRUE(instance->Play(false, false));
    // Skipping to 0.9 of the one-second sound leaves 100 ms: the next 90 ms are heard, and about
    // 10 ms run into the window after them.
    instance->SetPosition(0.9f);
    EXPECT_GT(level_of(heard_.listen(90)).both(), 0.1);
    std::vector<float> after = heard_.listen(100);
    // Skips 600 frames of two channels, enough to cover the rest of the tone, before silence is
    // required.
    EXPECT_TRUE(silent(std::vector<float>(after.begin() + 2 * 600, after.end())));
    EXPECT_FALSE(instance->IsPlaying());
}

TEST_F(SoundManagerTest, ThirtyTwoChannelsAreHandedOutAndReused)
{
    unsigned id = load_tone();
    // 511 is the highest id, so 512 is just out of range.
    EXPECT_EQ(manager_->GetSoundInstance(512), nullptr);
    EXPECT_EQ(manager_->GetSoundInstance(8), nullptr); // nothing loaded there
    std::vector<Kite::SoundInstance*> held;
    for (int i = 0; i < 32; ++i) {
        held.push_back(manager_->GetSoundInstance(id));
        ASSERT_NE(held.back(), nullptr);
        // Looping keeps each channel busy, so none is freed while the table fills up.
        held.back()->Play(true, false);
    }
    EXPECT_EQ(manager_->GetSoundInstance(id), nullptr);
    int total = 0, free = 0, playing = 0;
    manager_->GetChannelStats(&total, &free, &playing);
    EXPECT_EQ(total, 32);
    EXPECT_EQ(free, 0);
    EXPECT_EQ(playing, 32);

    // Releasing one instance makes room for exactly one more: the next request succeeds and the
    // one after it fails again.
    held[5]->Release();
    Kite::SoundInstance* again = manager_->GetSoundInstance(id);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(manager_->GetSoundInstance(id), nullptr);

    // An auto-release instance that has played out is swept once a second has passed.
    held[9]->Stop();
    // Played once and with auto-release. The tone lasts one second, so 1001 ms outlast it, and
    // this is the only channel to come free because the others loop.
    held[9]->Play(false, true);
    heard_.listen(1001);
    manager_->GetChannelStats(&total, &free, &playing);
    EXPECT_EQ(free, 1);
    EXPECT_NE(manager_->GetSoundInstance(id), nullptr);

    // StopAllSounds keeps the auto-release flag: stopped, those are released; held ones stay.
    held[3]->Play(true, true);
    manager_->StopAllSounds();
    EXPECT_TRUE(held[3]->IsReleased());
    EXPECT_FALSE(held[4]->IsReleased());
    // This frees the held instances as well, so the pointers in the list must not be used from
    // here on.
    manager_->ReleaseChannels();
    manager_->GetChannelStats(&total, &free, &playing);
    EXPECT_EQ(free, 32);
}

TEST_F(SoundManagerTest, LoadSoundByPathReusesAPathsIdFromTheTop)
{
    dir_.write("a.wav", platform::audio::wav_file(ox_test::tone(441, 22050, 100), 1, 22050));
    dir_.write("b.wav", platform::audio::wav_file(ox_test::tone(441, 22050, 200), 1, 22050));
    EXPECT_EQ(manager_->LoadSoundByPath("a"), 511);
    EXPECT_EQ(manager_->LoadSoundByPath("b"), 510);
    // A known path gives back its id and takes no second one, which the sound count of 2 confirms.
    EXPECT_EQ(manager_->LoadSoundByPath("a"), 511);
    EXPECT_EQ(manager_->GetSoundPath(510), "b");
    EXPECT_EQ(manager_->GetSoundPath(600), "");
    EXPECT_EQ(manager_->GetNumSounds(), 2);
    // Free ids are looked for from the bottom, away from the ids that loading by path hands out
    // from 511 down.
    EXPECT_EQ(manager_->GetFreeSoundId(), 0);
    EXPECT_EQ(manager_->GetSoundDataSize(510), 400);
    EXPECT_FLOAT_EQ(manager_->GetSoundLength(510), 200.0f / 22050);
    // A failed load keeps nothing: the next attempt loads the file that has appeared since.
    EXPECT_EQ(manager_->LoadSoundByPath("c"), -1);
    dir_.write("c.wav", platform::audio::wav_file(ox_test::tone(441, 22050, 100), 1, 22050));
    // 509 comes straight after 510, so the failed attempt used up no id.
    EXPECT_EQ(manager_->LoadSoundByPath("c"), 509);
    manager_->ReleaseSound(511);
    EXPECT_EQ(manager_->GetSoundPath(511), "");
    EXPECT_EQ(manager_->GetSoundInstance(511), nullptr);
    EXPECT_FALSE(manager_->LoadSound(512, "a"));
    EXPECT_FALSE(manager_->SetBaseVolume(512, 1.0));
    EXPECT_FALSE(manager_->SetBasePan(512, 0));
    EXPECT_FALSE(manager_->FadeOutSound(512, true, 0.1));
    // Id 3 holds no sound but is in range, and that is enough for success; 512 is refused for its
    // range alone.
    EXPECT_TRUE(manager_->FadeOutSound(3, true, 0.1));
}

TEST_F(SoundManagerTest, WithoutSoundEverythingAnswersSilently)
{
    // A host that offers no DirectSound library, for the case where a window exists but sound
    // cannot be started.
    struct NoLibrary : Kite::SoundHost {
        HMODULE DSoundLibrary() override { return nullptr; }
    } no_library;
    for (bool off : {true, false}) {
        SCOPED_TRACE(off);
        if (!off)
            Kite::SetSoundHost(&no_library);
        // The host has to be set before the manager is built and is taken away right after, so the
        // local object is not left registered. The first pass fails through the null window
        // instead.
        Kite::DSoundManager manager(off ? nullptr : ox_test::fake_window(), false);
        Kite::SetSoundHost(nullptr);
        EXPECT_FALSE(manager.Initialized());
        // No such file exists, yet the load counts as done and takes the top id, so callers need
        // no special case for missing sound.
        EXPECT_EQ(manager.LoadSoundByPath("anything"), 511);
        Kite::SoundInstance* instance = manager.GetSoundInstance(511);
        ASSERT_NE(instance, nullptr);
        EXPECT_FALSE(instance->Play(false, false));
        instance->SetVolume(0.3);
        // The volume is remembered even though nothing can play.
        EXPECT_EQ(instance->GetVolume(), 0.3);
    }
}

TEST_F(SoundManagerTest, AFailedDuplicateGivesASilentInstance)
{
    unsigned id = load_tone();
    // Only the next duplication fails. The first instance gets no buffer and refuses to play,
    // while the second, from the same sound, works.
    platform::audio::testing::fail_next(platform::audio::testing::Failure::duplicate_sound_buffer, DSERR_OUTOFMEMORY);
    Kite::SoundInstance* instance = manager_->GetSoundInstance(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Play(false, false));
    EXPECT_TRUE(silent(heard_.listen(100)));
    Kite::SoundInstance* next = manager_->GetSoundInstance(id);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->Play(false, false));
}

TEST_F(SoundManagerTest, AMissingOrIncompleteFmodIsReportedAndSkipped)
{
    platform::testing::clear_shown_message_boxes();
    platform::testing::set_library_enabled("fmod.dll", false);
    {
        // FMOD is asked for and cannot be found, but the manager still starts, because its own
        // effects do not depend on it.
        Kite::DSoundManager manager(ox_test::fake_window(), true);
        EXPECT_TRUE(manager.Initialized());
        // The user is counted even though the library is missing, so the manager's end must bring
        // the count back to 0.
        EXPECT_EQ(Kite::testing::FMODUsers(), 1);
        dir_.write("only.mp3", "not really an mp3");
        EXPECT_FALSE(manager.LoadSound(3, "only"));
    }
    EXPECT_EQ(Kite::testing::FMODUsers(), 0);
    EXPECT_EQ(Kite::gFMOD, nullptr);
    platform::testing::set_library_enabled("fmod.dll", true);

    // Only its address matters, as something for the lookup to find. It is static because the
    // registration is not undone here and would otherwise point at a dead local.
    static int dummy_entry_target = 0;
    platform::register_library("fmod-partial.dll", {{"_FSOUND_SetBufferSize@4", &dummy_entry_target},
                                                    {"_FSOUND_SetHWND@4", &dummy_entry_target}});
    Kite::testing::SetFMODLibraryName("fmod-partial.dll");
    // Two functions are found and _FSOUND_Init@12 is not, so the library is refused as a whole and
    // that name is reported.
    EXPECT_EQ(Kite::AcquireFMOD(), nullptr);
    // A failed acquire still has to be matched by a release, as the user count above shows.
    Kite::ReleaseFMOD();
    Kite::testing::SetFMODLibraryName("");

    auto boxes = platform::testing::shown_message_boxes();
    // One box comes from the missing library and one from the incomplete one; the list was cleared
    // at the start so that earlier tests add none. The second names fmod.dll, although the file
    // tried was fmod-partial.dll.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Can't find fmod.dll.");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[1].text, "\"_FSOUND_Init@12\" function not found in fmod.dll");
    EXPECT_EQ(boxes[1].type & MB_ICONERROR, MB_ICONERROR);
}

} // namespace
