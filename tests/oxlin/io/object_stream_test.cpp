// Object streams: golden bytes of every record kind, round trips, legacy streams and the stream state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include "oxlin/io/boost_registry.h"
#include "oxlin/io/type_registry.h"
#include "oxlin/core/log.h"
#include "oxlin/core/log_testing.h"
#include "tests/oxlin/io/stream_fixtures.h"

namespace streams_test {
namespace {

using namespace oxlin;
using namespace oxlin::io;

// Names as they appear in the streams: the word "class", a space and the qualified name. They must
// match the registered names exactly, or no factory is found.
const std::string stream_node_name = "class streams_test::Node";
const std::string stream_leaf_name = "class streams_test::Leaf";
const std::string stream_holder_name = "class streams_test::Holder";

// Everything the process-wide log file receives after construction.
class LogTail {
public:
    // Writes a line first, so that the log exists, and remembers its length; text() then returns
    // just what was added later. The filters are reset before that so that earlier settings do not
    // swallow messages.
    LogTail()
    {
        oxlin::testing::reset_log_filters();
        info_log << "-- streams test" << std::endl;
        start_ = read().size();
    }
    // Relies on the log only growing: were it shorter than start_, substr would throw.
    std::string text() const { return read().substr(start_); }

private:
    static std::string read()
    {
        // The file is read through a second handle, so whatever the log stream still buffers must
        // reach the disk first.
        default_log_stream()->flush();
        std::ifstream in(default_log_stream()->buffer()->opened_path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::size_t start_ = 0;
};

TEST(ObjectStreamFormat, WorkedLayoutIsByteExactAndLoadsItsSelfReference)
{
    Arena arena;
    Node* node = new Node("abc");
    // Saving has to remember the object before writing its body, or this loop would recurse
    // without end.
    node->next = node;
    Output out;
    out.stream.write_header();
    out.stream.save_object(node, type_name_of(*node));

    // The first object gets key 2, since 0 stands for null and 1 for an object written anew each
    // time. The length 19 is the body alone: 4 + 3 bytes for the counted name and 12 for the
    // pointer back to key 2.
    const std::string expected =
        header(2) + pointer(2) + new_name(stream_node_name) + u32(19) + counted("abc") + pointer(2);
    EXPECT_EQ(hex(out.bytes()), hex(expected));
    EXPECT_EQ(out.bytes().size(), 64 + stream_node_name.size());

    Input in(expected);
    ASSERT_TRUE(in.stream.read_header());
    Node* loaded = dynamic_cast<Node*>(in.stream.load_object());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name, "abc");
    // The object has to be known under its key before its body is read, or the inner pointer would
    // find nothing.
    EXPECT_EQ(loaded->next, loaded);
    EXPECT_EQ(in.stream.state(), 0u);
    EXPECT_EQ(in.stream.tell(), static_cast<std::int64_t>(expected.size()));
}

TEST(ObjectStreamFormat, NullPointerIsTwelveBytesAndReadsNothingMore)
{
    Output out;
    out.stream.save_object(nullptr, "");
    EXPECT_EQ(hex(out.bytes()), "01 FF FF FF 00 00 00 00 00 00 00 00 ");

    Input in(out.bytes() + "tail");
    // The null record ends the read; the extra bytes stay untouched, as the position 12 shows.
    EXPECT_EQ(in.stream.load_object(), nullptr);
    EXPECT_TRUE(in.stream.good());
    EXPECT_EQ(in.stream.tell(), 12);
}

TEST(ObjectStreamFormat, SecondObjectOfAClassWritesItsIdAndLaterPointersAreBackReferences)
{
    Arena arena;
    Node* b = new Node("b");
    Node* a = new Node("a", b);
    Output out;
    out.stream.write_header();
    out.stream.save_object(a, stream_node_name.c_str());
    // Both objects have been written by now, b inside the body of a, so these two calls add only a
    // 12-byte pointer each.
    out.stream.save_object(a, stream_node_name.c_str());
    out.stream.save_object(b, stream_node_name.c_str());

    const std::string body_b = counted("b") + pointer(0);
    // Lengths nest: the body of b takes 5 + 12 = 17 bytes, and that of a takes 5 + 12 + 4 + 4 + 17
    // = 42. The class name is already known, so b carries its id, 1, in place of the name.
    const std::string body_a = counted("a") + pointer(3) + u32(1) + u32(body_b.size()) + body_b;
    const std::string expected =
        header(2) + pointer(2) + new_name(stream_node_name) + u32(body_a.size()) + body_a + pointer(2) + pointer(3);
    EXPECT_EQ(hex(out.bytes()), hex(expected));

    Input in(expected);
    in.stream.read_header();
    Node* la = dynamic_cast<Node*>(in.stream.load_object());
    ASSERT_NE(la, nullptr);
    // The back references must give the same objects again, not copies.
    EXPECT_EQ(in.stream.load_object(), la);
    EXPECT_EQ(in.stream.load_object(), la->next);
    ASSERT_NE(la->next, nullptr);
    EXPECT_EQ(la->next->name, "b");
    EXPECT_EQ(la->next->next, nullptr);
    EXPECT_EQ(in.stream.state(), 0u);
}

TEST(ObjectStreamFormat, OtherMarkersHaveNoReservedWordAndBareKeysLoseNoBytes)
{
    Arena arena;
    const std::string body = counted("x") + pointer(0);
    // Two other marker values and no marker at all: in each form the key is followed directly by
    // the record. A reader expecting the reserved word of the usual 12-byte pointer would swallow
    // four bytes too many.
    for (const std::string& marker : {u32(0xFFFFFF00u), u32(0xFFFFFF02u), std::string()}) {
        Input in(header(2) + marker + u32(2) + new_name(stream_node_name) + u32(body.size()) + body + marker + u32(2) +
                 counted("after"));
        in.stream.read_header();
        Node* node = dynamic_cast<Node*>(in.stream.load_object());
        ASSERT_NE(node, nullptr) << hex(marker);
        EXPECT_EQ(node->name, "x");
        EXPECT_EQ(in.stream.load_object(), node);
        std::string after;
        // The text lies right behind the back reference, so it comes out whole only if that took
        // exactly its own bytes.
        read_string(in.stream, after);
        EXPECT_EQ(after, "after") << hex(marker);
        EXPECT_EQ(in.stream.state(), 0u);
    }
}

TEST(ObjectStreamFormat, CyclicGraphSurvivesSaveAndLoad)
{
    Arena arena;
    Node* c = new Node("c");
    Node* b = new Node("b", c);
    Node* a = new Node("a", b);
    // Closes the ring. On loading, the body of c refers to a while the body of a is still being
    // read.
    c->next = a;
    Output out;
    out.stream.write_header();
    out.stream.save_object(a, stream_node_name.c_str());

    Input in(out.bytes());
    in.stream.read_header();
    Node* la = dynamic_cast<Node*>(in.stream.load_object());
    ASSERT_NE(la, nullptr);
    ASSERT_NE(la->next, nullptr);
    ASSERT_NE(la->next->next, nullptr);
    EXPECT_EQ(la->next->next->name, "c");
    EXPECT_EQ(la->next->next->next, la);
    // The graph was rebuilt from new objects, not linked to the ones that were saved.
    EXPECT_NE(la, a);
}

TEST(ObjectStreamFormat, AlwaysNewObjectsUseKeyOneAndLoadAsSeparateObjects)
{
    Arena arena;
    Node* node = new Node("x");
    Output out;
    // The last argument asks for a full record each time. Key 1 is not remembered as an identity,
    // so the second call writes the body again, while the class name still shrinks to its id.
    out.stream.save_object(node, stream_node_name.c_str(), true);
    out.stream.save_object(node, stream_node_name.c_str(), true);
    const std::string body = counted("x") + pointer(0);
    EXPECT_EQ(hex(out.bytes()), hex(pointer(1) + new_name(stream_node_name) + u32(body.size()) + body + pointer(1) +
                                    u32(1) + u32(body.size()) + body));

    Input in(out.bytes());
    Object* first = in.stream.load_object();
    Object* second = in.stream.load_object();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // With key 1 in both records the reader cannot tell they came from one object, and so makes
    // two.
    EXPECT_NE(first, second);
}

TEST(ObjectStreamFormat, CountedHoldersShareOneObjectAndOneBlockAfterLoading)
{
    Holder holder;
    holder.first = RefPtr<Leaf>(new Leaf(42));
    // Both holders now share the leaf and its count block, so the stream has to keep two
    // identities: the object and the block.
    holder.second = holder.first;
    Output out;
    out.stream.write_header();
    out.stream.save_object(&holder, type_name_of(holder));
    EXPECT_EQ(holder.first.use_count(), 2) << "the count is restored after saving";

    // The keys follow the order of writing: 2 for the holder, 3 for the leaf, 4 for the count
    // block, which is stored under the name "long". The second holder needs only the pointers 3
    // and 4.
    const std::string leaf = pointer(3) + new_name(stream_leaf_name) + u32(4) + u32(42);
    // The stored count is 0 although two holders exist, because each holder adds itself again on
    // loading.
    const std::string block = pointer(4) + new_name("long") + u32(4) + u32(0);
    const std::string body = leaf + block + pointer(3) + pointer(4);
    const std::string expected = header(2) + pointer(2) + new_name(stream_holder_name) + u32(body.size()) + body;
    EXPECT_EQ(hex(out.bytes()), hex(expected));

    Input in(expected);
    in.stream.read_header();
    std::unique_ptr<Object> loaded(in.stream.load_object());
    auto* copy = dynamic_cast<Holder*>(loaded.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->first.get(), nullptr);
    EXPECT_EQ(copy->first->value, 42);
    EXPECT_EQ(copy->first.get(), copy->second.get());
    // Sharing the leaf is not enough: with separate count blocks the leaf would be deleted twice.
    EXPECT_EQ(copy->first.refs(), copy->second.refs());
    EXPECT_EQ(copy->first.use_count(), 2);
    // Rebuilt from the stored 0 by the two loaded holders.
    EXPECT_EQ(copy->first.refs()->total_count, 2);
    EXPECT_EQ(in.stream.state(), 0u);
}

TEST(ObjectStreamFormat, EmptyHolderWritesTwoNullRecordsAndLoadsEmpty)
{
    Holder holder;
    Output out;
    holder.first.save(out.stream);
    // One null for the object and one for the count block, 24 bytes together; load must read both
    // to stay in step.
    EXPECT_EQ(hex(out.bytes()), hex(pointer(0) + pointer(0)));

    Input in(out.bytes());
    // Starts out filled, so that an empty record has to release what the holder had.
    RefPtr<Leaf> loaded(new Leaf(1));
    loaded.load(in.stream);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(in.stream.good());
}

TEST(ObjectStreamFormat, HoldersOfAnObjectWithoutFactoryLoadEmptyAndReadingGoesOn)
{
    // Two holders of one object whose class has no factory: the first names the object and its count block, the
    // second refers back to both.
    const std::string bytes = header(2) + pointer(2) + new_name("class streams_test::Nobody") + u32(4) + u32(42) +
                              pointer(3) + new_name("long") + u32(4) + u32(0) + pointer(2) + pointer(3) +
                              counted("after");
    Input in(bytes);
    in.stream.read_header();
    RefPtr<Leaf> first(new Leaf(1));
    RefPtr<Leaf> second(new Leaf(2));
    first.load(in.stream);
    second.load(in.stream);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // Incomplete but not failed: the recorded length lets the reader step over the body, so later
    // reads still work.
    EXPECT_EQ(in.stream.state(), state_incomplete);
    std::string after;
    // The text comes out only if both holders used up their object and count records to the last
    // byte.
    read_string(in.stream, after);
    EXPECT_EQ(after, "after");
}

TEST(ObjectStreamFormat, ObjectWithoutCountBlockGetsABlockOfItsOwn)
{
    // An object record followed by a null count record: the object exists but nothing says who
    // counts it.
    const std::string bytes = header(2) + pointer(2) + new_name(stream_leaf_name) + u32(4) + u32(5) + pointer(0);
    Input in(bytes);
    in.stream.read_header();
    RefPtr<Leaf> holder;
    holder.load(in.stream);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->value, 5);
    // The holder has to make a count block of its own, or it would own the leaf without a count to
    // release it by.
    EXPECT_EQ(holder.use_count(), 1);
    EXPECT_EQ(holder.refs()->total_count, 1);
}

TEST(ObjectStreamFormat, SharedPointersToOneObjectLoadAsOneOwnershipGroup)
{
    boost::shared_ptr<Leaf> original(new Leaf(9));
    Output out;
    write_shared_ptr(out.stream, original);
    write_shared_ptr(out.stream, original);
    write_shared_ptr(out.stream, boost::shared_ptr<Leaf>());
    EXPECT_EQ(original.use_count(), 2) << "the stream keeps one while it lives";

    boost::shared_ptr<Leaf> a;
    boost::shared_ptr<Leaf> b;
    boost::shared_ptr<Leaf> none(new Leaf(1));
    {
        // The stream is confined to this block so that the references it keeps for later records
        // are gone before the owners are counted.
        Input in(out.bytes());
        read_shared_ptr(in.stream, a);
        read_shared_ptr(in.stream, b);
        read_shared_ptr(in.stream, none);
        EXPECT_TRUE(in.stream.good());
    }
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->value, 9);
    // Just a and b: two separately built owners would each show 1 and both delete the leaf.
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_FALSE(none);
}

TEST(ObjectStreamValues, StringsAndWideStringsAreCountedLittleEndian)
{
    Output out;
    write_chars(out.stream, std::string("abc"));
    write_chars(out.stream, std::string());
    // The count is in UTF-16 units, not characters: the last character lies beyond 0xFFFF and
    // becomes the pair D83D DE00, so three characters are stored as 4 units.
    write_wchars(out.stream, std::wstring(L"h\u00e9\U0001F600"));
    out.stream.write_pod(std::uint16_t{0x1234}).write_pod(true).write_pod(-2.5).write_pod(std::int64_t{-1});
    // Numbers are stored least significant byte first, and bool takes one byte. The double -2.5
    // has the bits C004 followed by zeros, so it ends in 04 C0.
    EXPECT_EQ(hex(out.bytes()), "03 00 00 00 61 62 63 00 00 00 00 04 00 00 00 68 00 E9 00 3D D8 00 DE "
                                "34 12 01 00 00 00 00 00 00 04 C0 FF FF FF FF FF FF FF FF ");

    Input in(out.bytes());
    std::string text = "old";
    std::string empty = "old";
    std::wstring wide;
    std::uint16_t u16 = 0;
    bool flag = false;
    double real = 0;
    std::int64_t i64 = 0;
    read_string(in.stream, text);
    // A count of 0 must clear the old text, not leave it.
    read_string(in.stream, empty);
    read_wstring(in.stream, wide);
    in.stream.read_pod(u16).read_pod(flag).read_pod(real).read_pod(i64);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(wide, L"h\u00e9\U0001F600");
    EXPECT_EQ(u16, 0x1234);
    EXPECT_TRUE(flag);
    EXPECT_EQ(real, -2.5);
    EXPECT_EQ(i64, -1);
    EXPECT_EQ(in.stream.state(), 0u);
}

TEST(ObjectStreamValues, AllOnesCountReadsAsEmptyAndNothingAfterIt)
{
    // The all-ones count must not be taken as a size: no characters follow it, and the next word
    // already belongs to the next value.
    Input in(u32(0xFFFFFFFFu) + u32(0xFFFFFFFFu) + counted("next"));
    std::string text = "old";
    std::wstring wide = L"old";
    read_string(in.stream, text);
    read_wstring(in.stream, wide);
    EXPECT_EQ(text, "");
    EXPECT_EQ(wide, L"");
    read_string(in.stream, text);
    EXPECT_EQ(text, "next");
}

// A bounded float: the bounds themselves pass; beyond them, and every NaN, fail the stream (throwing where failures
// throw, with words) and leave the value as it was.
TEST(ObjectStreamValues, BoundedFloatsRefuseWhatLiesOutside)
{
    // Copies the bit pattern unchanged, so that infinities and NaNs reach the reader exactly as a
    // stream would hold them.
    const auto bits = [](float value) {
        std::uint32_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        return u32(word);
    };
    // nextafter gives the nearest float above the bound, which shows that the limit is exact. NaN
    // compares false with everything, so a check for values beyond the bounds alone would let it
    // through.
    const struct {
        float in;
        bool kept;
    } cases[] = {
        {0.0f, true},
        {-max_file_coordinate, true},
        {max_file_coordinate, true},
        {std::nextafter(max_file_coordinate, 2 * max_file_coordinate), false},
        {-1e38f, false},
        {std::numeric_limits<float>::infinity(), false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {-std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Input in(bits(c.in));
        float value = 7.0f;
        read_coordinate(in.stream, value);
        EXPECT_EQ(in.stream.good(), c.kept);
        EXPECT_EQ(value, c.kept ? c.in : 7.0f);
    }
    Input in(bits(2e9f));
    // With this mask the same refusal is thrown instead of just being recorded in the state.
    in.stream.exceptions(state_failed);
    float value = 0.0f;
    try {
        read_amount(in.stream, value);
        ADD_FAILURE() << "2e9 was taken as an amount";
    } catch (const Failure& e) {
        EXPECT_NE(std::string(e.what()).find("a number outside its range"), std::string::npos) << e.what();
    }
    // A short read is the stream's own failure, and nothing is read after it.
    Input cut(std::string(2, '\0'));
    // The source has two bytes where a float needs four. The old value 3 lies outside the range 0
    // to 1, so finding it afterwards shows that it was neither overwritten nor clamped.
    value = 3.0f;
    read_float_in(cut.stream, value, 0.0f, 1.0f);
    EXPECT_FALSE(cut.stream.good());
    EXPECT_EQ(value, 3.0f);
}

TEST(ObjectStreamValues, ContainersAreCountedAndMapsKeyOrdered)
{
    Output out;
    write_string_vector(out.stream, {"a", "bc"});
    // Given as k2, k1, but written k1 first, because the map orders its keys; equal maps therefore
    // give equal bytes.
    write_string_map(out.stream, {{"k2", "v2"}, {"k1", "v1"}});
    write_list(out.stream, std::vector<std::int32_t>{7, 8}, [](OStream& s, std::int32_t v) { s.write_pod(v); });
    EXPECT_EQ(hex(out.bytes()), hex(u32(2) + counted("a") + counted("bc") + u32(2) + counted("k1") + counted("v1") +
                                    counted("k2") + counted("v2") + u32(2) + u32(7) + u32(8)));

    // Readers also take the marker count, and a later pair replaces an earlier one with the same key.
    Input in(u32(count_marker) + u32(2) + counted("a") + counted("bc") + u32(3) + counted("k") + counted("1") +
             counted("j") + counted("2") + counted("k") + counted("3"));
    // Both containers start with old contents, which reading has to replace, not extend.
    std::vector<std::string> strings{"stale"};
    std::map<std::string, std::string> map{{"stale", "x"}};
    read_string_vector(in.stream, strings);
    read_string_map(in.stream, map);
    EXPECT_EQ(strings, (std::vector<std::string>{"a", "bc"}));
    // Three pairs were stored but two remain: "k" came first with "1" and last with "3".
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"j", "2"}, {"k", "3"}}));
    EXPECT_TRUE(in.stream.good());
}

