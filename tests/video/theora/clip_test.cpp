// Theora clips over Ogg files made by the test writer: headers and duration, decoding ahead, late frames, the
// wrap of a looping clock, seeking, and files the player refuses.
#include <gtest/gtest.h>

#include "platform/audio/audio_testing.h"
#include "tests/video/video_test_support.h"
#include "video/image/video_image.h"
#include "video/theora/theora_video_clip_testing.h"

using namespace video_test;
using Kite::testing::queue_ready_frame;
using Kite::testing::TheoraClipAccess;

namespace {

class ClipTest : public TheoraFixture {};

TEST_F(ClipTest, HeadersGiveSizeDurationAndFrameCount)
{
    // 50 frames at 25 a second give the 2.000 seconds looked for in the log and in the duration.
    TheoraVideoClip* clip = make_clip("two.ogv", 50);
    const std::string path = (dir_.path() / "two.ogv").string();
    EXPECT_EQ(LogCapture::count(path + ": file duration is 2.000 seconds"), 1);
    EXPECT_EQ(LogCapture::count("Creating video from data source: " + path), 1);
    EXPECT_FLOAT_EQ(clip->get_duration(), 2.0f);
    EXPECT_EQ(clip->get_frame_count(), 50);
    EXPECT_EQ(clip->get_width(), 16);
    EXPECT_EQ(clip->get_height(), 16);
    EXPECT_EQ(clip->fps_numerator(), 25u);
    EXPECT_EQ(clip->queue_size(), 16);
    EXPECT_EQ(clip->name(), path);
}

TEST_F(ClipTest, ATailWithoutTheoraPagesLeavesTheDurationUnknown)
{
    ox_test::TheoraOptions options;
    const std::string bytes = ox_test::encode_ogg_theora(options, ox_test::flat_frames(10));
    // The zeros put 41000 bytes without an Ogg page at the end of the file, so the search for the
    // last page's time finds nothing there. The frames before them still decode.
    const std::string path = dir_.write("padded.ogv", bytes + std::string(41000, '\0'));
    TheoraVideoClip* clip = manager_->create_clip(new Kite::PakTheoraFileDataSource(path), 5, 4, false);
    EXPECT_EQ(LogCapture::count(path + ": unable to determine file duration!"), 1);
    EXPECT_EQ(clip->get_duration(), -1.0f);
    // The duration then grows with the frames decoded.
    work(3);
    EXPECT_GT(clip->get_duration(), 0.0f);
}

TEST_F(ClipTest, DecodesAheadInQueueOrder)
{
    TheoraVideoClip* clip = make_clip("a.ogv", 50, 25, ox_test::YuvColour{235, 128, 128});
    // Twenty passes are more than the queue's 16 places, so the count below shows that decoding
    // stops at a full queue.
    EXPECT_EQ(work(20), 20);
    EXPECT_EQ(clip->count_ready(), 16);
    int expected = 0;
    for (ClipFrame* frame : clip->frame_queue()->frames()) {
        EXPECT_EQ(frame->mFrameNumber, expected);
        // A frame's time is the end of its interval: frame 0 is due at 0.04 s, frame 15 at 0.64 s.
        EXPECT_FLOAT_EQ(frame->mTimeToDisplay, (expected + 1) / 25.0f);
        ++expected;
    }
    ClipFrame* front = clip->frame_queue()->front_ready();
    ASSERT_NE(front, nullptr);
    // Mode 5: B, G, R of a near-white picture, and the untouched alpha byte.
    EXPECT_GE(front->mBuffer[0], 250);
    EXPECT_EQ(front->mBuffer[3], 255);
}

TEST_F(ClipTest, FramesAlreadyLateAreNeverConverted)
{
    TheoraVideoClip* clip = make_clip("a.ogv", 50);
    // The clock is moved before anything is decoded. Frames 0 to 23 are due at 0.04 to 0.96 s and
    // are late already; frame 24 is due at 25 / 25 = 1.0 s and is the first one kept, all within a
    // single pass of work.
    clip->timer()->JumpTo(1.0f);
    work(1);
    ClipFrame* front = clip->frame_queue()->front_ready();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->mFrameNumber, 24);
    EXPECT_EQ(clip->dropped_frames(), 24);
    // Dropped frames count as displayed too: nothing has been taken yet and the count is already
    // 24.
    EXPECT_EQ(clip->displayed_frames(), 24);
}

