// Loading by path: the file, its textures, its sound list in every version and the sound files of its cues.
#include "animation/file/animation_loading.h"
#include "tests/animation/file/file_fixtures.h"

namespace file_test {
namespace {

// Only the name and start time are set here; loop, fade_in and stop_time keep the defaults of
// SoundInfo, so a test that needs them sets them on the returned pointer.
boost::shared_ptr<a3d::Animation::SoundInfo> cue(const std::string& name, float start = 0)
{
    auto info = boost::make_shared<a3d::Animation::SoundInfo>();
    info->name = name;
    info->start_time = start;
    return info;
}

// gtest builds a new fixture for each test, so the paths recorded in images and sounds belong to
// that test alone. Each test starts with a scene of one quad at data/fx/boom.a3d and adds the
// sound list and sound files it needs.
class AnimationLoading : public InFolder {
protected:
    AnimationLoading()
    {
        a3d::Animation scene;
        scene.objects.push_back(quad("boom"));
        write_animation("data/fx/boom.a3d", scene);
    }
    // The cues of the sound list "data/fx/boom.snd" of the given cues and versions, after loading.
    std::vector<boost::shared_ptr<a3d::Animation::SoundInfo>> load_cues(const a3d::Animation& cues, int version,
                                                                        int cue_version = 3)
    {
        // Every call writes the list again, so one test can load the same cues in several versions
        // one after another.
        write_sound_list("data/fx/boom.snd", cues, version, cue_version);
        a3d::Animation animation;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(a3d::load_animation(animation, "data/fx/boom.a3d", 2, images));
        // The animation dies at the end of this call. Its looping flag is copied into the fixture
        // for the test to check, while the returned shared pointers keep the cues alive.
        looping = animation.looping;
        return animation.sounds;
    }
    Images images;
    // Not passed to the loader by the tests here, yet they read from it which sounds were asked
    // for and set in ids what each path gives.
    RecordingSounds sounds;
    bool looping = false;
};

TEST_F(AnimationLoading, TheCueVariantsLieBesideTheAnimation)
{
    a3d::Animation cues;
    cues.sounds = {cue("wind"), cue("rain")};
    // The files differ in extension on purpose: a variant is found as .ogg or as .wav, while the
    // path asked for carries no extension.
    write("data/fx/wind_0.ogg", "x");
    write("data/fx/wind_1.wav", "x");
    write("data/fx/rain_1.wav", "x");
    sounds.ids = {{"data/fx/wind_0", 1}, {"data/fx/wind_1", 2}, {"data/fx/rain", 3}};
    const auto loaded = load_cues(cues, 3);
    ASSERT_EQ(loaded.size(), 2u);
    ASSERT_EQ(loaded[0]->variants.size(), 2u);
    EXPECT_EQ(*loaded[0]->variants[0], 1);
    EXPECT_EQ(*loaded[0]->variants[1], 2);
    // Without a variant 0, variant 1 is hidden and the cue's own name is the fallback.
    ASSERT_EQ(loaded[1]->variants.size(), 1u);
    EXPECT_EQ(*loaded[1]->variants[0], 3);
    // The order is by cue, then by variant number. The file rain_1.wav exists but is never asked
    // for, since the search for rain stops at the missing rain_0.
    EXPECT_EQ(sounds.loaded, (std::vector<std::string>{"data/fx/wind_0", "data/fx/wind_1", "data/fx/rain"}));
    EXPECT_EQ(sounds.placeholders, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(images.paths, (std::vector<std::string>{"data/fx/boom"}));
}

TEST_F(AnimationLoading, ASoundThatCannotLoadIsNotAVariant)
{
    a3d::Animation cues;
    cues.sounds = {cue("gone")};
    // There is no file for the name and no id for its path, so the fallback to the cue's own name
    // is tried once and gives nothing. The cue itself stays in the list with no variants.
    const auto loaded = load_cues(cues, 3);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_TRUE(loaded[0]->variants.empty());
    EXPECT_EQ(sounds.loaded, (std::vector<std::string>{"data/fx/gone"}));
}

TEST_F(AnimationLoading, ANameWithLoopLoopsAndFadesIn)
{
    a3d::Animation cues;
    // The match ignores case and needs the four letters together. Neither cue sets its flags, so
    // the true values expected for the first one come from its name.
    cues.sounds = {cue("Ambient_LOOP"), cue("lo op")};
    const auto loaded = load_cues(cues, 3);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(loaded[0]->loop);
    EXPECT_TRUE(loaded[0]->fade_in);
    EXPECT_FALSE(loaded[1]->loop);
    EXPECT_FALSE(loaded[1]->fade_in);
}

TEST_F(AnimationLoading, ACueNameOutsideTheFolderStaysSilent)
{
    a3d::Animation cues;
    // A NUL inside the name would cut every path at the animation's folder, which exists.
    cues.sounds = {cue("../escape"), cue("/abs"), cue("a/../b"), cue(std::string("\0x", 2))};
    const auto loaded = load_cues(cues, 3);
    // The cues are kept, and only their sounds are left out: no path is handed on for loading.
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_TRUE(sounds.loaded.empty());
}

TEST_F(AnimationLoading, SoundListVersions)
{
    a3d::Animation cues;
    auto b = cue("b", 2.0f);
    b->loop = true;
    b->fade_in = true;
    b->stop_time = 4;
    // b comes first here but has the latest start time, so sorting by time and keeping file order
    // give different results: a, c, b against b, a, c.
    cues.sounds = {b, cue("a", 1.0f), cue("c", 1.0f)};
    cues.looping = true;

    // Version 0: by time, equal times in file order.
    auto v0 = load_cues(cues, 0);
    ASSERT_EQ(v0.size(), 3u);
    EXPECT_EQ(v0[0]->name, "a");
    EXPECT_EQ(v0[1]->name, "c");
    EXPECT_EQ(v0[2]->name, "b");
    EXPECT_EQ(v0[2]->start_time, 2.0f);
    EXPECT_FALSE(v0[2]->loop);
    EXPECT_TRUE(looping);

    // Version 1: only the names of the records count.
    auto v1 = load_cues(cues, 1);
    // b comes out last here as well, although it is the first of the cues given.
    ASSERT_EQ(v1.size(), 3u);
    EXPECT_EQ(v1[2]->name, "b");
    EXPECT_FALSE(v1[2]->loop);
    EXPECT_EQ(v1[2]->stop_time, 0.0f);

    // Versions 2 and 3: the records in file order with all their fields.
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        auto v = load_cues(cues, version);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0]->name, "b");
        EXPECT_TRUE(v[0]->loop);
        EXPECT_TRUE(v[0]->fade_in);
        EXPECT_EQ(v[0]->start_time, 2.0f);
        EXPECT_EQ(v[0]->stop_time, 4.0f);
    }

