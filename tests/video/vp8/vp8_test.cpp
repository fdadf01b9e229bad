// VP8 video images over IVF files made by the test writer: header rules, clock-driven playback, alpha, colour
// conversion and damaged files.
#include <gtest/gtest.h>
#include <vpx/vpx_image.h>

#include <cstdlib>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/video_writers.h"
#include "video/vp8/vp8_video_image.h"

using namespace Kite;
using ox_test::IvfOptions;
using ox_test::YuvColour;

namespace {

// Frame n is grey at luma 40 + 30 n, so neighbouring frames differ clearly after lossy coding.
std::vector<YuvColour> numbered_frames(int n)
{
    // Use at most 8 frames: frame 7 has luma 250, while a frame 8 would need 280, which wraps to
    // 24 in a byte.
    std::vector<YuvColour> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back(YuvColour{static_cast<std::uint8_t>(40 + 30 * i), 128, 128});
    return frames;
}

// The red value a grey of this luma converts to.
int grey_of(int luma)
{
    // This is 16.16 fixed point: 76283 / 65536 is about 1.164, and adding 32768 rounds to nearest.
    // Luma 40 gives 24 x 1.164 = 27.9, so 28.
    const int v = (76283 * (luma - 16) + 32768) >> 16;
    // Luma below 16 comes out negative and luma above 235 can pass 255, so both ends are clamped.
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Pixels lie row after row without padding. The position is not checked, so the image must be open
// and x and y inside it.
std::uint32_t pixel(VP8VideoImage& image, int x, int y) { return image.GetBits()[y * image.GetWidth() + x]; }

// Which numbered frame the image shows, judged by its red channel.
int shown_number(VP8VideoImage& image)
{
    const int red = static_cast<int>((pixel(image, 0, 0) >> 16) & 0xFF);
    // Neighbouring numbers lie about 35 apart in red, or 18 between the last two, where clamping
    // sets in. The tolerance of 4 absorbs coding loss without matching two numbers.
    for (int n = 0; n < 8; ++n)
        if (std::abs(red - grey_of(40 + 30 * n)) <= 4)
            return n;
    // No numbered grey is near, for instance when the image is still white and red is 255 only by
    // frame 7's clamped value being excluded.
    return -1;
}

class Vp8Test : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::vector<YuvColour>& frames, IvfOptions options = {})
    {
        return dir_.write(name, ox_test::encode_ivf(options, frames));
    }

    ox_test::TempDir dir_;
    // This is the frame time of files written with default options; tests that set another rate
    // work out their own times.
    const float ft_ = 1.0f / 30.0f;
};