TEST(ObjectStreamValues, NewerVersionedBlockIsRefusedWithItsText)
{
    Input in(u32(2) + u32(3));
    // The highest supported version is still accepted; only the 3 after it is refused.
    EXPECT_EQ(read_io_version(in.stream, "ws_version", 2), 2u);
    try {
        read_io_version(in.stream, "ws_version", 2);
        FAIL() << "a newer version must throw";
    } catch (const IOVersionException& e) {
        EXPECT_STREQ(e.what(), "Attempt to load a newer version (3) of io-block ws_version. The maximum supported "
                               "loadable version: 2");
    }
}

TEST(ObjectStreamHeader, FlagsWordDecidesBodyLengthsAndItsLowBitIsIgnored)
{
    Arena arena;
    // No length word between the name and the body, as flags 0 promises. Were the flags misread,
    // the count of the name "x" would be taken for a length.
    const std::string record = pointer(2) + new_name(stream_node_name) + counted("x") + pointer(0);
    for (std::uint32_t stored : {0u, 1u}) {
        Input in(header(stored) + record);
        ASSERT_TRUE(in.stream.read_header());
        EXPECT_EQ(in.stream.flags(), 0u);
        Node* node = dynamic_cast<Node*>(in.stream.load_object());
        ASSERT_NE(node, nullptr) << stored;
        EXPECT_EQ(node->name, "x");
        EXPECT_TRUE(in.stream.good());
    }
    // The bits of 3 are 1 and 2; dropping the lowest leaves 2, the value under which body lengths
    // are recorded.
    Input in(header(3));
    in.stream.read_header();
    EXPECT_EQ(in.stream.flags(), 2u);
}