    // The fixture's flag is still true from the loads above, so the false expected below must come
    // from this list.
    cues.looping = false;
    EXPECT_EQ(load_cues(cues, 3).size(), 3u);
    EXPECT_FALSE(looping);
}

TEST_F(AnimationLoading, CueRecordVersions)
{
    a3d::Animation cues;
    auto b = cue("b", 2.0f);
    b->loop = true;
    b->stop_time = 4;
    cues.sounds = {b};
    // The list version stays 3 while the record version changes. Record version 1 gives neither
    // start time nor loop flag, version 2 brings both, and version 3 adds the stop time.
    auto v1 = load_cues(cues, 3, 1);
    ASSERT_EQ(v1.size(), 1u);
    EXPECT_EQ(v1[0]->start_time, 0.0f);
    EXPECT_FALSE(v1[0]->loop);
    auto v2 = load_cues(cues, 3, 2);
    EXPECT_EQ(v2[0]->start_time, 2.0f);
    EXPECT_TRUE(v2[0]->loop);
    EXPECT_EQ(v2[0]->stop_time, 0.0f);
    auto v3 = load_cues(cues, 3, 3);
    EXPECT_EQ(v3[0]->stop_time, 4.0f);
}

TEST_F(AnimationLoading, TheMarkerCountOfVersionTwoAndNoCuesForACountBelowOne)
{
    // Version 2 with the count given after the marker 0xFFFFFFFE.
    std::string list = std::string("oxlin::io::Stream") + std::string("\x02\0\0\0", 4);
    // Appends the four bytes of a number as they lie in memory.
    auto raw = [&list](std::uint32_t v) { list.append(reinterpret_cast<const char*>(&v), 4); };
    raw(2);
    raw(0xFFFFFFFEu);
    raw(1);
    raw(1); // cue record version 1
    // Length of the name that follows. After the name "m" comes one byte for the looping flag,
    // checked below.
    raw(1);
    list += "m";
    list += '\1';
    write("data/fx/boom.snd", list);
    a3d::Animation animation;
    ASSERT_TRUE(a3d::load_animation(animation, "data/fx/boom.a3d", 2, images));
    ASSERT_EQ(animation.sounds.size(), 1u);
    EXPECT_EQ(animation.sounds[0]->name, "m");
    EXPECT_TRUE(animation.looping);

    // Version 3 with a negative count.
    std::string negative = std::string("oxlin::io::Stream") + std::string("\x02\0\0\0", 4);
    // The list version 3 and then the count, whose bits are -1 when read as a signed 32-bit
    // number.
    for (std::uint32_t v : {3u, 0xFFFFFFFFu})
        negative.append(reinterpret_cast<const char*>(&v), 4);
    negative += '\0';
    write("data/fx/boom.snd", negative);
    // This loads into the animation that still holds the cue "m", so the empty list also shows
    // that old cues are dropped. No error is reported: a count below one is a valid empty list.
    ASSERT_TRUE(a3d::load_animation(animation, "data/fx/boom.a3d", 2, images));
    EXPECT_TRUE(animation.sounds.empty());
    EXPECT_EQ(error_text(), "");
}

