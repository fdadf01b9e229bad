// DirectSound buffers over OpenAL, checked by what the null device rendered under a manual clock.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/audio.h"
#include "platform/dsound/dsound.h"
#include "platform/win32.h"
#include "tests/platform/audio/heard.h"

namespace {

using ox_test::level_of;
using ox_test::silent;

// Checks the DirectSound interface by its result codes and by what the null device mixed. Sound
// tests fill a buffer with a generated tone, play it and call listen, which moves the manual clock
// on and returns that stretch as interleaved stereo at 44100 frames a second. Sound therefore
// advances only when a test moves the clock, and calls made between two listens take effect at the
// same instant. After a change of volume or pan a short stretch is thrown away before measuring.
// The fixture owns the device object, while each test releases the buffers it makes.
constexpr DWORD all_controls = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;

// Derives the block and byte rates from the other values: 2 channels at 44100 Hz and 16 bits give
// a block of 4 bytes and 176400 bytes a second. The tag is always PCM, and the extra size stays 0.
WAVEFORMATEX pcm(WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Gives each test a device object at the normal cooperative level, obtained by looking up
// DirectSoundCreate in the library at run time. The helpers report failures with EXPECT, since the
// ASSERT macros of GoogleTest cannot be used in a function that returns a value.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HMODULE library = LoadLibraryA("dsound.dll");
        ASSERT_NE(library, nullptr);
        create_ = reinterpret_cast<DirectSoundCreate_t>(GetProcAddress(library, "DirectSoundCreate"));
        ASSERT_NE(create_, nullptr);
        ASSERT_EQ(create_(nullptr, &sound_, nullptr), DS_OK);
        ASSERT_EQ(sound_->SetCooperativeLevel(reinterpret_cast<HWND>(1), DSSCL_NORMAL), DS_OK);
        FreeLibrary(library);
    }
    void TearDown() override
    {
        // Null when SetUp stopped early or the test released the device itself; a second release
        // would be one too many.
        if (sound_ != nullptr)
            sound_->Release();
        // The master volume belongs to the process, not to the device object, so a changed value
        // would leak into the next test.
        platform::audio::set_master_volume(1.0);
    }

    // A buffer holding the samples, with every control.
    IDirectSoundBuffer* make(const std::vector<std::int16_t>& samples, WORD channels, DWORD rate)
    {
        WAVEFORMATEX format = pcm(channels, rate, 16);
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), all_controls, DWORD(samples.size() * 2), 0, &format};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(sound_->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        // Callers have to check for null before using the result, and release the buffer when it
        // is not null.
        if (buffer == nullptr)
            return nullptr;
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0;
        DWORD n2 = 0;
        EXPECT_EQ(buffer->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        // A lock of the whole buffer from offset 0 does not wrap, so the first part holds
        // everything and one copy is enough.
        EXPECT_EQ(n1, desc.dwBufferBytes);
        std::memcpy(p1, samples.data(), n1);
        EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
        return buffer;
    }
    // The level of a looping 441 Hz tone over 100 ms, after the ramp of the change.
    ox_test::Level loop_level(IDirectSoundBuffer* buffer)
    {
        EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        // This stretch is played but not measured, so the start of the sound does not lower the
        // level.
        heard_.listen(50);
        return level_of(heard_.listen(100));
    }

    ox_test::HeardSound heard_;
    DirectSoundCreate_t create_ = nullptr;
    IDirectSound* sound_ = nullptr;
};

TEST_F(DirectSoundTest, RunsOnTheNullDeviceHeldByTheObjects)
{
    EXPECT_EQ(platform::audio::testing::active_backend(), "null");
    EXPECT_EQ(platform::audio::testing::open_outputs(), 1);
    IDirectSound* second = nullptr;
    // Any outer object asks for aggregation, which is refused; the device merely serves as a
    // pointer that is not null.
    EXPECT_EQ(DSERR_NOAGGREGATION, create_(nullptr, &second, sound_));
    GUID other{};
    // The default device is asked for with a null pointer, so a pointer to any GUID, even a zeroed
    // one, names a particular device.
    EXPECT_EQ(DSERR_NODRIVER, create_(&other, &second, nullptr));
    EXPECT_EQ(second, nullptr);

    // A buffer keeps the output open after the device object is released.
    IDirectSoundBuffer* buffer = make(ox_test::tone(441, 44100, 4410), 1, 44100);
    sound_->Release();
    // Tells TearDown that the reference is already gone.
    sound_ = nullptr;
    EXPECT_EQ(platform::audio::testing::open_outputs(), 1);
    // This was the last object holding the output, so it closes and no backend is active any more.
    buffer->Release();
    EXPECT_EQ(platform::audio::testing::open_outputs(), 0);
    EXPECT_EQ(platform::audio::testing::active_backend(), "");
}