TEST(ObjectStreamHeader, SourceWithoutMagicIsLegacyAndTheProbeLeavesNoState)
{
    // The magic alone, or with its flags word cut short, is no header either.
    for (const std::string bytes : {"", "ox", "oxli", "oxlin::io::Str", "oxlin::io::StreaX\2\0\0\0", "abcdefghij",
                                    "oxlin::io::Stream", "oxlin::io::Stream\2\1"}) {
        Input in(bytes);
        // Lacking a header is not an error: the call succeeds and the stream is read as a legacy
        // one.
        EXPECT_TRUE(in.stream.read_header()) << bytes;
        EXPECT_EQ(in.stream.state(), 0u) << bytes;
        // The probe has to give back the bytes it took, since in a legacy stream they are already
        // data. Running out of bytes while probing must not count as a failed read either.
        EXPECT_EQ(in.stream.tell(), 0) << bytes;
        EXPECT_EQ(in.stream.flags() & flag_lengths, 0u) << bytes;
        EXPECT_NE(dynamic_cast<Registry1*>(in.stream.registry()), nullptr) << bytes;
    }
}

TEST(ObjectStreamHeader, LegacyStreamsUseTheLegacyFactoryRecordBothWays)
{
    Arena arena;
    // Written with the legacy registry and no header: new names as u32 n + name, known ones as u32 0 + id.
    Node* b = new Node("b");
    Node* a = new Node("a", b);
    // Declared before the stream that is given its address, so that it is destroyed after it.
    Registry1 legacy;
    Output out;
    out.stream.init(&out.buffer, &legacy);
    // Without the length flag no body length is written, which is also what a reader assumes when
    // it finds no header.
    out.stream.set_flags(0);
    out.stream.save_object(a, stream_node_name.c_str());
    EXPECT_EQ(hex(out.bytes()), hex(pointer(2) + counted(stream_node_name) + counted("a") + pointer(3) + u32(0) +
                                    u32(1) + counted("b") + pointer(0)));

    // An older file: bare keys without markers.
    const std::string old = u32(2) + counted(stream_node_name) + counted("a") + u32(3) + u32(0) + u32(1) +
                            counted("b") + u32(0) + counted("after");
    // The same graph with pointer markers and with bare keys; the reader has to recognise both
    // without being told.
    for (const std::string& bytes : {out.bytes(), old}) {
        Input in(bytes);
        ASSERT_TRUE(in.stream.read_header());
        Node* la = dynamic_cast<Node*>(in.stream.load_object());
        ASSERT_NE(la, nullptr);
        ASSERT_NE(la->next, nullptr);
        EXPECT_EQ(la->name + la->next->name, "ab");
        EXPECT_TRUE(in.stream.good());
    }
    Input in(old);
    in.stream.read_header();
    in.stream.load_object();
    std::string after;
    read_string(in.stream, after);
    EXPECT_EQ(after, "after") << "a bare key loses none of the bytes after it";
}

