// Texture maps with real video files, made by the test writers: the video layer's images play them.
#include <gtest/gtest.h>

#include "animation/scene/map.h"
#include "animation/scene/texture_cache.h"
#include "tests/animation/scene/scene_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/video_writers.h"
#include "video/image/video_image.h"
#include "video/theora/theora_video_image.h"
#include "video/vp8/vp8_video_image.h"

namespace scene_test {
namespace {

namespace a3d = oxlin::kite::a3d;

// Writes small video files into a temporary folder and loads maps from there. The maps go through
// the shared texture cache, so it is emptied before and after each test to keep images from
// passing between tests.
class VideoMaps : public ::testing::Test {
protected:
    void SetUp() override { a3d::TextureCache::instance().clear(); }
    void TearDown() override { a3d::TextureCache::instance().clear(); }

    void theora(const std::string& name) const
    {
        dir_.write(name, ox_test::encode_ogg_theora(ox_test::TheoraOptions{}, ox_test::flat_frames(5)));
    }
    void vp8(const std::string& name) const
    {
        dir_.write(name, ox_test::encode_ivf(ox_test::IvfOptions{}, ox_test::flat_frames(5)));
    }
    // The name and the alpha setting have to be in place before load_texture, which picks and
    // opens the file.
    a3d::Map loaded(const std::string& name, bool alpha = false)
    {
        a3d::Map map;
        map.set_texture_name(name);
        if (alpha)
            map.enable_video_alpha();
        map.load_texture(&loader_, dir_.str() + "/", 2);
        return map;
    }
    // Gives null when the map's image is not a video, so the tests can use it as the check itself.
    // The map keeps ownership of the image.
    static Kite::VideoImage* video(const a3d::Map& map) { return dynamic_cast<Kite::VideoImage*>(map.image().get()); }

    ox_test::TempDir dir_;
    RecordingLoader loader_;
};

TEST_F(VideoMaps, TheCasesOfTheVideoChoice)
{
    // Both formats exist under one base name, and the map asks for a .png that was not written:
    // the extension is replaced when looking for a video.
    theora("intro.ogv");
    vp8("intro.ivf");
    const a3d::Map intro = loaded("intro.png"); // Theora wins over VP8
    ASSERT_NE(video(intro), nullptr);
    EXPECT_NE(dynamic_cast<Kite::TheoraVideoImage*>(intro.image().get()), nullptr);
    EXPECT_EQ(video(intro)->get_play_mode(), Kite::VideoImage::PlayOnce);

    vp8("Sea_LOOP.ivf");
    const a3d::Map sea = loaded("Sea_LOOP.png"); // a name ending in _LOOP loops
    ASSERT_NE(dynamic_cast<Kite::VP8VideoImage*>(sea.image().get()), nullptr);
    EXPECT_EQ(video(sea)->get_play_mode(), Kite::VideoImage::Loop);
    EXPECT_GT(video(sea)->GetDuration(), 0.0f);

    vp8("plain.ivf");
    EXPECT_NE(video(loaded("plain")), nullptr); // a name without "." keeps its whole name

    // Uses the name for which videos do exist, so the missing video can only be due to the frame
    // record.
    a3d::Map frames;
    frames.set_texture_name("intro.png");
    frames.add_frame_record("f0.png");
    frames.load_texture(&loader_, dir_.str() + "/", 2);
    EXPECT_EQ(video(frames), nullptr); // a frame list means no video

    theora("mask.ogv");
    const a3d::Map mask = loaded("mask.png", true);
    ASSERT_NE(video(mask), nullptr);
    // Asking for alpha on the map must reach the video image that was opened for it.
    EXPECT_TRUE(video(mask)->is_alpha_only());
}

} // namespace
} // namespace scene_test
