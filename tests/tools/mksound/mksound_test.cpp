// mksound: its WAV loads through the sound manager's reader, its Ogg decodes through vorbisfile to the length and
// pitch asked, a score is played by the sound font to its loop's length and the loudness asked, or by the tracker
// as a MOD through libopenmpt at its pitch and loudness, the same description gives the same bytes, and a bad
// description or score names its line.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>
#include <vorbis/vorbisfile.h>

#include "tests/appframework/sound/sound_test_support.h"
#include "tests/tools/support/run_tool.h"
#include "tools/mksound/loudness.h"

namespace {

using tools_test::file_bytes;
using tools_test::run_tool;

const char* sounds = R"(<?xml version="1.0" encoding="utf-8"?>
<sounds>
  <effect name="sounds/beep" length="0.5"><voice wave="sine" freq="441" level="0.8" attack="0" release="0"/></effect>
  <effect name="sounds/chirp" length="0.3">
    <voice wave="square" freq="300" to="900" level="0.3"/><voice wave="noise" start="0.1" length="0.1" level="0.2"/>
  </effect>
  <music name="music/tune" length="2"><voice wave="sine" freq="330" level="0.6" attack="0" release="0"/></music>
  <module name="music/song" title="test song" score="pluck.score" loudness="-26"/>
  <music name="music/waltz" score="waltz.score" loudness="-20"/>
  <effect name="sounds/pluck" length="0.4" loudness="-18"><notes program="45">v100 A4:0.5</notes></effect>
</sounds>
)";

// Two bars of three beats at 90 a minute, looped: 4 s, the last chord ringing on into the first bar.
const char* waltz = R"(# a test
tempo 90
bar 3
loop 2
track harp program 46 reverb 40
| F4+A4+C5:3 | C4+E4+G4:2 r:1 |
track bass program 32
| F2:3 | C2:3 |
)";

// The decoded samples of an Ogg file, interleaved, with its rate and channels.
struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<std::int16_t> pcm;
};

Decoded decode(const std::filesystem::path& path)
{
    Decoded d;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return d;
    vorbis_info* info = ov_info(&file, -1);
    d.rate = info->rate;
    d.channels = info->channels;
    char buffer[4096];
    int section = 0;
    for (long n; (n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;)
        d.pcm.insert(d.pcm.end(), reinterpret_cast<std::int16_t*>(buffer), reinterpret_cast<std::int16_t*>(buffer + n));
    ov_clear(&file);
    return d;
}

std::vector<std::vector<double>> channels_of(const std::vector<std::int16_t>& pcm, int channels)
{
    std::vector<std::vector<double>> out(static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < pcm.size(); ++i)
        out[i % out.size()].push_back(pcm[i] / 32768.0);
    return out;
}

// For the tracker: a pizzicato A4 and, after a rest, the A an octave below, one beat each at 120 a minute.
const char* pluck = R"(tempo 120
bar 4
track pluck program 45
~0.5 | A4:1 r:1 A3:1 r:1 |
)";

// The period (between `low` and `high` samples) that `from`..`to` of a channel best repeats at.
int best_lag(const std::vector<double>& ch, std::size_t from, std::size_t to, int low, int high)
{
    int lag_found = 0;
    double best = -1;
    for (int lag = low; lag <= high; ++lag) {
        double sum = 0;
        for (std::size_t i = from; i + static_cast<std::size_t>(lag) < to; ++i)
            sum += ch[i] * ch[i + static_cast<std::size_t>(lag)];
        if (sum > best)
            best = sum, lag_found = lag;
    }
    return lag_found;
}

double peak_of(const std::vector<double>& ch, std::size_t from, std::size_t to)
{
    double peak = 0;
    for (std::size_t i = from; i < to && i < ch.size(); ++i)
        peak = std::max(peak, std::fabs(ch[i]));
    return peak;
}

class Mksound : public ox_test::SoundFixture {
protected:
    tools_test::ToolRun make(const std::string& text, const std::string& out)
    {
        dir_.write("waltz.score", waltz);
        dir_.write("pluck.score", pluck);
        const std::string description = dir_.write("sounds.xml", text);
        return run_tool(OX_MKSOUND_PATH, {description, (dir_.path() / out).string()}, dir_.path());
    }
};

