// Texture maps: how a texture name becomes a video, frame images or one image; offered images; frames; the map
// record.
#include <gtest/gtest.h>

#include "animation/scene/map.h"
#include "animation/scene/material.h"
#include "animation/scene/texture_cache.h"
#include "tests/animation/scene/scene_fixtures.h"
#include "tests/support/temp_dir.h"

namespace scene_test {
namespace {

namespace a3d = oxlin::kite::a3d;

// Fixture for the loading tests. The texture cache is one shared instance, so it is emptied before
// and after each test; an image left from an earlier test could otherwise keep the loader from
// being asked for a path. Constructing videos_ installs the fake video maker, and its destructor
// puts the previous one back.
class MapTextures : public ::testing::Test {
protected:
    void SetUp() override { a3d::TextureCache::instance().clear(); }
    void TearDown() override { a3d::TextureCache::instance().clear(); }

    std::string folder() const { return dir_.str() + "/"; }
    // The content does not matter, since FakeVideo just notes the path it is given; the tests need
    // the file to exist under that name.
    void file(const std::string& name) const { dir_.write(name, "x"); }
    // A map of that texture name, its texture loaded with the recording loader.
    a3d::Map loaded(const std::string& name)
    {
        a3d::Map map;
        map.set_texture_name(name);
        map.load_texture(&loader_, folder(), 2);
        return map;
    }
    // Null when the map has no image or its image is an ordinary one, so it also tells a video
    // from a still image.
    static FakeVideo* video_of(const a3d::Map& map) { return dynamic_cast<FakeVideo*>(map.image().get()); }
    // Gives null unless the map has exactly one controller and that one is a video controller, so
    // a non-null result also proves that no second controller was added.
    static const a3d::MapVideoTextureController* video_controller(const a3d::Map& map)
    {
        if (map.controllers().size() != 1)
            return nullptr;
        return dynamic_cast<const a3d::MapVideoTextureController*>(map.controllers().front().get());
    }

    ox_test::TempDir dir_;
    RecordingLoader loader_;
    FakeVideos videos_;
};

// The .png itself does not exist in the folder: its extension is dropped, water.ogv is found
// beside it, and a video takes the image's place. The loader is then not asked for anything.
TEST_F(MapTextures, TheoraVideoPlaysOnce)
{
    file("water.ogv");
    const a3d::Map map = loaded("water.png");
    EXPECT_EQ(map.texture_name(), "water");
    EXPECT_EQ(map.video_file(), "water.ogv");
    EXPECT_EQ(map.folder(), folder());
    FakeVideo* video = video_of(map);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->kind, a3d::VideoKind::theora);
    EXPECT_EQ(video->play_mode, 1);
    EXPECT_FALSE(video->alpha_only);
    EXPECT_EQ(video->opened, folder() + "water.ogv");
    const auto* controller = video_controller(map);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->start_time(), 0.0f);
    // The end time is the length GetDuration reports, here the 2.5 that FakeVideo starts with.
    EXPECT_EQ(controller->end_time(), 2.5f);
    EXPECT_EQ(controller->loop_mode(), 0);
    EXPECT_TRUE(loader_.paths.empty());
}

// Here the name fire_loop gives play mode 3 and controller loop mode 1, where water gave 1 and 0.
// The upper-case name must find the lower-case file too, even where the file system tells case
// apart.
TEST_F(MapTextures, LoopingVp8VideoInAnyCase)
{
    file("fire_loop.ivf");
    for (const char* name : {"fire_loop.jpg", "FIRE_LOOP.jpg"}) {
        SCOPED_TRACE(name);
        const a3d::Map map = loaded(name);
        FakeVideo* video = video_of(map);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->kind, a3d::VideoKind::vp8);
        EXPECT_EQ(video->play_mode, 3);
        ASSERT_NE(video_controller(map), nullptr);
        EXPECT_EQ(video_controller(map)->loop_mode(), 1);
    }
}

// "a.b.png" loses just ".png", so the search is for "a.b.ogv" and not "a.ogv". With both kinds of
// file present, the .ogv is chosen over the .ivf.
TEST_F(MapTextures, LastExtensionOnlyAndTheoraFirst)
{
    file("a.b.ogv");
    EXPECT_EQ(loaded("a.b.png").video_file(), "a.b.ogv");
    file("both.ogv");
    file("both.ivf");
    const a3d::Map both = loaded("both.jpg");
    EXPECT_EQ(both.video_file(), "both.ogv");
    ASSERT_NE(video_of(both), nullptr);
    EXPECT_EQ(video_of(both)->kind, a3d::VideoKind::theora);
    // Without a dot nothing is dropped.
    file("plain.ivf");
    EXPECT_EQ(loaded("plain").video_file(), "plain.ivf");
}

TEST_F(MapTextures, LoadingTwiceKeepsOneVideoController)
{
    file("water.ogv");
    a3d::Map map = loaded("water.png");
    // A second load must not add another controller; with two in the list video_controller would
    // return null.
    map.load_texture(&loader_, folder(), 2);
    EXPECT_NE(video_controller(map), nullptr);
}