TEST(ObjectStreamState, UnknownFactoryIsSkippedWithLengthsAndFailsWithout)
{
    Arena arena;
    LogTail log;
    const std::string unknown = "class streams_test::Nobody";
    // The second record names the unknown class by id 1, so a name without a factory takes an id
    // like the others. The node's length 18 is 4 + 2 for "ok" and 12 for a pointer to key 2, the
    // first skipped object.
    const std::string records = pointer(2) + new_name(unknown) + u32(5) + "12345" + pointer(3) + u32(1) + u32(2) +
                                "xy" + pointer(4) + new_name(stream_node_name) + u32(18) + counted("ok") + pointer(2) +
                                pointer(2);
    Input in(header(2) + records);
    in.stream.read_header();
    EXPECT_EQ(in.stream.load_object(), nullptr);
    // Skipping sets only the incomplete state, so reading can go on to the records behind it.
    EXPECT_EQ(in.stream.state(), state_incomplete);
    EXPECT_EQ(in.stream.load_object(), nullptr);
    Node* node = dynamic_cast<Node*>(in.stream.load_object());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "ok");
    EXPECT_EQ(node->next, nullptr) << "a back-reference to a skipped object reads null";
    EXPECT_EQ(in.stream.load_object(), nullptr);
    EXPECT_EQ(in.stream.state(), state_incomplete);
    const std::string text = log.text();
    EXPECT_NE(text.find("`class streams_test::Nobody' factory not found."), std::string::npos) << text;
    // Two objects of the unknown class were skipped; first and last match coincide only if the
    // warning appears once.
    EXPECT_EQ(text.find("factory not found"), text.rfind("factory not found")) << "warned once per name";
    EXPECT_NE(text.find("Object skipped."), std::string::npos);

    Input masked(header(2) + records);
    masked.stream.read_header();
    // The same skip throws once the incomplete state is in the mask, for callers that cannot
    // accept gaps.
    masked.stream.exceptions(state_no_buffer | state_failed | state_incomplete);
    EXPECT_THROW(masked.stream.load_object(), Failure);

    // With flags 0 no body length is recorded, so the reader cannot know where the unknown object
    // ends and has to fail.
    Input without(header(0) + records);
    without.stream.read_header();
    EXPECT_EQ(without.stream.load_object(), nullptr);
    EXPECT_TRUE(without.stream.failed());
    EXPECT_NE(log.text().find("Failed to skip object."), std::string::npos);
}