TEST(Vp8FrameTime, RateAndScaleGiveTheFrameTime)
{
    // The frame time is twice the scale over the rate: 2 x 1 / 60 = 1/30 s, and for a rate of 25
    // it is 0.08 s.
    EXPECT_FLOAT_EQ(ivf_frame_time(60, 1), 1.0f / 30.0f);
    // Doubling would give 0.002 s here, and about 0.067 s for 30000 over 1001, yet both are
    // expected as exactly 1/30 s.
    EXPECT_FLOAT_EQ(ivf_frame_time(1000, 1), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(ivf_frame_time(30000, 1001), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(ivf_frame_time(25, 1), 2.0f / 25.0f);
    EXPECT_FLOAT_EQ(ivf_frame_time(30, 1), 1.0f / 15.0f);
    // Rates and scales that give no usable time fall back to 30 frames a second.
    EXPECT_FLOAT_EQ(ivf_frame_time(0, 1), 1.0f / 30.0f);
    // A zero scale would make every frame last no time, and a negative rate would make the time
    // negative.
    EXPECT_FLOAT_EQ(ivf_frame_time(60, 0), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(ivf_frame_time(-60, 1), 1.0f / 30.0f);
}

TEST_F(Vp8Test, HeaderGivesSizeFrameTimeAndDuration)
{
    IvfOptions options;
    options.rate = 25;
    const std::string path = write("a.ivf", ox_test::flat_frames(5), options);
    VP8Stream stream(path);
    EXPECT_EQ(stream.GetWidth(), 16);
    EXPECT_EQ(stream.GetHeight(), 16);
    EXPECT_FLOAT_EQ(stream.GetFrameTime(), 0.08f);
    // Five frames of 0.08 s each.
    EXPECT_FLOAT_EQ(stream.GetDuration(), 0.4f);
}

TEST_F(Vp8Test, FrameCountZeroCountsTheFrames)
{
    IvfOptions options;
    options.rate = 60;
    // With a count of zero in the header, the duration has to come from the frames found in the
    // file: 7 x 1/30 s.
    options.frame_count = 0;
    VP8Stream stream(write("a.ivf", ox_test::flat_frames(7), options));
    EXPECT_FLOAT_EQ(stream.GetDuration(), 7.0f / 30.0f);
    // The reading starts again at the first frame.
    int frames = 0;
    while (stream.ReadFrame())
        ++frames;
    EXPECT_EQ(frames, 7);
}

TEST_F(Vp8Test, AnUnknownVersionWarnsAndPlays)
{
    IvfOptions options;
    options.rate = 60;
    options.version = 1;
    const std::string path = write("v1.ivf", numbered_frames(2), options);
    VP8VideoImage image;
    ::testing::internal::CaptureStderr();
    // The capture must already be running here, because the warning is written while the file is
    // opened.
    image.OpenVideo(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Unrecognized IVF version! This file may not decode properly.");
    // The warning does not stop playback, so the first frame must still appear.
    image.set_time(0.0f);
    EXPECT_EQ(shown_number(image), 0);
}

TEST_F(Vp8Test, FilesThatAreNotIvfAreRefused)
{
    const std::string junk = dir_.write("x.bin", std::string(64, 'x'));
    // The first file lacks the signature; this one has it but is far shorter than the 32-byte
    // header. Both must give the same message.
    const std::string short_one = dir_.write("short.ivf", "DKIF\0\0\0");
    for (const std::string& path : {junk, short_one}) {
        VP8VideoImage image;
        try {
            image.OpenVideo(path);
            // Reached only if opening did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << path;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), path + " is not an IVF file.");
            // The catch takes any standard exception, so the exact kind is checked separately.
            EXPECT_NE(dynamic_cast<const VideoError*>(&e), nullptr);
        }
    }
    VP8VideoImage image;
    const std::string missing = (dir_.path() / "missing.ivf").string();
    EXPECT_THROW(image.OpenVideo(missing), VideoError);

    // A header claiming more than VP8 can code is refused before any image of that size is made.
    std::string huge = ox_test::encode_ivf({}, ox_test::flat_frames(1));
    // Bytes 12 and 13 hold the width, low byte first, so it becomes 65535; VP8 sizes have 14 bits
    // and end at 16383.
    huge[12] = huge[13] = '\xFF';
    const std::string huge_path = dir_.write("huge.ivf", huge);
    try {
        image.OpenVideo(huge_path);
        ADD_FAILURE() << huge_path;
    } catch (const VideoError& e) {
        EXPECT_EQ(std::string(e.what()), huge_path + " has an invalid frame size.");
    }
}

// The decoder allocates for a key frame's own size before reading a pixel: a key frame larger than the header
// declared, or past the players' limit, is not decoded and the image keeps its white.
TEST_F(Vp8Test, AKeyFrameLargerThanTheHeaderIsNotDecoded)
{
    IvfOptions options;
    options.width = options.height = 32;
    const std::string black = ox_test::encode_ivf(options, ox_test::flat_frames(2, YuvColour{16, 128, 128}));
    // Sizes are stored low byte first in both the file header and the key frame.
    auto set16 = [](std::string& bytes, std::size_t at, int value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
    };
    std::string larger = black; // a 16 x 16 header over 32 x 32 frames
    set16(larger, 12, 16);
    set16(larger, 14, 16);
    std::string huge = black; // a 24 x 249 header over a key frame claiming 16152 x 16383
    set16(huge, 12, 24);
    set16(huge, 14, 249);
    // The first frame's data follows the 32-byte file header and its own 12-byte frame header.
    const std::size_t frame = 32 + 12;
    // A key frame has a 3-byte tag, then this start code, then width and height at offsets 6 and
    // 8. Checking it first ensures that the edits below hit the size fields.
    ASSERT_EQ(huge.substr(frame + 3, 3), std::string("\x9D\x01\x2A"));
    // Both sizes fit in 14 bits, so the two scaling bits above each of them stay zero.
    set16(huge, frame + 6, 16152);
    set16(huge, frame + 8, 16383);
    for (const auto& [name, bytes] : {std::pair{"larger.ivf", larger}, std::pair{"huge.ivf", huge}}) {
        VP8VideoImage image;
        image.OpenVideo(dir_.write(name, bytes));
        image.set_time(0.0f);
        // The frames are black, so white here means that no decoded pixel reached the image.
        EXPECT_EQ(pixel(image, 0, 0) & 0xFFFFFF, 0xFFFFFFu) << name;
    }
    // The same frames under their own size decode.
    VP8VideoImage image;
    image.OpenVideo(dir_.write("black.ivf", black));
    image.set_time(0.0f);
    // Lossy coding may move black slightly, hence a small bound instead of zero.
    EXPECT_LE(pixel(image, 0, 0) & 0xFF, 4u);
}

TEST_F(Vp8Test, OpenMakesAnOpaqueWhiteImageOfTheFrameSize)
{
    VP8VideoImage image;
    // Before opening there is no picture, and the width reads zero.
    EXPECT_EQ(image.GetWidth(), 0);
    image.OpenVideo(write("a.ivf", numbered_frames(2)));
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetHeight(), 16);
    EXPECT_EQ(pixel(image, 5, 5), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(image.GetDuration(), 2.0f / 30.0f);
}

TEST_F(Vp8Test, FrameNShowsFromNTimesTheFrameTime)
{
    VP8VideoImage image;
    image.OpenVideo(write("a.ivf", numbered_frames(5)));
    image.set_time(0.0f);
    EXPECT_EQ(shown_number(image), 0);
    image.set_time(ft_ * 0.99f);
    EXPECT_EQ(shown_number(image), 0);
    // The start of a frame's time belongs to that frame: at exactly twice the frame time frame 2
    // shows, with frame 1 passed over in the same update.
    image.set_time(ft_ * 2.0f);
    EXPECT_EQ(shown_number(image), 2);
    image.set_time(ft_ * 3.5f);
    EXPECT_EQ(shown_number(image), 3);
    // The index counts frames read, so it is one more than the number of the frame shown.
    EXPECT_EQ(image.frame_index(), 4);
    // Pixels are copied once per change of frame.
    image.set_time(ft_ * 3.6f);
    EXPECT_EQ(image.shown_frame(), 4);
    // The alpha channel has no video of its own: it stays opaque.
    EXPECT_EQ(pixel(image, 3, 3) >> 24, 255u);
}

TEST_F(Vp8Test, PlayOnceKeepsTheLastPictureAndStops)
{
    VP8VideoImage image;
    image.OpenVideo(write("a.ivf", numbered_frames(3)));
    // Three frames end at three frame times, so this clock is well past the end.
    image.set_time(ft_ * 10.0f);
    EXPECT_EQ(image.get_play_mode(), VideoImage::Stopped);
    EXPECT_EQ(shown_number(image), 2);
    const int shown = image.shown_frame();
    image.set_time(ft_ * 20.0f);
    // Once stopped, a later clock causes no further copy, which the unchanged shown_frame()
    // proves.
    EXPECT_EQ(image.shown_frame(), shown);
    EXPECT_EQ(shown_number(image), 2);
}

TEST_F(Vp8Test, ALoopShowsTheFirstFrameInTheSameUpdate)
{
    VP8VideoImage image;
    image.set_play_mode(VideoImage::Loop);
    image.OpenVideo(write("a.ivf", numbered_frames(3)));
    image.set_time(ft_ * 2.5f);
    EXPECT_EQ(shown_number(image), 2);
    // This is past the end by 0.2 of a frame time. The loop drops that excess and starts again at
    // position 0 with the first frame already read.
    image.set_time(ft_ * 3.2f);
    EXPECT_EQ(image.get_play_mode(), VideoImage::Loop);
    EXPECT_EQ(image.position(), 0.0f);
    EXPECT_EQ(shown_number(image), 0);
    EXPECT_EQ(image.frame_index(), 1);
}

TEST_F(Vp8Test, AClockGoingBackRestartsAndDecodesForward)
{
    VP8VideoImage image;
    image.OpenVideo(write("a.ivf", numbered_frames(6)));
    image.set_time(ft_ * 4.5f);
    EXPECT_EQ(shown_number(image), 4);
    // VP8 frames build on earlier ones, so going back means starting over and decoding frames 0, 1
    // and 2, which leaves the index at 3.
    image.set_time(ft_ * 2.5f);
    EXPECT_EQ(shown_number(image), 2);
    EXPECT_EQ(image.frame_index(), 3);
    // A clock before the start restarts at the clock.
    image.set_time(-1.0f);
    EXPECT_FLOAT_EQ(image.position(), -1.0f);
}

TEST_F(Vp8Test, AlphaOnlyKeepsTheColourBytesWhite)
{
    VP8VideoImage image;
    // The flag is set before opening, where the file becomes the alpha stream and no colour stream
    // is made.
    image.set_alpha_only(true);
    image.OpenVideo(write("a.ivf", ox_test::flat_frames(2, YuvColour{100, 128, 128})));
    EXPECT_EQ(image.colour_stream(), nullptr);
    ASSERT_NE(image.alpha_stream(), nullptr);
    image.set_time(0.0f);
    for (int i = 0; i < 16 * 16; ++i) {
        const std::uint32_t p = image.GetBits()[i];
        ASSERT_EQ(p & 0xFFFFFFu, 0xFFFFFFu) << i;
        // Luma 100 converts to 98, and the margin of 3 allows for coding loss.
        ASSERT_NEAR(static_cast<int>(p >> 24), grey_of(100), 3) << i;
    }
}

TEST_F(Vp8Test, AnUnderscoreFileSuppliesTheAlpha)
{
    const std::string colour = write("sea.ivf", ox_test::flat_frames(2, YuvColour{200, 128, 128}));
    {
        // The first image opens while no underscore file exists, so the same colour file is tested
        // without alpha and then with it.
        VP8VideoImage image;
        image.OpenVideo(colour);
        EXPECT_EQ(image.alpha_stream(), nullptr);
        image.set_time(0.0f);
        EXPECT_EQ(pixel(image, 7, 7) >> 24, 255u);
    }
    write("_sea.ivf", ox_test::flat_frames(2, YuvColour{100, 128, 128}));
    VP8VideoImage image;
    image.OpenVideo(colour);
    ASSERT_NE(image.alpha_stream(), nullptr);
    EXPECT_TRUE(image.alpha_stream()->alpha_mode());
    image.set_time(0.0f);
    const std::uint32_t p = pixel(image, 7, 7);
    // Alpha comes from the second file, 98 for luma 100, while red comes from the first, 214 for
    // luma 200.
    EXPECT_NEAR(static_cast<int>(p >> 24), grey_of(100), 3);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), grey_of(200), 3);
    // The underscore goes after the last separator of either kind, or in front when there is none.
    EXPECT_EQ(vp8_alpha_path("data\\anim/sea.ivf"), "data\\anim/_sea.ivf");
    EXPECT_EQ(vp8_alpha_path("data/anim\\sea.ivf"), "data/anim\\_sea.ivf");
    EXPECT_EQ(vp8_alpha_path("sea.ivf"), "_sea.ivf");
}

TEST_F(Vp8Test, AnOddSizedVideoFillsItsImage)
{
    IvfOptions options;
    // Odd sizes need chroma planes rounded up, here 9 x 5 samples, or the last column and row
    // would have no colour.
    options.width = 17;
    options.height = 9;
    VP8VideoImage image;
    image.OpenVideo(write("odd.ivf", ox_test::flat_frames(2, YuvColour{16, 128, 128}), options));
    ASSERT_EQ(image.GetWidth(), 17);
    ASSERT_EQ(image.GetHeight(), 9);
    image.set_time(0.0f);
    // Every pixel, the last column and row included, was converted from white to black.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            ASSERT_LE(pixel(image, x, y) & 0xFF, 4u) << x << "," << y;
}

// A picture made by hand: flat luma and chroma planes of the given size.
struct Picture {
    // The chroma vector holds the whole U plane and then V, each rounded up: a 17 x 9 picture
    // takes 9 x 5 x 2 = 90 bytes.
    Picture(int w, int h, int y, int u, int v) : luma(w * h, y), chroma((w + 1) / 2 * ((h + 1) / 2) * 2)
    {
        // Wrapping fills in the format and size, but it places the chroma planes as if they
        // followed the luma in one buffer. The lines below must therefore point them at the
        // separate vector.
        vpx_img_wrap(&image, VPX_IMG_FMT_I420, w, h, 1, luma.data());
        const int cw = (w + 1) / 2;
        const int ch = (h + 1) / 2;
        std::fill(chroma.begin(), chroma.begin() + cw * ch, static_cast<unsigned char>(u));
        std::fill(chroma.begin() + cw * ch, chroma.end(), static_cast<unsigned char>(v));
        image.planes[0] = luma.data();
        image.stride[0] = w;
        image.planes[1] = chroma.data();
        image.planes[2] = chroma.data() + cw * ch;
        image.stride[1] = image.stride[2] = cw;
    }
    std::vector<unsigned char> luma;
    std::vector<unsigned char> chroma;
    // The image only borrows the two vectors, so it is valid as long as this object lives and must
    // not be used through a copy that outlives it.
    vpx_image_t image{};
};

TEST(Vp8Colour, StudioRangeEndsGiveBlackAndWhite)
{
    struct Case {
        int y, u, v;
        std::uint32_t rgb;
    };
    const Case cases[] = {{16, 128, 128, 0x000000},
                          {235, 128, 128, 0xFFFFFF},
                          {0, 128, 128, 0x000000},
                          {255, 128, 128, 0xFFFFFF},
                          {82, 90, 240, 0xFF0000}};
    for (const Case& c : cases) {
        MemoryImage image;
        image.Create(3, 3);
        // The starting colour matches no expected result, and alpha 77 reveals whether the colour
        // copy touches that channel.
        image.FillRect(Rect(0, 0, 3, 3), Color(1, 2, 3, 77), 0);
        Picture picture(3, 3, c.y, c.u, c.v);
        VP8VideoImage::copy_to_texture(&picture.image, &image);
        for (int i = 0; i < 9; ++i) {
            const std::uint32_t p = image.GetBits()[i];
            // Alpha is never written by the colour copy.
            ASSERT_EQ(p >> 24, 77u);
            if (c.y != 82)
                ASSERT_EQ(p & 0xFFFFFF, c.rgb) << c.y;
            else
                ASSERT_GE((p >> 16) & 0xFF, 250u);
        }
        VP8VideoImage::copy_to_texture_alpha_mode(&picture.image, &image);
        // Red expects alpha 0, although its luma of 82 alone would give 77. Alpha therefore
        // depends on chroma too and is not a plain copy of scaled luma.
        EXPECT_EQ(image.GetBits()[4] >> 24, c.y == 82 ? 0u : (c.rgb ? 255u : 0u));
    }
}

TEST(Vp8Colour, APictureLargerThanTheImageIsCutToIt)
{
    MemoryImage image;
    image.Create(5, 3);
    // The picture is larger both ways, so the copies must stop at 5 columns and 3 rows while still
    // stepping through the source by its own stride.
    Picture picture(17, 9, 235, 128, 128);
    VP8VideoImage::copy_to_texture(&picture.image, &image);
    VP8VideoImage::copy_to_texture_alpha_mode(&picture.image, &image);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(image.GetBits()[i], 0xFFFFFFFFu);
}

TEST_F(Vp8Test, AFrameRunningPastTheEndEndsTheStream)
{
    IvfOptions options;
    // The first frame claims 1 GiB, far more than the file holds.
    options.first_frame_size = 0x40000000u;
    const std::string path = write("cut.ivf", numbered_frames(3), options);
    VP8VideoImage image;
    image.OpenVideo(path);
    image.set_time(ft_ * 2.5f);
    // No frame could be read, so the index stays at 0 and play-once mode stops at once.
    EXPECT_EQ(image.frame_index(), 0);
    EXPECT_EQ(image.get_play_mode(), VideoImage::Stopped);
    // Counting stops there too.
    options.frame_count = 0;
    VP8Stream counted(write("cut0.ivf", numbered_frames(3), options));
    // The very first frame is already cut, so the count is zero and so is the duration.
    EXPECT_EQ(counted.GetDuration(), 0.0f);
}

TEST_F(Vp8Test, ALoopingFileWithoutFramesReturns)
{
    IvfOptions options;
    // No count in the header and no frames in the file give a duration of zero, so any positive
    // clock is past the end.
    options.frame_count = 0;
    VP8VideoImage image;
    image.set_play_mode(VideoImage::Loop);
    image.OpenVideo(write("empty.ivf", {}, options));
    EXPECT_EQ(image.GetDuration(), 0.0f);
    // Restarting finds no frame either, so the update must give up instead of looping on; a second
    // call checks that this holds again.
    image.set_time(1.0f);
    image.set_time(2.0f);
    EXPECT_EQ(image.frame_index(), 0);
    EXPECT_EQ(image.get_play_mode(), VideoImage::Loop);
    // With nothing decoded, the image keeps the white it was opened with.
    EXPECT_EQ(image.GetBits()[0], 0xFFFFFFFFu);
}

} // namespace
