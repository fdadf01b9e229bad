// mksound: its WAV loads through the sound manager's reader, its Ogg decodes through vorbisfile to the length and
// pitch asked, its MOD plays through libopenmpt, the same description gives the same bytes, and a bad description
// names its line.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>
#include <vorbis/vorbisfile.h>

#include "tests/appframework/sound/sound_test_support.h"
#include "tests/tools/support/run_tool.h"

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
  <module name="music/song" title="test song" notes="C-2 E-2 G-2 C-3 G-2 E-2"/>
</sounds>
)";

class Mksound : public ox_test::SoundFixture {
protected:
    tools_test::ToolRun make(const std::string& text, const std::string& out)
    {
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
    OggVorbis_File file;
    ASSERT_EQ(ov_fopen((dir_.path() / "out/music/tune.ogg").c_str(), &file), 0);
    vorbis_info* info = ov_info(&file, -1);
    EXPECT_EQ(info->rate, 22050);
    EXPECT_EQ(info->channels, 1);
    std::vector<std::int16_t> pcm;
    char buffer[4096];
    int section = 0;
    for (long n; (n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;)
        pcm.insert(pcm.end(), reinterpret_cast<std::int16_t*>(buffer), reinterpret_cast<std::int16_t*>(buffer + n));
    ov_clear(&file);
    EXPECT_EQ(pcm.size(), 44100u);
    // Two sign changes a period, 330 periods a second, for two seconds.
    EXPECT_NEAR(ox_test::zero_crossings(pcm, 1), 2 * 330 * 2, 6);
}

TEST_F(Mksound, AModPlaysThroughLibopenmpt)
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
    EXPECT_GT(openmpt_module_get_duration_seconds(module), 1.0);
    std::vector<std::int16_t> frames(22050);
    const std::size_t rendered = openmpt_module_read_mono(module, 22050, frames.size(), frames.data());
    openmpt_module_destroy(module);
    EXPECT_EQ(rendered, frames.size());
    EXPECT_GT(*std::max_element(frames.begin(), frames.end()), 1000) << "the module is silent";
}

TEST_F(Mksound, TheSameDescriptionGivesTheSameBytes)
{
    ASSERT_EQ(make(sounds, "a").status, 0);
    ASSERT_EQ(make(sounds, "b").status, 0);
    for (const char* name : {"sounds/beep.wav", "sounds/chirp.wav", "music/tune.ogg", "music/song.mod"}) {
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
        {"<sounds>\n <module name=\"a\" notes=\"C-2 H-9\"/></sounds>", ":2: \"H-9\" is not a note"},
        {"<sounds>\n <tone name=\"a\"/></sounds>", ":2: unknown sound <tone>"},
        {"<sounds>\n <effect name=\"A\" length=\"1\"/></sounds>", ":2: name \"A\""},
    };
    for (const auto& [body, message] : cases) {
        const tools_test::ToolRun run = make(body, "bad");
        EXPECT_EQ(run.status, 1) << body;
        EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
    }
}

} // namespace