TEST(ObjectStreamState, BodyReadingLessOrMoreThanRecordedFailsTheStream)
{
    LogTail log;
    // The last row is the length a writer leaves when it cannot patch it.
    const struct {
        // Added to what the body should read: -4 stops short of the recorded 8 bytes, and 4 runs
        // past them. Three words follow in the stream, so even the long read finds real bytes and
        // the failure comes from comparing lengths.
        int extra;
        std::uint32_t length;
    } cases[] = {{-4, 8}, {4, 8}, {0, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        Skewed::extra = c.extra;
        const std::string bytes =
            header(2) + pointer(2) + new_name("class streams_test::Skewed") + u32(c.length) + u32(7) + u32(8) + u32(9);
        Input in(bytes);
        in.stream.read_header();
        std::unique_ptr<Object> object(in.stream.load_object());
        EXPECT_NE(object, nullptr) << "the object is still returned";
        EXPECT_EQ(in.stream.state(), state_no_buffer | state_failed) << c.extra << " " << c.length;
    }
    // The setting is static, so it must be put back for the tests that come later.
    Skewed::extra = 0;
    const std::string text = log.text();
    EXPECT_NE(text.find("Object: class streams_test::Skewed - loaded less than must"), std::string::npos) << text;
    EXPECT_NE(text.find("Object: class streams_test::Skewed - loaded more than must"), std::string::npos) << text;
}

TEST(ObjectStreamState, MaskDecidesWhetherFailuresThrow)
{
    Input quiet(u32(1));
    std::uint32_t value = 0;
    std::uint64_t wide = 7;
    // The first read uses up the four bytes, so the second finds none of the eight it needs.
    quiet.stream.read_pod(value).read_pod(wide);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(wide, 7u) << "a failed read leaves its destination unchanged";
    EXPECT_EQ(quiet.stream.state(), state_short | state_failed);
    quiet.stream.read_pod(value);
    EXPECT_EQ(quiet.stream.state(), state_short | state_failed) << "a failed stream reads nothing more";

    Input loud(u32(1));
    loud.stream.exceptions(state_failed);
    loud.stream.read_pod(value);
    // Nothing is left to read; with the mask set, the short read surfaces as an exception at the
    // call itself.
    EXPECT_THROW(loud.stream.read_pod(value), Failure);

    IStream unattached;
    // Without a buffer the stream is marked from the start, but a read has to be tried before it
    // counts as failed.
    EXPECT_EQ(unattached.state(), state_no_buffer);
    unattached.read_pod(value);
    EXPECT_EQ(unattached.state(), state_no_buffer | state_failed);
    EXPECT_EQ(unattached.tell(), -1);
}

TEST(ObjectStreamState, WritesStopOnceTheStreamFailed)
{
    // A sink that takes 6 bytes.
    struct Small : std::streambuf {
        char data[6];
        // The put area is the whole store. When it is full the inherited overflow refuses more, so
        // a second word finds room for only two of its four bytes.
        Small() { setp(data, data + sizeof data); }
    } sink;
    OStream out(&sink);
    out.write_pod(std::uint32_t{1});
    EXPECT_TRUE(out.good());
    out.write_pod(std::uint32_t{2});
    EXPECT_EQ(out.state(), state_short | state_failed);
    EXPECT_FALSE(out.write("x", 1));
    // A failed writer reports -1 instead of a position.
    EXPECT_EQ(out.tell(), -1);
}

TEST(ObjectStreamState, WriterThatCannotTellItsPositionRecordsNoLengths)
{
    // A sink without seeking, as a pipe would be.
    struct Sink : std::streambuf {
        std::string bytes;
        // With no put area set up, characters arrive here. Seeking is left to the base class,
        // which refuses it, so the stream cannot learn its position.
        int_type overflow(int_type c) override
        {
            bytes.push_back(static_cast<char>(c));
            return c;
        }
    } sink;
    Arena arena;
    OStream out(&sink);
    ASSERT_TRUE(out.write_header());
    out.save_object(new Node("x"), stream_node_name.c_str());
    // Lengths are filled in by going back after the body, which is impossible here. The header
    // therefore says 0 and no length word appears, so a reader still parses the stream correctly.
    EXPECT_EQ(hex(sink.bytes), hex(header(0) + pointer(2) + new_name(stream_node_name) + counted("x") + pointer(0)));
}

TEST(ObjectStreamState, ExceptionFromABodyMarksTheWriterAndPassesOn)
{
    struct Failing : Object {
        // Throws an exception that is not one of the stream's own; it must reach the caller with
        // its type intact even though no mask is set.
        void save(OStream&) const override { throw std::runtime_error("body"); }
        void load(IStream&) override {}
    } failing;
    Output out;
    EXPECT_THROW(out.stream.save_object(&failing, "class streams_test::Failing"), std::runtime_error);
    // The record is already partly written, so the stream is marked failed and further writes are
    // refused.
    EXPECT_EQ(out.stream.state(), state_no_buffer | state_failed);

    IStream unattached;
    EXPECT_THROW(unattached.read_header(), Failure) << "a stream without a buffer cannot be probed";
}

} // namespace
} // namespace streams_test
