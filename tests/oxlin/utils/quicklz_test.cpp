/*
 * Sends noise, runs, image-like pixels and text through the compressor and back, and checks the
 * header that describes each block. Codec owns one state for each direction and reuses it from
 * block to block, so leftovers of an earlier block must not change a later one. The decompressor
 * is not told the size of the output, so the caller has to provide room for the size the header
 * claims. The last tests hand it damaged headers and payloads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "oxlin/utils/quicklz.h"

namespace {

struct Codec {
    std::unique_ptr<Kite::QuickLzCompressState> compress_state = std::make_unique<Kite::QuickLzCompressState>();
    std::unique_ptr<Kite::QuickLzDecompressState> decompress_state = std::make_unique<Kite::QuickLzDecompressState>();

    std::vector<char> compress(const std::vector<unsigned char>& input)
    {
        // The compressor is not told the buffer's size, so the block needs room for the largest
        // result, the input plus quicklz_overhead, and is cut to the returned length afterwards.
        std::vector<char> block(input.size() + Kite::quicklz_overhead);
        const unsigned n = Kite::QuickLzCompress(input.data(), block.data(), static_cast<unsigned>(input.size()),
                                                 compress_state.get());
        block.resize(n);
        return block;
    }

    // Compresses, checks the header and the size bound, and decompresses.
    void round_trip(const std::vector<unsigned char>& input, bool expect_compressed)
    {
        const std::vector<char> block = compress(input);
        ASSERT_FALSE(block.empty());
        ASSERT_LE(block.size(), input.size() + Kite::quicklz_overhead);
        EXPECT_EQ(Kite::QuickLzCompressedSize(block.data()), block.size());
        EXPECT_EQ(Kite::QuickLzDecompressedSize(block.data()), input.size());
        const unsigned char flags = static_cast<unsigned char>(block[0]);
        // The upper six bits are the same in these blocks. Bit 0 tells compressed from stored and
        // bit 1 the long header from the short one: a compressed block with a short header starts
        // with 0x45.
        EXPECT_EQ(flags & 0xFC, 0x44);
        EXPECT_EQ((flags & 1) != 0, expect_compressed);
        if (expect_compressed) {
            EXPECT_LT(block.size(), input.size());
        }
        std::vector<unsigned char> output(input.size());
        ASSERT_EQ(Kite::QuickLzDecompress(block.data(), output.data(), decompress_state.get()), input.size());
        EXPECT_TRUE(output == input);
    }
};

std::vector<unsigned char> random_bytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(gen());
    return v;
}

// An image-like buffer: runs of pixels with gradients and repeated rows.
std::vector<unsigned char> image_bytes(int width, int height)
{
    std::vector<unsigned char> v;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Squares of 16 x 16 pixels alternate: at x = 20, y = 0 the sum is 1, so the pixel
            // lies outside and its first byte is 20.
            const bool inside = (x / 16 + y / 16) % 2 == 0;
            v.push_back(static_cast<unsigned char>(inside ? 200 : x));
            v.push_back(static_cast<unsigned char>(y));
            v.push_back(static_cast<unsigned char>(inside ? 40 : 0));
            v.push_back(255);
        }
    return v;
}

TEST(QuickLz, HeaderSizeDependsOnTheInputSize)
{
    Codec codec;
    for (const auto& [size, header] : {std::pair{215u, 3u}, std::pair{216u, 9u}}) {
        const std::vector<char> zeros = codec.compress(std::vector<unsigned char>(size, 0));
        EXPECT_EQ(Kite::QuickLzHeaderSize(zeros.data()), header);
        EXPECT_EQ(static_cast<unsigned char>(zeros[0]), header == 3 ? 0x45 : 0x47);
        const std::vector<char> noise = codec.compress(random_bytes(size, size));
        // Noise is stored as it is behind the header: 215 bytes make 3 + 215 = 218, and 216 make 9
        // + 216 = 225.
        EXPECT_EQ(noise.size(), header + size);
        EXPECT_EQ(static_cast<unsigned char>(noise[0]), header == 3 ? 0x44 : 0x46);
    }
}

TEST(QuickLz, EmptyInputGivesNoBlock)
{
    Codec codec;
    char out[8] = {1, 2, 3};
    EXPECT_EQ(Kite::QuickLzCompress("", out, 0, codec.compress_state.get()), 0u);
    EXPECT_EQ(out[0], 1);
}

TEST(QuickLz, RoundTrips)
{
    // The closing loop takes the lengths 1, 8, 15 and so on up to 295: 8 is stored, 15 is
    // compressed, and the step from 211 to 218 crosses the header change at 216.
    Codec codec;
    codec.round_trip(random_bytes(100000, 1), false);
    codec.round_trip(random_bytes(1, 2), false);
    codec.round_trip(std::vector<unsigned char>(1 << 20, 0), true);
    codec.round_trip(image_bytes(256, 128), true);
    std::vector<unsigned char> text;
    for (int i = 0; i < 3000; ++i)
        for (char c : std::string("the quick brown fox ") + std::to_string(i % 97))
            text.push_back(static_cast<unsigned char>(c));
    codec.round_trip(text, true);
    // Mostly repetitive with random patches: matches of every length next to literals.
    std::vector<unsigned char> mixed = image_bytes(64, 64);
    const std::vector<unsigned char> noise = random_bytes(mixed.size(), 3);
    // 97 is one more than a multiple of 4, so each patch starts one colour channel further than
    // the one before.
    for (std::size_t i = 0; i < mixed.size(); i += 97)
        for (std::size_t j = i; j < i + 5 && j < mixed.size(); ++j)
            mixed[j] = noise[j];
    codec.round_trip(mixed, true);
    // Short inputs around the tail and header limits, reusing the same states.
    for (std::size_t n = 1; n < 300; n += 7)
        codec.round_trip(std::vector<unsigned char>(n, 'a'), n >= 15);
}

TEST(QuickLz, CorruptBlockIsRefused)
{
    Codec codec;
    // Below 216 bytes the header is short: byte 1 holds the block size and byte 2 the decompressed
    // size.
    const std::vector<unsigned char> input(200, 'z');
    std::vector<char> cut = codec.compress(input);
    ASSERT_EQ(cut[0], 0x45);
    std::vector<unsigned char> output(input.size());
    cut[1] = static_cast<char>(cut[1] - 2); // the block size no longer covers the payload
    EXPECT_EQ(Kite::QuickLzDecompress(cut.data(), output.data(), codec.decompress_state.get()), 0u);
    std::vector<char> stored = codec.compress(random_bytes(50, 9));
    stored[2] = 60; // claims more than it stores
    // The output has room for the claimed 60 bytes, so the claim itself is what gets the block
    // refused.
    output.resize(60);
    EXPECT_EQ(Kite::QuickLzDecompress(stored.data(), output.data(), codec.decompress_state.get()), 0u);
}

} // namespace

namespace {

TEST(QuickLz, GarbagePayloadStaysInsideItsBuffers)
{
    Codec codec;
    std::vector<unsigned char> output(300);
    for (unsigned seed = 0; seed < 300; ++seed) {
        std::vector<unsigned char> bytes = random_bytes(120, seed);
        // A consistent short header: compressed, 120 bytes in the block, and 215 to come out,
        // which fit into the 300 of output.
        bytes[0] = 0x45;
        bytes[1] = 120;
        bytes[2] = 215;
        // Words that keep the end marker make the decoder walk further into the payload.
        if (seed % 2 == 0)
            bytes[6] |= 0x80;
        const unsigned n = Kite::QuickLzDecompress(reinterpret_cast<const char*>(bytes.data()), output.data(),
                                                   codec.decompress_state.get());
        EXPECT_TRUE(n == 0 || n == 215);
    }
}

} // namespace