// Frame records win over a video of the same name: the video file is still looked up and
// remembered, but no video image or controller is made and the map shows its frames.
TEST_F(MapTextures, FrameListTakesNoVideo)
{
    file("water.ogv");
    a3d::Map map;
    map.set_texture_name("water.png");
    map.add_frame_record("f0.png");
    map.add_frame_record("f1.png");
    map.load_texture(&loader_, folder(), 2);
    EXPECT_EQ(map.video_file(), "water.ogv");
    EXPECT_EQ(video_of(map), nullptr);
    EXPECT_TRUE(map.controllers().empty());
    ASSERT_EQ(map.frames().size(), 2u);
    EXPECT_EQ(map.image(), map.frames()[0]);
    // The frames are asked for in record order, under their cache keys, and water.png is not asked
    // for at all.
    EXPECT_EQ(loader_.paths, (std::vector<std::string>{a3d::TextureCache::key_of("f0.png", folder()),
                                                       a3d::TextureCache::key_of("f1.png", folder())}));

    // The frame index stays; the image is frame 0 again after loading.
    map.set_frame(1);
    EXPECT_EQ(map.image(), map.frames()[1]);
    map.load_texture(&loader_, folder(), 2);
    EXPECT_EQ(map.frame_index(), 1);
    EXPECT_EQ(map.image(), map.frames()[0]);

    // Indices outside the frames are ignored.
    for (int index : {-1, 2, 1000}) {
        // With two frames the valid indices are 0 and 1, so -1 and 2 are the nearest values
        // outside; the index of 1 set earlier must survive each call.
        map.set_frame(index);
        EXPECT_EQ(map.frame_index(), 1);
    }
}

TEST_F(MapTextures, StillImageWithoutVideoImages)
{
    file("water.ogv");
    a3d::Map map;
    map.set_texture_name("water.png");
    {
        // Uninstalled: nothing is a video.
        a3d::VideoTextures* installed = a3d::set_video_textures(nullptr);
        map.load_texture(&loader_, folder(), 2);
        // set_video_textures returned the fixture's own maker when it was replaced by null, and
        // that one is put back here so the rest of the test runs with the fixture's usual state.
        a3d::set_video_textures(installed);
    }
    EXPECT_EQ(map.video_file(), "water.ogv");
    EXPECT_EQ(video_of(map), nullptr);
    // The image comes from the loader instead, which is why exactly one path was recorded although
    // the video file was found.
    ASSERT_NE(map.image(), nullptr);
    EXPECT_TRUE(map.controllers().empty());
    EXPECT_EQ(loader_.paths.size(), 1u);
}

// Both maps name the same file, yet each needs a video image of its own: alpha_only is set on the
// second map's video and must not show on the first's.
TEST_F(MapTextures, SecondMapVideoCarriesAlpha)
{
    file("mask.ogv");
    a3d::Material material;
    material.map().set_texture_name("mask.png");
    material.second_map().set_texture_name("mask.png");
    material.load_textures(&loader_, folder(), 2);
    ASSERT_NE(video_of(material.map()), nullptr);
    ASSERT_NE(video_of(material.second_map()), nullptr);
    EXPECT_FALSE(video_of(material.map())->alpha_only);
    EXPECT_TRUE(video_of(material.second_map())->alpha_only);

    // The video follows the animation's own time through the map's update, whatever the controller's state.
    material.map().controllers().front()->set_enabled(false);
    material.update(7.5f);
    // One material update reaches both maps once. The time arrives as 7.5 although the video lasts
    // 2.5, so it is neither wrapped nor cut to the length.
    EXPECT_EQ(video_of(material.map())->times, std::vector<float>{7.5f});
    EXPECT_EQ(video_of(material.second_map())->times, std::vector<float>{7.5f});

    // Turning alpha on later reaches a video already made.
    material.map().enable_video_alpha();
    EXPECT_TRUE(video_of(material.map())->alpha_only);
}

// Copying a map shares the image pointer but clones the controllers, and each clone must be aimed
// at the copy instead of the source.
TEST_F(MapTextures, CopiedVideoMapSharesItsImage)
{
    file("water.ogv");
    const a3d::Map source = loaded("water.png");
    a3d::Map copy(source);
    EXPECT_EQ(copy.image(), source.image());
    ASSERT_NE(video_controller(copy), nullptr);
    EXPECT_NE(copy.controllers().front(), source.controllers().front());
    EXPECT_EQ(copy.controllers().front()->target(), &copy);
    copy.update(1.25f);
    // The time set through the copy shows up in the source's video, because both maps hold the
    // same image.
    EXPECT_EQ(video_of(source)->times, std::vector<float>{1.25f});
}