TEST_F(ClipTest, TakeFrameReturnsSlightlyLateFramesAndDropsLaterOnes)
{
    TheoraVideoClip* clip = make_clip("a.ogv", 50);
    clip->timer()->JumpTo(1.0f);
    // Against a clock at 1.0 the three frames are 0.15 s late, 0.05 s late and 0.2 s early: one to
    // drop, one to hand out and one to keep waiting.
    queue_ready_frame(*clip, 0.85f, 1);
    queue_ready_frame(*clip, 0.95f, 2);
    queue_ready_frame(*clip, 1.2f, 3);
    ClipFrame* frame = clip->take_frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mFrameNumber, 2);
    EXPECT_EQ(clip->dropped_frames(), 1);
    clip->release_frame();
    // One dropped frame and one released frame make 2.
    EXPECT_EQ(clip->displayed_frames(), 2);
    // Not yet due.
    EXPECT_EQ(clip->take_frame(), nullptr);
    EXPECT_EQ(clip->count_ready(), 1);
}

TEST_F(ClipTest, AfterTheReadingWrappedEarlyFramesAreKept)
{
    TheoraVideoClip* clip = make_clip("a.ogv", 50);
    // The flag says that reading has gone back to the start while the clock is still in the old
    // pass. A frame at 0.5 s then belongs to the next pass and is not half a second late, so it
    // has to stay in the queue.
    TheoraClipAccess::set_restarted(*clip, true);
    clip->timer()->JumpTo(1.0f);
    queue_ready_frame(*clip, 0.5f, 1);
    EXPECT_EQ(clip->take_frame(), nullptr);
    EXPECT_EQ(clip->dropped_frames(), 0);
}

TEST_F(ClipTest, ALoopingClockWrapsAndRetimesTheFrameInFront)
{
    TheoraVideoClip* clip = make_clip("ten.ogv", 250);
    ASSERT_FLOAT_EQ(clip->get_duration(), 10.0f);
    clip->set_looping(true);
    // Reading has already wrapped, and the clock stands at the very end, so the next advance takes
    // it round: 10.0 + 0.2 - 10.0 leaves 0.2 s.
    TheoraClipAccess::set_restarted(*clip, true);
    clip->timer()->JumpTo(10.0f);
    // The last argument is the pass the frame belongs to; the wrap below moves it from 0 to 1.
    queue_ready_frame(*clip, 9.97f, 248, 0);
    // Making the clip writes log lines of its own, and the whole log is compared below.
    LogCapture::clear();
    clip->advance(0.2f);
    EXPECT_NEAR(clip->timer()->CurrentTime(), 0.2f, 1e-4);
    EXPECT_EQ(clip->iteration(), 1);
    // The clock has caught up with the reading, so the flag is cleared for the next pass.
    EXPECT_FALSE(clip->restarted());
    ClipFrame* front = clip->frame_queue()->front_ready();
    ASSERT_NE(front, nullptr);
    // Left at 9.97 s, the frame would wait nearly the whole new pass and block those behind it; it
    // takes the clock's new time instead.
    EXPECT_NEAR(front->mTimeToDisplay, 0.2f, 1e-4);
    EXPECT_EQ(front->mIteration, 1);
    EXPECT_EQ(LogCapture::lines(), std::vector<std::string>{"dropped 1 end frames"});
    // A held clock does not move.
    clip->hold();
    clip->advance(1.0f);
    EXPECT_NEAR(clip->timer()->CurrentTime(), 0.2f, 1e-4);
}

TEST_F(ClipTest, ALoopingClipReadsOnFromTheStart)
{
    TheoraVideoClip* clip = make_clip("a.ogv", 5);
    clip->set_looping(true);
    // Five frames, then the wrap, then frames of the next pass.
    for (int i = 0; i < 12 && !clip->restarted(); ++i) {
        // Ready frames are released after each step so that a full queue can't hold the decoder
        // back. The limit of 12 steps ends the loop even if the wrap does not come.
        work(1);
        while (clip->frame_queue()->front_ready())
            clip->release_frame();
    }
    EXPECT_TRUE(clip->restarted());
    EXPECT_FALSE(clip->end_of_file());
    work(1);
    ClipFrame* front = clip->frame_queue()->front_ready();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->mFrameNumber, 0);

    // Without looping the same steps run into the end of the file: 8 passes are more than its 3
    // frames need.
    TheoraVideoClip* once = make_clip("b.ogv", 3);
    for (int i = 0; i < 8; ++i) {
        work(1);
        while (once->frame_queue()->front_ready())
            once->release_frame();
    }
    EXPECT_TRUE(once->end_of_file());
}