TEST_F(Mksound, AWavLoadsThroughTheSoundManager)
{
    ASSERT_EQ(make(sounds, "out").status, 0);
    ASSERT_TRUE(manager_->LoadSound(3, "out\\sounds\\beep"));
    const std::vector<std::uint8_t> bytes = samples_of(3);
    ASSERT_EQ(bytes.size(), 2u * 11025u);
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), bytes.size());
    EXPECT_NEAR(ox_test::zero_crossings(pcm, 1), 441, 2);
    EXPECT_GT(*std::max_element(pcm.begin(), pcm.end()), 25000);
    ASSERT_TRUE(manager_->LoadSound(4, "out\\sounds\\chirp"));
    EXPECT_EQ(samples_of(4).size(), 2u * 6615u);
}

TEST_F(Mksound, AnOggDecodesToTheLengthAndPitchAsked)
{
    ASSERT_EQ(make(sounds, "out").status, 0);
    const Decoded tune = decode(dir_.path() / "out/music/tune.ogg");
    EXPECT_EQ(tune.rate, 44100);
    ASSERT_EQ(tune.channels, 2);
    EXPECT_EQ(tune.pcm.size(), 2u * 88200u);
    // Two sign changes a period, 330 periods a second, for two seconds.
    EXPECT_NEAR(ox_test::zero_crossings(tune.pcm, 2), 2 * 330 * 2, 6);
}

TEST_F(Mksound, AScoreIsPlayedByTheSoundFont)
{
    ASSERT_EQ(make(sounds, "out").status, 0);
    const Decoded waltz_ogg = decode(dir_.path() / "out/music/waltz.ogg");
    ASSERT_EQ(waltz_ogg.channels, 2);
    EXPECT_EQ(waltz_ogg.pcm.size(), 2u * 4u * 44100u) << "a loop is exactly its bars long";
    const auto channels = channels_of(waltz_ogg.pcm, 2);
    EXPECT_NEAR(mksound::integrated_loudness(channels, 44100), -20, 0.5);
    EXPECT_LE(mksound::true_peak_db(channels), -1.0);
    // The loop goes round: the chord that ends it rings on at its start, so the first samples are not silent.
    double start = 0;
    for (std::size_t i = 0; i < 441; ++i)
        start = std::max(start, std::fabs(channels[0][i]));
    EXPECT_GT(start, 0.01);

    // An effect's notes: a pizzicato A4, its pitch heard and its loudness brought to the target.
    ASSERT_TRUE(manager_->LoadSound(5, "out\\sounds\\pluck"));
    const std::vector<std::uint8_t> bytes = samples_of(5);
    ASSERT_EQ(bytes.size(), 2u * 8820u);
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), bytes.size());
    const auto mono = channels_of(pcm, 1);
    EXPECT_NEAR(mksound::max_short_term_loudness({mono[0], mono[0]}, 22050), -18, 0.5);
    // Its pitch: the period (between 245 and 880 Hz) that the first 0.2 s best repeats at.
    int best_lag = 0;
    double best = -1;
    for (int lag = 25; lag <= 90; ++lag) {
        double sum = 0;
        for (std::size_t i = 0; i + static_cast<std::size_t>(lag) < 4410; ++i)
            sum += mono[0][i] * mono[0][i + static_cast<std::size_t>(lag)];
        if (sum > best)
            best = sum, best_lag = lag;
    }
    EXPECT_NEAR(22050.0 / best_lag, 440, 10);
}