TEST_F(DirectSoundTest, RefusesAllButSmallPcmBuffers)
{
    // The rows sit on both sides of the limits: rates of 100 and 200000 pass while 99 and 200001
    // fail, one or two channels pass while 0 and 3 fail, and 4 bytes pass while 2 fail. The
    // refused rows differ from a plain valid format in one value, so each tests one rule.
    struct Case {
        WORD tag, channels;
        DWORD rate;
        WORD bits;
        DWORD bytes;
        HRESULT result;
    } cases[] = {
        {1, 1, 22050, 16, 4, DS_OK},
        {1, 2, 200000, 8, 4000, DS_OK},
        {1, 2, 100, 16, 4000, DS_OK},
        {3, 1, 22050, 16, 4000, DSERR_INVALIDPARAM}, // float
        {1, 0, 22050, 16, 4000, DSERR_INVALIDPARAM},
        {1, 3, 22050, 16, 4000, DSERR_INVALIDPARAM},
        {1, 1, 22050, 24, 4000, DSERR_INVALIDPARAM},
        {1, 1, 99, 16, 4000, DSERR_INVALIDPARAM},
        {1, 1, 200001, 16, 4000, DSERR_INVALIDPARAM},
        {1, 1, 22050, 16, 0x10000000, DSERR_INVALIDPARAM},
        {1, 1, 22050, 16, 2, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX format = pcm(c.channels, c.rate, c.bits);
        // Set afterwards because the helper always writes the PCM tag.
        format.wFormatTag = c.tag;
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), all_controls, c.bytes, 0, &format};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(sound_->CreateSoundBuffer(&desc, &buffer, nullptr), c.result)
            << c.tag << " " << c.channels << " " << c.rate << " " << c.bits << " " << c.bytes;
        // The out pointer is filled exactly when the call succeeds.
        EXPECT_EQ(buffer != nullptr, c.result == DS_OK);
        if (buffer != nullptr)
            buffer->Release();
    }

    // The primary buffer takes no size and no format, and only holds the format set on it.
    WAVEFORMATEX format = pcm(2, 44100, 16);
    DSBUFFERDESC primary{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, &format};
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(sound_->CreateSoundBuffer(&primary, &buffer, nullptr), DSERR_INVALIDPARAM);
    primary.lpwfxFormat = nullptr;
    ASSERT_EQ(sound_->CreateSoundBuffer(&primary, &buffer, nullptr), DS_OK);
    // Setting the primary format needs the priority level, and SetUp asked only for the normal
    // one. The same call passes once the level is raised.
    EXPECT_EQ(buffer->SetFormat(&format), DSERR_PRIOLEVELNEEDED);
    ASSERT_EQ(sound_->SetCooperativeLevel(reinterpret_cast<HWND>(1), DSSCL_PRIORITY), DS_OK);
    EXPECT_EQ(buffer->SetFormat(&format), DS_OK);
    WAVEFORMATEX read{};
    DWORD written = 0;
    EXPECT_EQ(buffer->GetFormat(&read, sizeof read, &written), DS_OK);
    // The packed structure is 18 bytes: five fields of 2 bytes and two of 4.
    EXPECT_EQ(written, 18u);
    EXPECT_EQ(std::memcmp(&read, &format, 18), 0);
    buffer->Release();
}