TEST_F(ClipTest, ASeekAimsAtTheFrameOfTheTime)
{
    ox_test::TheoraOptions options;
    // With a keyframe at each multiple of 16, the one before frame 125 is frame 112. Decoding has
    // to start from a keyframe, hence the range of 110 to 130 for the frame in front.
    options.keyframe_interval = 16;
    const std::string path = write_theora("ten.ogv", options, ox_test::flat_frames(250));
    TheoraVideoClip* clip = manager_->create_clip(new Kite::PakTheoraFileDataSource(path), 5, 16, false);
    ASSERT_EQ(clip->get_frame_count(), 250);
    // The request only notes the target; the seek itself is done by the next pass of work, which
    // then sets the target back to -1.
    clip->request_seek(5.0f);
    EXPECT_EQ(clip->seek_target(), 5.0f);
    work(1);
    // 5.0 s of 10.0 s in 250 frames is frame 125.
    EXPECT_EQ(clip->last_seek_frame(), 125);
    EXPECT_FLOAT_EQ(clip->timer()->CurrentTime(), 5.0f);
    EXPECT_EQ(clip->seek_target(), -1.0f);
    ClipFrame* front = clip->frame_queue()->front_ready();
    ASSERT_NE(front, nullptr);
    EXPECT_GE(front->mFrameNumber, 110);
    EXPECT_LE(front->mFrameNumber, 130);
}

TEST_F(ClipTest, ASeekWithoutADurationDoesNothing)
{
    ox_test::TheoraOptions options;
    const std::string bytes = ox_test::encode_ogg_theora(options, ox_test::flat_frames(10));
    const std::string path = dir_.write("padded.ogv", bytes + std::string(41000, '\0'));
    TheoraVideoClip* clip = manager_->create_clip(new Kite::PakTheoraFileDataSource(path), 5, 4, false);
    clip->request_seek(1.0f);
    // Called directly, without a worker. With the duration at -1 a time can't be turned into a
    // frame, so the last seek frame stays -1 and the clock stays at 0.
    clip->perform_seek();
    EXPECT_EQ(clip->last_seek_frame(), -1);
    EXPECT_EQ(clip->timer()->CurrentTime(), 0.0f);
}

TEST_F(ClipTest, CutHeadersEndPrematurely)
{
    ox_test::TheoraOptions options;
    const std::string bytes = ox_test::encode_ogg_theora(options, ox_test::flat_frames(5));
    // Searching from 4 skips the mark of the first page at offset 0. The cut file keeps that page
    // alone, with the first Theora header but not the two that must follow it.
    const std::size_t second_page = bytes.find("OggS", 4);
    ASSERT_NE(second_page, std::string::npos);
    const std::string path = dir_.write("cut.ogv", bytes.substr(0, second_page));
    try {
        manager_->create_clip(new Kite::PakTheoraFileDataSource(path), 5, 4, false);
        FAIL();
    } catch (const _TheoraGenericException& e) {
        EXPECT_EQ(e.full_text(), "TheoraGenericException: [TheoraVideoClip.cpp:617] - End of file found prematurely");
        EXPECT_EQ(std::string(e.what()), e.full_text());
        EXPECT_EQ(e.error_text(), "End of file found prematurely");
        EXPECT_EQ(e.line(), 617);
    }
    // A clip that fails while it is being made must not stay in the manager's list.
    EXPECT_TRUE(manager_->clips().empty());
}

namespace {

// Ogg's page checksum (polynomial 0x04C11DB7, no reflection), over the page with its checksum field zeroed.
void reseal_page(std::string& bytes, std::size_t page)
{
    // Byte 26 holds the number of segments, and their lengths follow from byte 27. A page with one
    // segment of 42 bytes is 27 + 1 + 42 = 70 bytes long.
    const std::size_t segments = static_cast<unsigned char>(bytes[page + 26]);
    std::size_t length = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
        length += static_cast<unsigned char>(bytes[page + 27 + i]);
    // The checksum covers its own four bytes as zeros, so they are cleared before the sum is made.
    for (int i = 22; i < 26; ++i)
        bytes[page + i] = 0;
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[page + i])) << 24;
        // The shift binds tighter than the xor: the register moves left first, then the polynomial
        // is applied if the top bit was set.
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    // Stored with the lowest byte first.
    for (int i = 0; i < 4; ++i)
        bytes[page + 22 + i] = static_cast<char>(crc >> (8 * i));
}

} // namespace

