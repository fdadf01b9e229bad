// The video image base and both kinds made as a texture map makes them: without arguments, then play mode,
// alpha only and the file.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/video_writers.h"
#include "tests/video/video_test_support.h"
#include "video/theora/theora_video_clip.h"
#include "video/theora/theora_video_image.h"
#include "video/vp8/vp8_video_image.h"

namespace {

// Records what set_time hands to UpdateTo.
class RecordingImage : public Kite::VideoImage {
public:
    float GetDuration() override { return 0.0f; }
    void OpenVideo(const std::string&) override {}
    void CloseVideo() override {}
    void UpdateTo(float previous_time) override { calls.push_back({previous_time, get_time()}); }
    void Update() override {}
    void SetPlaybackState(int) override {}

    struct Call {
        float previous;
        float time;
    };
    std::vector<Call> calls;
};

TEST(VideoImage, StartsEmptyPlayingOnce)
{
    RecordingImage image;
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.get_play_mode(), Kite::VideoImage::PlayOnce);
    EXPECT_FALSE(image.is_alpha_only());
    EXPECT_FALSE(image.HasTransparency());
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(image.get_time(), 0.0f);
    EXPECT_EQ(image.get_previous_time(), -1.0f);
}

TEST(VideoImage, SetTimeHandsThePreviousTimeOn)
{
    RecordingImage image;
    image.set_time(2.0f);
    image.set_time(2.0f);
    image.set_time(1.5f);
    ASSERT_EQ(image.calls.size(), 3u);
    // The first step starts from the initial time 0, not from the -1 of "no time yet".
    EXPECT_EQ(image.calls[0].previous, 0.0f);
    EXPECT_EQ(image.calls[0].time, 2.0f);
    // The same time twice is a step of 0.
    EXPECT_EQ(image.calls[1].previous, 2.0f);
    EXPECT_EQ(image.calls[1].time, 2.0f);
    EXPECT_EQ(image.calls[2].previous, 2.0f);
    EXPECT_EQ(image.get_previous_time(), 2.0f);
    EXPECT_EQ(image.get_time(), 1.5f);
}

// Both kinds as the texture map makes them: "_loop" in the name gives mode 3, the opacity map alpha only.
class VideoKindsTest : public video_test::TheoraFixture {};

TEST_F(VideoKindsTest, Vp8ImageLoopsAsAlphaAndGivesItsDuration)
{
    ox_test::IvfOptions options;
    const std::string path =
        dir_.write("sea_loop.ivf", ox_test::encode_ivf(options, ox_test::flat_frames(60, {100, 128, 128})));
    std::unique_ptr<Kite::VideoImage> image = std::make_unique<Kite::VP8VideoImage>();
    image->set_play_mode(Kite::VideoImage::Loop);
    image->set_alpha_only(true);
    image->OpenVideo(path);
    // The controller's key range is 0 to the duration.
    EXPECT_FLOAT_EQ(image->GetDuration(), 2.0f);
    image->set_time(2.05f);
    auto& vp8 = static_cast<Kite::VP8VideoImage&>(*image);
    EXPECT_EQ(vp8.get_play_mode(), Kite::VideoImage::Loop);
    EXPECT_LT(vp8.position(), 0.1f);
    const std::uint32_t p = vp8.GetBits()[0];
    EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_LT(p >> 24, 255u);
}

TEST_F(VideoKindsTest, TheoraImageLoopsAsAlphaAndGivesItsDuration)
{
    ox_test::TheoraOptions options;
    const std::string path = write_theora("sea_loop.ogv", options, ox_test::flat_frames(50, {100, 128, 128}));
    std::unique_ptr<Kite::VideoImage> image = std::make_unique<Kite::TheoraVideoImage>();
    image->set_play_mode(Kite::VideoImage::Loop);
    image->set_alpha_only(true);
    image->OpenVideo(path);
    EXPECT_FLOAT_EQ(image->GetDuration(), 2.0f);
    auto& theora = static_cast<Kite::TheoraVideoImage&>(*image);
    EXPECT_TRUE(theora.clip()->is_looping());
    work(8);
    image->set_time(0.05f);
    // Alpha only: the frames are made in mode 3, where the blue value lands in the alpha byte.
    EXPECT_EQ(theora.clip()->get_output_mode(), 3);
    // The frames decoded before the switch are gone; those decoded after it show from their time on.
    work(8);
    image->set_time(0.4f);
    const std::uint32_t p = theora.GetBits()[0];
    EXPECT_EQ(p & 0xFF, 255u);
    EXPECT_LT(p >> 24, 255u);
    EXPECT_GT(p >> 24, 0u);
}

} // namespace
