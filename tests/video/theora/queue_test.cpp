// The frame queue of a clip and the converters of its output modes.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/video/video_test_support.h"
#include "video/theora/theora_colour.h"
#include "video/theora/theora_video_clip_testing.h"

using namespace video_test;

namespace {

// These tests follow frames through ClipFrameQueue and check the bytes that theora_convert()
// writes in each output mode. A frame is claimed, marked ready once filled, read at the front, and
// then cleared and moved to the end by pop_front(). Most queue tests build a queue of their own
// and set the ready flag by hand, with the fixture's clip giving the frame size. The last one lets
// the worker decode into the clip's own queue.
class QueueTest : public TheoraFixture {
protected:
    void SetUp() override
    {
        // The base must run first, since make_clip() needs the manager created there.
        TheoraFixture::SetUp();
        clip_ = make_clip("a.ogv", 5);
    }
    TheoraVideoClip* clip_ = nullptr;
};

TEST_F(QueueTest, CountsReadyFramesAndGivesTheFront)
{
    ClipFrameQueue queue(16, clip_);
    std::vector<ClipFrame*> claimed;
    for (int i = 0; i < 8; ++i) {
        claimed.push_back(queue.claim_empty());
        claimed.back()->mReady.store(true);
    }
    EXPECT_EQ(queue.size(), 16);
    EXPECT_EQ(queue.count_ready(), 8);
    EXPECT_EQ(queue.front_ready(), claimed.front());
    // Frames are 4 bytes x stride x height, white.
    EXPECT_EQ(claimed[0]->mBufferSize, 4u * 16 * 16);
    // Nothing has been decoded into this frame, so the 255 is the fill it was created with.
    EXPECT_EQ(claimed[0]->mBuffer[100], 255);
}

TEST_F(QueueTest, AFrontClaimedButNotReadyHidesTheRest)
{
    ClipFrameQueue queue(4, clip_);
    ClipFrame* first = queue.claim_empty();
    ClipFrame* second = queue.claim_empty();
    // Claiming marks a frame as taken at once, so a second claim gives another frame even before
    // the first is ready.
    ASSERT_NE(first, second);
    second->mReady.store(true);
    // Frames are handed out in order, so the unfinished front blocks the ready one behind it,
    // while count_ready() still counts that one.
    EXPECT_EQ(queue.front_ready(), nullptr);
    EXPECT_EQ(queue.count_ready(), 1);
    // Every frame claimed: none left.
    queue.claim_empty();
    queue.claim_empty();
    EXPECT_EQ(queue.claim_empty(), nullptr);
}

TEST_F(QueueTest, PopFrontMovesTheFrontClearedToTheEnd)
{
    ClipFrameQueue one(1, clip_);
    ClipFrame* frame = one.claim_empty();
    frame->mReady.store(true);
    one.pop_front();
    // The same frame object comes back: popping recycles frames instead of making new ones.
    EXPECT_EQ(one.frames(), std::list<ClipFrame*>{frame});
    EXPECT_FALSE(frame->mReady.load());
    EXPECT_FALSE(frame->mInUse.load());

    ClipFrameQueue three(3, clip_);
    // This copies the list, so the old order survives the pop; frames A, B, C become B, C, A.
    const auto before = three.frames();
    three.pop_front();
    const auto after = three.frames();
    EXPECT_EQ(after.back(), before.front());
    EXPECT_EQ(after.front(), *std::next(before.begin()));
}

TEST_F(QueueTest, ResetAllClearsEveryFrame)
{
    ClipFrameQueue queue(3, clip_);
    for (int i = 0; i < 3; ++i)
        queue.claim_empty()->mReady.store(true);
    queue.reset_all();
    EXPECT_EQ(queue.count_ready(), 0);
    // With three of three frames claimed this would be null, so a frame here shows that the in-use
    // marks were cleared too.
    EXPECT_NE(queue.claim_empty(), nullptr);
    // A new mode rebuilds the frames at its size.
    queue.resize(2, 7);
    EXPECT_EQ(queue.size(), 2);
    // Mode 7 takes one byte per pixel, giving 256 bytes where mode 5 needed 1024.
    EXPECT_EQ(queue.frames().front()->mBufferSize, 16u * 16);
}

// Planes of a 2 x 2 picture (one chroma sample) with the given values.
struct Planes {
    Planes(int y, int cb, int cr)
        : luma{static_cast<unsigned char>(y), static_cast<unsigned char>(y), static_cast<unsigned char>(y),
               static_cast<unsigned char>(y)},
          cb_(static_cast<unsigned char>(cb)), cr_(static_cast<unsigned char>(cr))
    {
        // Each plane lists width, height, stride and data; the single chroma sample covers all
        // four pixels.
        planes[0] = {2, 2, 2, luma.data()};
        planes[1] = {1, 1, 1, &cb_};
        planes[2] = {1, 1, 1, &cr_};
    }
    std::array<unsigned char, 4> luma;
    unsigned char cb_;
    unsigned char cr_;
    // The planes point into this same object, so a copy of it would still read the original's
    // bytes.
    th_ycbcr_buffer planes;
};

TEST(TheoraColour, StudioRangeGreys)
{
    struct Case {
        int y;
        int value;
    };
    // With a factor of about 1.164, luma 235 gives 219 x 1.164 = 254.9, expected as 254, and 236
    // gives 256.1, held at 255. Luma 0 lies below black and is held at 0.
    for (const Case c : {Case{16, 0}, Case{235, 254}, Case{236, 255}, Case{255, 255}, Case{0, 0}}) {
        Planes p(c.y, 128, 128);
        // No case expects a 7, so a colour byte left unwritten fails the test.
        std::vector<std::uint8_t> out(16, 7);
        theora_convert(5, p.planes, out.data(), 2);
        for (int px = 0; px < 4; ++px) {
            EXPECT_EQ(out[px * 4 + 0], c.value) << c.y;
            EXPECT_EQ(out[px * 4 + 1], c.value) << c.y;
            EXPECT_EQ(out[px * 4 + 2], c.value) << c.y;
        }
    }
}

TEST(TheoraColour, EveryModeWritesItsBytes)
{
    // Y' 100, Cb 90, Cr 200 converts to R 212, G 54, B 21.
    const int R = 212, G = 54, B = 21, Y = 100, U = 90, V = 200, K = 0xEE; // K: not written
    struct Mode {
        int mode;
        int bytes;
        // A -1 fills places past the mode's byte count, which the loops below do not reach.
        std::array<int, 4> pixel;
    };
    // Modes 1 to 6 are orders of R, G and B, 7 to 10 repeat luma alone, and 11 to 13 keep the
    // unconverted values. K stands where the converter must leave the byte as it was.
    const Mode modes[] = {
        {1, 3, {R, G, B, -1}}, {2, 4, {R, G, B, K}},  {3, 4, {K, R, G, B}},    {4, 3, {B, G, R, -1}},
        {5, 4, {B, G, R, K}},  {6, 4, {K, B, G, R}},  {7, 1, {Y, -1, -1, -1}}, {8, 3, {Y, Y, Y, -1}},
        {9, 4, {Y, Y, Y, K}},  {10, 4, {K, Y, Y, Y}}, {11, 3, {Y, U, V, -1}},  {12, 4, {Y, U, V, K}},
        {13, 4, {K, Y, U, V}},
    };
    for (const Mode& m : modes) {
        EXPECT_EQ(theora_bytes_per_pixel(m.mode), m.bytes);
        Planes p(Y, U, V);
        // A row of 3 pixels: the third column lies beyond the picture and is not written.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(3 * m.bytes * 2), K);
        // The last argument is the row length in pixels, not bytes: 3 here for a picture 2 wide.
        theora_convert(m.mode, p.planes, out.data(), 3);
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 2; ++col)
                for (int b = 0; b < m.bytes; ++b)
                    ASSERT_EQ(out[static_cast<std::size_t>((row * 3 + col) * m.bytes + b)], m.pixel[b])
                        << "mode " << m.mode << " row " << row << " col " << col << " byte " << b;
            for (int b = 0; b < m.bytes; ++b)
                ASSERT_EQ(out[static_cast<std::size_t>((row * 3 + 2) * m.bytes + b)], K) << m.mode;
        }
    }
}

TEST_F(QueueTest, ModeFiveKeepsTheAlphaByteOpaque)
{
    work(3);
    ClipFrame* frame = clip_->frame_queue()->front_ready();
    ASSERT_NE(frame, nullptr);
    // Byte 3 of each pixel is the one mode 5 does not write, so it keeps the 255 from the frame's
    // creation.
    for (std::size_t i = 3; i < frame->mBufferSize; i += 4)
        ASSERT_EQ(frame->mBuffer[i], 255) << i;
}

} // namespace