// The decoder allocates its frames for the header's size at once: a size past the players' limit is refused
// before any decoder is made.
TEST_F(ClipTest, AFrameSizePastTheLimitIsRefused)
{
    ox_test::TheoraOptions options;
    std::string bytes = ox_test::encode_ogg_theora(options, ox_test::flat_frames(3));
    // The identification header starts with 0x80 and "theora", 7 bytes, then 3 bytes of version,
    // which puts the frame size at info + 10.
    const std::size_t info = bytes.find("\x80theora");
    ASSERT_NE(info, std::string::npos);
    ASSERT_EQ(bytes.compare(0, 4, "OggS"), 0);
    // Frame width and height in 16-pixel blocks after the version (257 blocks: 4112 pixels), then the picture's
    // width and height in 24 bits, all big-endian; the picture must nearly fill the frame.
    for (std::size_t at : {info + 10, info + 12}) {
        // 0x0101 is 257 blocks, and 257 * 16 is 4112 pixels.
        bytes[at] = 1;
        bytes[at + 1] = 1;
    }
    for (std::size_t at : {info + 14, info + 17}) {
        // 0x001010 is 4112, the same size as the frame.
        bytes[at] = 0;
        bytes[at + 1] = 0x10;
        bytes[at + 2] = 0x10;
    }
    // The header lies in the first page. Without a new checksum libogg would discard the changed
    // page, and the size would not be looked at.
    reseal_page(bytes, 0);
    const std::string path = dir_.write("vast.ogv", bytes);
    try {
        manager_->create_clip(new Kite::PakTheoraFileDataSource(path), 5, 4, false);
        FAIL();
    } catch (const _TheoraGenericException& e) {
        EXPECT_EQ(e.error_text(), "invalid theora stream");
    }
    EXPECT_TRUE(manager_->clips().empty());
    EXPECT_EQ(LogCapture::count(path + ": frame size 4112 x 4112 is past the player's limit"), 1);
}

TEST_F(ClipTest, FilesWithoutATheoraStreamAreRefused)
{
    const std::string missing = (dir_.path() / "missing.ogv").string();
    try {
        // A missing file fails in the data source's constructor, before a clip is asked for, and
        // so with a different exception.
        Kite::PakTheoraFileDataSource source(missing);
        FAIL();
    } catch (const Kite::VideoError& e) {
        EXPECT_EQ(std::string(e.what()), "Can't open video file: " + missing);
    }
    // The first file is valid Ogg but carries Vorbis, the second has no Ogg page at all; both must
    // end in the same message.
    const auto vorbis = platform::audio::testing::encode_ogg(std::vector<std::int16_t>(4000, 0), 1, 22050);
    const std::string sound = dir_.write("sound.ogv", std::string(vorbis.begin(), vorbis.end()));
    const std::string junk = dir_.write("junk.ogv", std::string(5000, 'j'));
    for (const std::string& path : {sound, junk}) {
        try {
            manager_->create_clip(new Kite::PakTheoraFileDataSource(path), 5, 4, false);
            FAIL() << path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "TheoraGenericException: [TheoraVideoClip.cpp:625] - no theora stream found");
        }
    }
}

TEST(TheoraException, KeepsTheFileNameAfterItsSourceFolder)
{
    // The folders up to and including src are cut off, so the text does not depend on where the
    // build lies.
    const _TheoraGenericException e("bad", "T", "/build/x/src/player/Clip.cpp", 12);
    EXPECT_EQ(e.file(), "player/Clip.cpp");
    EXPECT_EQ(e.full_text(), "T: [player/Clip.cpp:12] - bad");
    // With type and file empty the text is the message alone, and the line number is left out as
    // well.
    EXPECT_EQ(_TheoraGenericException("bad", "", "", 3).full_text(), "bad");
}

TEST_F(ClipTest, APowerOfTwoStrideWidensTheRows)
{
    ox_test::TheoraOptions options;
    options.width = 40;
    const std::string path = write_theora("wide.ogv", options, ox_test::flat_frames(3));
    TheoraVideoClip* clip = manager_->create_clip(new Kite::PakTheoraFileDataSource(path), 5, 2, true);
    // The frame is made of 16-pixel blocks, so a picture 40 wide is decoded 48 wide. The last
    // argument above asks for rows of a power of two, which makes 64 of the 48; the picture's own
    // width stays 40.
    EXPECT_EQ(clip->get_width(), 48);
    EXPECT_EQ(clip->get_stride(), 64);
    EXPECT_EQ(clip->picture_width(), 40);
}

} // namespace