TEST(MapTexture, SetTexture)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    struct Case {
        const char* texture;
        const char* offered;
        bool taken;
    };
    // The offered name must equal the whole texture name, or the texture name without its last
    // extension, ignoring case. "A.B" fits "a.b.png", while "wat" and "water.p" are mere prefixes
    // and are refused. An empty name fits an empty one.
    const Case cases[] = {{"water", "Water", true},
                          {"WATER.png", "Water", true},
                          {"water.png", "water.png", true},
                          {"a.b.png", "A.B", true},
                          {"water", "wat", false},
                          {"water.png", "water.p", false},
                          {"", "", true},
                          {"", "x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.texture) + " / " + c.offered);
        a3d::Map map;
        map.set_texture_name(c.texture);
        EXPECT_EQ(map.set_texture(c.offered, image), c.taken);
        EXPECT_EQ(map.image() == image, c.taken);
    }
    // A map with frame records refuses an offered image even when the name fits, and its image
    // stays null.
    a3d::Map framed;
    framed.set_texture_name("water");
    framed.add_frame_record("f");
    EXPECT_FALSE(framed.set_texture("water", image));
    EXPECT_EQ(framed.image(), nullptr);
}

TEST(MapRecord, OlderVersions)
{
    // Version 0: a name list, both wrap flags on.
    a3d::Map v0;
    // Cleared first, so that the true flags below must come from reading the record and not from
    // the map's defaults.
    v0.set_wrap(false, false);
    Input in0(Bytes().i32(0).str("t.png").u32(2).str("a").str("b").no_controllers());
    a3d::read_map(in0.stream, v0);
    EXPECT_EQ(in0.left(), 0);
    EXPECT_EQ(v0.texture_name(), "t.png");
    EXPECT_TRUE(v0.wrap_u());
    EXPECT_TRUE(v0.wrap_v());
    ASSERT_EQ(v0.frame_records().size(), 2u);
    EXPECT_EQ(v0.frame_records()[1].name, "b");
    // This version stores frame names alone, so the other fields of a frame keep zero.
    EXPECT_EQ(v0.frame_records()[1].size[0], 0);

    // Version 1: wrap_u comes first.
    a3d::Map v1;
    // A length of 0xFFFFFFFF has no text after it and reads as an empty name; the next word is the
    // frame count of 0, followed by the two wrap bytes.
    Input in1(Bytes().i32(1).u32(0xFFFFFFFFu).u32(0).u8(0).u8(1).no_controllers());
    a3d::read_map(in1.stream, v1);
    EXPECT_EQ(in1.left(), 0);
    EXPECT_EQ(v1.texture_name(), "");
    EXPECT_FALSE(v1.wrap_u());
    EXPECT_TRUE(v1.wrap_v());
}

TEST(MapRecord, FrameList)
{
    Bytes b;
    b.i32(2).str("sheet.png").i32(-2).i32(3);
    // The frame led by 1 has 16 more bytes after its offsets, while those led by 0 and 7 have
    // none. If these bytes were not consumed with their frame, the next name would be read from
    // the wrong place.
    b.i32(1).str("a").f32(0).f32(0.25f).f32(0.5f).f32(1).i32(16).i32(32).i32(3).i32(4).bytes(std::string(16, '\x7f'));
    b.i32(0).str("b").f32(0).f32(0).f32(1).f32(1).i32(0).i32(0).i32(-5).i32(6);
    b.i32(7).str("c").f32(0).f32(0).f32(0).f32(0).i32(1).i32(2).i32(0).i32(0);
    b.u8(1).u8(0).no_controllers();
    a3d::Map map;
    // Reading replaces the frame list: this entry must be gone afterwards, leaving the three from
    // the record.
    map.add_frame_record("dropped");
    Input in(b);
    a3d::read_map(in.stream, map);
    EXPECT_TRUE(in.stream.good());
    EXPECT_EQ(in.left(), 0);
    ASSERT_EQ(map.frame_records().size(), 3u);
    const a3d::MapFrame& a = map.frame_records()[0];
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.uv[1], 0.25f);
    EXPECT_EQ(a.uv[3], 1.0f);
    EXPECT_EQ(a.size[0], 16);
    EXPECT_EQ(a.size[1], 32);
    EXPECT_EQ(a.offset[0], 3);
    EXPECT_EQ(a.offset[1], 4);
    EXPECT_EQ(map.frame_records()[1].offset[0], -5);
    EXPECT_EQ(map.frame_records()[2].size[1], 2);
    EXPECT_TRUE(map.wrap_u());
    EXPECT_FALSE(map.wrap_v());
}

// The count claims 2147483647 frames but the data holds one. Reading has to end with the data, so
// the list cannot be sized from the count beforehand.
TEST(MapRecord, HugeCountStopsAtTheEndOfTheData)
{
    Bytes b;
    b.i32(2).str("").i32(0x7FFFFFFF);
    b.i32(0).str("only").f32(0).f32(0).f32(0).f32(0).i32(0).i32(0).i32(0).i32(0);
    a3d::Map map;
    Input in(b);
    a3d::read_map(in.stream, map);
    EXPECT_FALSE(in.stream.good());
    // The frame at which the data ran out is not added; the complete one before it is kept.
    ASSERT_EQ(map.frame_records().size(), 1u);
    EXPECT_EQ(map.frame_records()[0].name, "only");
}

} // namespace
} // namespace scene_test