TEST_F(DirectSoundTest, PlaysFromPlayToStopAndStopsAtTheEndUnlessLooping)
{
    // 100 ms of tone.
    IDirectSoundBuffer* buffer = make(ox_test::tone(441, 44100, 4410), 1, 44100);
    ASSERT_NE(buffer, nullptr);
    // The clock moves but nothing sounds, since filling a buffer does not start it.
    EXPECT_TRUE(silent(heard_.listen(50)));

    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    DWORD status = 0;
    buffer->GetStatus(&status);
    // Compared for equality, so the looping flag must be absent as well.
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    std::vector<float> first = heard_.listen(60);
    EXPECT_GT(level_of(first).both(), 0.1);
    DWORD play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 2646u * 2); // 60 ms of frames, in bytes

    // The rest of the 100 ms is heard, then nothing; the buffer reports stopped.
    std::vector<float> rest = heard_.listen(100);
    // 40 ms, or 1764 frames, are left of the tone. The first 1700 frames must be loud and those
    // from 1800 on silent; the gap leaves room for the edge at the end. Indices are doubled
    // because each frame holds two samples.
    EXPECT_GT(level_of(std::vector<float>(rest.begin(), rest.begin() + 2 * 1700)).both(), 0.1);
    EXPECT_TRUE(silent(std::vector<float>(rest.begin() + 2 * 1800, rest.end())));
    buffer->GetStatus(&status);
    // The playing flag clears by itself at the end, without a call to Stop.
    EXPECT_EQ(status, 0u);

    // Looping goes on past the end; Stop silences it and keeps the cursor.
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_GT(level_of(heard_.listen(250), 0).both(), 0.1);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    ASSERT_EQ(buffer->Stop(), DS_OK);
    DWORD stopped_at = 0;
    buffer->GetCurrentPosition(&stopped_at, nullptr);
    // 250 ms are 11025 frames, two full rounds of 4410 and 2205 more, so the cursor stands at byte
    // 4410. This also shows that the second Play began at the start, not at the old end.
    EXPECT_EQ(stopped_at, (11025u % 4410u) * 2);
    std::vector<float> after = heard_.listen(100);
    // The first 300 frames, about 7 ms, are left out because the sound may fade rather than break
    // off at Stop.
    EXPECT_TRUE(silent(std::vector<float>(after.begin() + 2 * 300, after.end())));
    buffer->Release();
}

// A headless run never listens, so the null device keeps no window of what it mixed until a test first asks.
TEST_F(DirectSoundTest, KeepsWhatIsHeardFromTheFirstReadOn)
{
    IDirectSoundBuffer* buffer = make(ox_test::tone(441, 44100, 4410), 1, 44100);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Moves time on without reading, unlike listen: 100 ms are mixed and counted, but not kept.
    heard_.clock().advance(100);
    const std::uint64_t first = platform::audio::testing::heard_frames();
    EXPECT_EQ(first, 4410u) << "the sound played on while nobody listened";
    EXPECT_TRUE(platform::audio::testing::heard_since(0).empty());

    const std::vector<float> next = heard_.listen(50);
    EXPECT_EQ(next.size(), 2u * 2205u);
    EXPECT_GT(level_of(next).both(), 0.1);
    // Although asked from frame 0, this gives only the 50 ms kept since the first read; the 4410
    // frames before it are gone.
    EXPECT_EQ(platform::audio::testing::heard_since(0).size(), next.size());
    buffer->Release();
}

TEST_F(DirectSoundTest, SetCurrentPositionSkips)
{
    // 100 ms of silence, then 100 ms of tone.
    std::vector<std::int16_t> samples(4410, 0);
    std::vector<std::int16_t> loud = ox_test::tone(441, 44100, 4410);
    samples.insert(samples.end(), loud.begin(), loud.end());
    IDirectSoundBuffer* buffer = make(samples, 1, 44100);
    ASSERT_NE(buffer, nullptr);

    ASSERT_EQ(buffer->SetCurrentPosition(4410 * 2 + 1), DS_OK); // cut to a whole frame
    DWORD play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 4410u * 2);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    // These 10 ms are loud only if playing began at the cursor; from the start of the buffer they
    // would fall in the silent half.
    std::vector<float> heard = heard_.listen(10);
    EXPECT_GT(level_of(heard).both(), 0.1);
    // The buffer has 8820 frames, 17640 bytes, so 20000 lies past its end.
    EXPECT_EQ(buffer->SetCurrentPosition(20000), DSERR_INVALIDPARAM);

    // While playing, back to the silent half.
    ASSERT_EQ(buffer->SetCurrentPosition(0), DS_OK);
    // 50 ms stay well within the 100 ms of silence, so the tone does not come round again.
    EXPECT_LT(level_of(heard_.listen(50), 600).both(), 1e-4);
    buffer->Release();
}