TEST_F(AnimationLoading, ADamagedSoundListGivesNoCuesAndTheLoadGoesOn)
{
    // The list gives version 3 and a count of 5, then ends before the first record.
    write("data/fx/boom.snd", std::string("oxlin::io::Stream") + std::string("\x02\0\0\0\x03\0\0\0\x05\0\0\0", 12));
    a3d::Animation animation;
    ASSERT_TRUE(a3d::load_animation(animation, "data/fx/boom.a3d", 2, images));
    EXPECT_EQ(animation.objects.size(), 1u);
    EXPECT_TRUE(animation.sounds.empty());
    EXPECT_NE(error_text().find("Cannot read sound list data/fx/boom.snd"), std::string::npos) << error_text();
}

TEST_F(AnimationLoading, APathWithoutFolderLooksBesideItNotAtTheRoot)
{
    a3d::Animation scene;
    scene.objects.push_back(quad("top"));
    write_animation("top.a3d", scene);
    a3d::Animation cues;
    cues.sounds = {cue("hum")};
    write_sound_list("top.snd", cues, 3);
    write("hum_0.wav", "x");
    // The key has no leading slash. A path built as folder, slash and name from an empty folder
    // would be "/hum_0" and would not match.
    sounds.ids = {{"hum_0", 5}};
    const auto loaded = a3d::create_animation("top.a3d", 2, images);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->sounds.size(), 1u);
    EXPECT_EQ(sounds.loaded, (std::vector<std::string>{"hum_0"}));
    EXPECT_EQ(images.paths, (std::vector<std::string>{"top"}));
}

TEST_F(AnimationLoading, AMissingFileTouchesNothing)
{
    a3d::Animation animation;
    // An object placed beforehand shows that a failed load leaves the caller's scene as it was,
    // rather than clearing it first.
    animation.objects.push_back(quad("kept"));
    EXPECT_FALSE(a3d::load_animation(animation, "data/fx/missing.a3d", 2, images));
    EXPECT_EQ(animation.objects.size(), 1u);
    EXPECT_FALSE(a3d::create_animation("data/fx/missing.a3d", 2, images));
    EXPECT_FALSE(a3d::create_animation_default("data/fx/missing.a3d", 2));
    EXPECT_TRUE(images.paths.empty());
    EXPECT_TRUE(sounds.loaded.empty());
}

TEST_F(AnimationLoading, LoadingAgainReplacesTheScene)
{
    a3d::Animation cues;
    cues.sounds = {cue("x")};
    write_sound_list("data/fx/boom.snd", cues, 3);
    a3d::Animation animation;
    ASSERT_TRUE(a3d::load_animation(animation, "data/fx/boom.a3d", 2, images));
    // The second load goes into the same animation. If it appended instead of replacing, both
    // counts below would be 2.
    ASSERT_TRUE(a3d::load_animation(animation, "data/fx/boom.a3d", 2, images));
    EXPECT_EQ(animation.objects.size(), 1u);
    EXPECT_EQ(animation.sounds.size(), 1u);
}

} // namespace
} // namespace file_test