TEST_F(Mksound, AModuleIsAScorePlayedByTheTracker)
{
    ASSERT_EQ(make(sounds, "out").status, 0);
    const std::string mod = file_bytes(dir_.path() / "out/music/song.mod");
    ASSERT_EQ(mod.substr(1080, 4), "M.K.");
    openmpt_module* module = openmpt_module_create_from_memory2(mod.data(), mod.size(), nullptr, nullptr, nullptr,
                                                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(openmpt_module_get_num_channels(module), 4);
    const char* type = openmpt_module_get_metadata(module, "type");
    EXPECT_STREQ(type, "mod");
    openmpt_free_string(type);
    EXPECT_NEAR(openmpt_module_get_duration_seconds(module), 2.0, 0.01) << "four beats at 120 a minute";
    openmpt_module_ctl_set_integer(module, "dither", 0);
    std::vector<std::int16_t> frames(2 * 44100 * 2);
    const std::size_t rendered = openmpt_module_read_interleaved_stereo(module, 44100, 88200, frames.data());
    openmpt_module_destroy(module);
    EXPECT_NEAR(static_cast<double>(rendered), 88200, 50);
    frames.resize(2 * rendered);
    const auto channels = channels_of(frames, 2);
    EXPECT_NEAR(mksound::integrated_loudness(channels, 44100), -26, 1.0);
    // The sound font's pizzicato at its pitch, and an octave lower on the third beat.
    EXPECT_NEAR(44100.0 / best_lag(channels[0], 0, 8820, 50, 150), 440, 12);
    EXPECT_NEAR(44100.0 / best_lag(channels[0], 44100, 52920, 100, 300), 220, 6);
    // Each note is damped where it ends (half a beat): the rest after it is all but silent.
    const double note = peak_of(channels[0], 0, 11025);
    EXPECT_GT(note, 0.05) << "the module is silent";
    EXPECT_LT(peak_of(channels[0], 19000, 22050), note / 30);
}

TEST_F(Mksound, TheSameDescriptionGivesTheSameBytes)
{
    ASSERT_EQ(make(sounds, "a").status, 0);
    ASSERT_EQ(make(sounds, "b").status, 0);
    for (const char* name : {"sounds/beep.wav", "sounds/chirp.wav", "music/tune.ogg", "music/song.mod",
                             "music/waltz.ogg", "sounds/pluck.wav"}) {
        const std::string first = file_bytes(dir_.path() / "a" / name);
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, file_bytes(dir_.path() / "b" / name)) << name;
    }
}

TEST_F(Mksound, ABadDescriptionNamesItsLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<sounds>\n <effect name=\"a\" length=\"0.1\">\n  <voice wave=\"hum\" freq=\"1\"/></effect></sounds>",
         ":3: unknown wave \"hum\""},
        {"<sounds>\n\n <effect name=\"a\"/></sounds>", ":3: missing \"length\""},
        {"<sounds>\n <module name=\"a\" score=\"off.score\"/></sounds>", "off.score: track \"t\": a note at beat 0.1"},
        {"<sounds>\n <module name=\"a\" score=\"wide.score\"/></sounds>", "more than the module's 4 channels"},
        {"<sounds>\n <module name=\"a\" score=\"pluck.score\" loudness=\"-8\"/></sounds>", ":2: the module reaches"},
        {"<sounds>\n <tone name=\"a\"/></sounds>", ":2: unknown sound <tone>"},
        {"<sounds>\n <effect name=\"A\" length=\"1\"/></sounds>", ":2: name \"A\""},
        {"<sounds>\n <effect name=\"a\" length=\"1\">\n  <notes>C4:1 H4:1</notes></effect></sounds>",
         ":3: \"H4\" is not a note"},
        {"<sounds>\n <music name=\"a\" score=\"bad.score\"/></sounds>", "bad.score:4: bar line at beat 1"},
        {"<sounds>\n <music name=\"a\" score=\"none.score\"/></sounds>", ":2: the score"},
        {"<sounds>\n <music name=\"a\" score=\"bars.score\"/></sounds>", "bars.score:5: track \"t\" runs past"},
    };
    dir_.write("bad.score", "tempo 100\nbar 3\ntrack t program 0\nC4:1 | D4:1 |\n");
    dir_.write("off.score", "tempo 100\nbar 4\ntrack t program 45\nr:0.1 C4:0.9\n");
    dir_.write("wide.score", "tempo 100\nbar 4\ntrack t program 45\nC4+E4+G4+C5+E5:1\n");
    dir_.write("bars.score", "tempo 100\nbar 3\nloop 1\ntrack t program 0\nC4:3 D4:3\n");
    for (const auto& [body, message] : cases) {
        const tools_test::ToolRun run = make(body, "bad");
        EXPECT_EQ(run.status, 1) << body;
        EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
    }
}

} // namespace