TEST_F(DirectSoundTest, VolumeIsHundredthsOfADecibelAndTheMasterScalesAll)
{
    IDirectSoundBuffer* buffer = make(ox_test::tone(441, 44100, 4410), 1, 44100);
    ASSERT_NE(buffer, nullptr);
    // The later levels are divided by this one, so the checks do not depend on how loud the tone
    // is in itself.
    double full = loop_level(buffer).both();
    ASSERT_GT(full, 0.1);

    ASSERT_EQ(buffer->SetVolume(-605), DS_OK);
    heard_.listen(20);
    // -605 is -6.05 dB, and 10 to the power of -6.05 / 20 is 0.4983.
    EXPECT_NEAR(level_of(heard_.listen(100)).both() / full, 0.4983, 0.005);
    ASSERT_EQ(buffer->SetVolume(DSBVOLUME_MIN), DS_OK);
    heard_.listen(20);
    EXPECT_TRUE(silent(heard_.listen(100)));
    // Volume can only attenuate: the range runs from -10000 to 0, and both refused values lie one
    // step outside it.
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);

    // Back to full volume, so that the next ratio shows the master volume alone.
    ASSERT_EQ(buffer->SetVolume(0), DS_OK);
    platform::audio::set_master_volume(0.25);
    EXPECT_EQ(platform::audio::master_volume(), 0.25);
    heard_.listen(20);
    EXPECT_NEAR(level_of(heard_.listen(100)).both() / full, 0.25, 0.005);
    platform::audio::set_master_volume(7);
    // Values above 1 are cut to 1, so 7 does not amplify.
    EXPECT_EQ(platform::audio::master_volume(), 1.0);

    // A buffer made without the volume control refuses it.
    WAVEFORMATEX format = pcm(1, 44100, 16);
    // The descriptor names no control flags, and so little as 400 bytes is enough because the
    // buffer is never played.
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_STATIC, 400, 0, &format};
    IDirectSoundBuffer* plain = nullptr;
    ASSERT_EQ(sound_->CreateSoundBuffer(&desc, &plain, nullptr), DS_OK);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    plain->Release();
    buffer->Release();
}

TEST_F(DirectSoundTest, PanMovesTheBalanceOfMonoAndStereoBuffers)
{
    for (WORD channels : {WORD(1), WORD(2)}) {
        SCOPED_TRACE(channels);
        IDirectSoundBuffer* buffer = make(ox_test::tone(441, 44100, 4410, channels), channels, 44100);
        ASSERT_NE(buffer, nullptr);
        ox_test::Level centre = loop_level(buffer);
        // Without a pan both sides are equally loud, the starting point for the ratios below.
        EXPECT_NEAR(centre.left, centre.right, centre.left * 0.001);

        struct Case {
            LONG pan;
            double far_over_near; // DirectSound attenuates the far side by |pan| / 100 dB
        } cases[] = {{600, 0.501}, {2000, 0.1}, {-2000, 0.1}, {10000, 0.0}, {-10000, 0.0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pan);
            ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
            heard_.listen(20);
            ox_test::Level l = level_of(heard_.listen(100));
            // A positive pan moves the sound to the right, which makes the left the far side; a
            // negative one is the reverse.
            double near_side = c.pan > 0 ? l.right : l.left;
            double far_side = c.pan > 0 ? l.left : l.right;
            // A pan of 600 is 6 dB, a factor of 0.501, and 2000 is 20 dB, a factor of 0.1. At
            // 10000 the factor is 0.00001, which the tolerance takes as 0.
            EXPECT_NEAR(far_side / near_side, c.far_over_near, 0.01);
        }
        EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
        buffer->Release();
    }
}

