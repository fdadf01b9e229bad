// Vertex buffers and the shader records' stream form.
#include <gtest/gtest.h>

#include <sstream>

#include "d3d/resources/shaders.h"
#include "d3d/resources/vertex_buffer.h"
#include "oxlin/io/stream.h"
#include "tests/d3d/device/device_fixture.h"

namespace d3d = oxlin::g::d3d;
namespace t = ox_test::t;

namespace {

using VertexBuffers = ox_test::DeviceTest;

TEST_F(VertexBuffers, SizesRoundUpAndTheWritePositionMovesOnlyWithAppendLocks)
{
    start();
    // Sizes go up to the next multiple of 32 and exact multiples stay: 33 becomes 64, 32 stays 32,
    // and 400500 becomes 400512.
    for (auto [asked, size] :
         {std::pair{33u, 64u}, std::pair{32u, 32u}, std::pair{1u, 32u}, std::pair{400500u, 400512u}}) {
        d3d::VertexBuffer b(device.get());
        b.init(asked, 0, D3DPOOL_DEFAULT);
        EXPECT_EQ(b.size(), size) << asked;
    }
    d3d::VertexBuffer buffer(device.get());
    buffer.init(33, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
    t::clear_calls();
    // The first lock makes the Direct3D buffer, with the rounded size of 64 and not the 33 asked
    // for. Without append flags the write position stays at 0.
    ASSERT_NE(buffer.lock(0, 16, 0), nullptr);
    EXPECT_EQ(t::call_texts("CreateVertexBuffer"), (std::vector<std::string>{"CreateVertexBuffer(64, 8, 0, 0)"}));
    EXPECT_EQ(buffer.lock_count(), 1u);
    EXPECT_EQ(buffer.write_position(), 0u);
    buffer.unlock();
    EXPECT_EQ(buffer.lock_count(), 0u);
    buffer.lock(16, 16, D3DLOCK_NOOVERWRITE);
    buffer.unlock();
    // An append lock moves the position to its own end: offset 16 plus size 16 is 32. The discard
    // lock below starts over at 0 and leaves it at 8.
    EXPECT_EQ(buffer.write_position(), 32u);
    buffer.lock(0, 8, D3DLOCK_DISCARD);
    buffer.unlock();
    EXPECT_EQ(buffer.write_position(), 8u);

    // Made again after a loss, where it was.
    buffer.free();
    EXPECT_EQ(buffer.buffer(), nullptr);
    t::clear_calls();
    // Flags of 0 again, so the position keeps its 8 from before the loss and does not go to 8 + 8
    // = 16.
    buffer.lock(8, 8, 0);
    buffer.unlock();
    EXPECT_EQ(calls("CreateVertexBuffer"), 1u);
    EXPECT_EQ(buffer.write_position(), 8u);
    // Puts the position at the end of the buffer, 64, and not at 0, so no room is left behind it
    // for appending.
    buffer.rewind();
    EXPECT_EQ(buffer.write_position(), 64u);

    // A failed lock counts nothing.
    t::fail_call("VertexBuffer::Lock", 1, D3DERR_INVALIDCALL);
    // This error throws, and neither the lock count nor the position may change first, or the
    // position would now read 8.
    EXPECT_THROW(buffer.lock(0, 8, D3DLOCK_DISCARD), oxlin::Exception);
    EXPECT_EQ(buffer.lock_count(), 0u);
    EXPECT_EQ(buffer.write_position(), 64u);

    // Stream 0 whatever the stream asked; an equal binding is skipped.
    t::clear_calls();
    // The arguments are stream, stride and offset. Direct3D takes the offset before the stride, so
    // 16 comes last in the recorded call.
    buffer.bind_stream(3, 16, 0);
    buffer.bind_stream(3, 16, 0);
    EXPECT_EQ(t::call_texts("SetStreamSource"),
              (std::vector<std::string>{"SetStreamSource(0, " + id(buffer.buffer()) + ", 0, 16)"}));
}

std::string bytes_of(const d3d::ShadersDictionary& dictionary)
{
    // Declared before the stream that writes into it, so it is still there when the stream is
    // destroyed.
    std::stringbuf buffer;
    oxlin::io::OStream out;
    out.init(&buffer);
    dictionary.save(out);
    return buffer.str();
}

bool load(d3d::ShadersDictionary& dictionary, const std::string& bytes)
{
    std::stringbuf buffer(bytes);
    oxlin::io::IStream in;
    in.init(&buffer);
    dictionary.load(in);
    // Tells whether the stream was read without failing. What was read before a failure stays in
    // the dictionary.
    return in.good();
}

// All 15 values are the same, so a key made of a repeated byte is a plain run of 60 equal bytes in
// the stream.
d3d::ShaderType key(std::uint32_t fill)
{
    d3d::ShaderType k;
    k.values.fill(fill);
    return k;
}

TEST(ShadersDictionary, StreamForm)
{
    d3d::ShadersDictionary empty;
    EXPECT_EQ(bytes_of(empty), std::string("\0\0\0\0\0", 5));

    d3d::ShadersDictionary one;
    one.pairs[key(0x11111111u)].reset(new d3d::ShaderPair);
    const std::string saved = bytes_of(one);
    d3d::ShadersDictionary read;
    // An old entry under another key. The size of 1 after loading shows that load replaces the
    // contents and does not add to them.
    read.pairs[key(7)] = oxlin::RefPtr<d3d::ShaderPair>(new d3d::ShaderPair);
    ASSERT_TRUE(load(read, saved));
    ASSERT_EQ(read.pairs.size(), 1u);
    EXPECT_TRUE(read.pairs.begin()->second);
    EXPECT_EQ(read.pairs.begin()->first, key(0x11111111u));
    EXPECT_EQ(bytes_of(read), saved);

    // Two keys made equal in the stream: the later entry (with a pair) replaces the earlier one (without).
    d3d::ShadersDictionary two;
    // Indexing alone makes an entry with a null pair. The map is sorted, so this smaller key is
    // written first.
    two.pairs[key(0x11111111u)];
    two.pairs[key(0x22222222u)].reset(new d3d::ShaderPair);
    std::string doubled = bytes_of(two);
    // 15 values of 4 bytes each. Since the bytes are all equal, the search does not depend on
    // their order.
    const std::string later(60, '\x22'), earlier(60, '\x11');
    const auto at = doubled.find(later);
    ASSERT_NE(at, std::string::npos);
    // Both runs have the same length, so everything after the key keeps its place.
    doubled.replace(at, 60, earlier);
    d3d::ShadersDictionary merged;
    ASSERT_TRUE(load(merged, doubled));
    ASSERT_EQ(merged.pairs.size(), 1u);
    EXPECT_TRUE(merged.pairs.at(key(0x11111111u)));

    // A cut stream keeps the entries read whole and stops.
    const std::string cut = bytes_of(two).substr(0, at + 30);
    d3d::ShadersDictionary partial;
    EXPECT_FALSE(load(partial, cut));
    EXPECT_EQ(partial.pairs.size(), 1u);
    EXPECT_EQ(partial.pairs.count(key(0x11111111u)), 1u);
}

TEST(ShaderType, OrderComparesTheValuesInTurnAsUnsigned)
{
    d3d::ShaderType a, b;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    // The last of the 15 values, which decides only because all those before it are equal.
    b.values[14] = 1;
    EXPECT_TRUE(a < b);
    // Earlier than index 14, so it outweighs it. As a signed number it would be -1 and make a the
    // smaller one.
    a.values[3] = 0xFFFFFFFFu;
    EXPECT_TRUE(b < a);
    // Index 0 comes before all others, so 1 against 0 there beats the large value at index 3.
    b.values[0] = 1;
    EXPECT_TRUE(a < b);

    std::stringbuf buffer;
    oxlin::io::OStream out;
    out.init(&buffer);
    b.save(out);
    // One leading zero byte and 15 values of 4 bytes. The value 1 is stored with its low byte
    // first.
    EXPECT_EQ(buffer.str().size(), 61u);
    EXPECT_EQ(buffer.str()[0], '\0');
    EXPECT_EQ(buffer.str().substr(1, 4), std::string("\1\0\0\0", 4));
}

TEST(ShadersDictionary, PairsAreMadeByTheirName)
{
    // The expected text has the word class and the full namespace in it, so a bare type name would
    // not match.
    EXPECT_STREQ(oxlin::type_name_of(d3d::ShaderPair{}), "class oxlin::g::d3d::ShaderPair");
}

} // namespace