TEST_F(DirectSoundTest, FrequencyIsThePitchOverTheBufferRate)
{
    // 441 Hz at 22050 Hz: 882 zero crossings a second; twice as many at twice the frequency.
    IDirectSoundBuffer* buffer = make(ox_test::tone(441, 22050, 22050), 1, 22050);
    ASSERT_NE(buffer, nullptr);
    DWORD frequency = 0;
    ASSERT_EQ(buffer->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(frequency, 22050u);
    // The buffer holds exactly 441 cycles, so the seam of the loop adds no crossing of its own.
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Half a second is heard, so half of the 882 crossings are expected here, and the full 882
    // once the frequency is doubled.
    EXPECT_NEAR(ox_test::zero_crossings(heard_.listen(500)), 441, 2);
    ASSERT_EQ(buffer->SetFrequency(44100), DS_OK);
    EXPECT_NEAR(ox_test::zero_crossings(heard_.listen(500)), 882, 2);
    // Returns to the rate of the buffer's format, 22050, without the caller naming it.
    ASSERT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    EXPECT_NEAR(ox_test::zero_crossings(heard_.listen(500)), 441, 2);
    EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(200001), DSERR_INVALIDPARAM);
    buffer->Release();
}

TEST_F(DirectSoundTest, DuplicatesShareTheSamplesAndPlayOnTheirOwn)
{
    std::vector<std::int16_t> samples = ox_test::tone(441, 44100, 4410);
    IDirectSoundBuffer* original = make(samples, 1, 44100);
    ASSERT_NE(original, nullptr);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(sound_->DuplicateSoundBuffer(original, &copy), DS_OK);
    WAVEFORMATEX format{};
    ASSERT_EQ(copy->GetFormat(&format, sizeof format, nullptr), DS_OK);
    // The copy takes over the format: 44100 frames of 2 bytes each second.
    EXPECT_EQ(format.nAvgBytesPerSec, 88200u);

    // The copy plays while the original stays silent; two copies at once are twice as loud.
    ASSERT_EQ(copy->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    heard_.listen(20);
    double one = level_of(heard_.listen(100)).both();
    ASSERT_EQ(original->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Both cursors go back to 0 with no time passing in between, so the two tones run in phase and
    // add up to exactly twice the level. With an offset between them they would partly cancel.
    ASSERT_EQ(original->SetCurrentPosition(0), DS_OK);
    ASSERT_EQ(copy->SetCurrentPosition(0), DS_OK);
    heard_.listen(20);
    EXPECT_NEAR(level_of(heard_.listen(100)).both() / one, 2.0, 0.01);

    // Locked bytes are the samples; what is written reaches both.
    copy->Stop();
    original->Stop();
    void* p1 = nullptr;
    DWORD n1 = 0;
    void* p2 = nullptr;
    DWORD n2 = 0;
    ASSERT_EQ(copy->Lock(8000, 2000, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 820u); // 8820 bytes in all: the lock wraps to the start
    EXPECT_EQ(n2, 1180u);
    // The second part is the start of the buffer, so it has to match the first samples.
    EXPECT_EQ(std::memcmp(p2, samples.data(), n2), 0);
    EXPECT_EQ(copy->Unlock(p1, n1, p2, n2), DS_OK);
    // With this flag the size of 0 is ignored and the whole buffer is locked. Nothing can wrap, so
    // the second pair of pointers may be null.
    ASSERT_EQ(original->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    // Cleared through the original only; the copy falls silent as well because both play the same
    // bytes.
    std::memset(p1, 0, n1);
    ASSERT_EQ(original->Unlock(p1, n1, nullptr, 0), DS_OK);
    original->SetCurrentPosition(0);
    copy->SetCurrentPosition(0);
    original->Play(0, 0, 0);
    copy->Play(0, 0, 0);
    heard_.listen(5);
    EXPECT_TRUE(silent(heard_.listen(50)));

    // Makes the next duplication fail with the given code, which must reach the caller with the
    // out pointer still null.
    platform::audio::testing::fail_next(platform::audio::testing::Failure::duplicate_sound_buffer, DSERR_OUTOFMEMORY);
    IDirectSoundBuffer* failed = nullptr;
    EXPECT_EQ(sound_->DuplicateSoundBuffer(original, &failed), DSERR_OUTOFMEMORY);
    EXPECT_EQ(failed, nullptr);
    copy->Release();
    original->Release();
}

} // namespace
