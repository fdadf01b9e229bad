// Factory registries, factories and names, damaged input and the file streams.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "oxlin/core/allocator.h"
#include "oxlin/io/fstream.h"
#include "oxlin/io/type_registry.h"
#include "tests/oxlin/io/stream_fixtures.h"
#include "tests/support/temp_dir.h"

namespace streams_test {
namespace {

using namespace oxlin;
using namespace oxlin::io;

// These must match the names the fixtures register, keyword included, because the tests build
// stream bytes from them. StaticRegistrationsAreAllThere checks the match.
const std::string node_name = "class streams_test::Node";
const std::string leaf_name = "class streams_test::Leaf";
const std::string holder_name = "class streams_test::Holder";
constexpr unsigned system_mask = state_no_buffer | state_failed | state_incomplete;

// Frees whatever a load returned (nodes belong to the arena).
void dispose(Object* object)
{
    // A null object fails the cast too, and deleting null does nothing. A Node must stay alive
    // here, since the arena deletes each node that is still in the live set.
    if (!dynamic_cast<Node*>(object))
        delete object;
}

TEST(FactoryRegistry, NamesOfUpTo4096BytesAreReadAndLongerOrEmptyOnesFailWithTheirLength)
{
    const std::string longest(4096, 'n');
    // No factory has this name, so the reader skips the recorded body, here 0 bytes long, and
    // returns null without a failure bit.
    Input accepted(header(2) + pointer(2) + new_name(longest) + u32(0));
    accepted.stream.read_header();
    EXPECT_EQ(accepted.stream.load_object(), nullptr);
    EXPECT_EQ(accepted.stream.state(), state_incomplete) << "unknown but valid: skipped";

    // The range is 1 to 4096, so 0 and 4097 lie just outside it. 5000 bytes follow, so 4097 is
    // refused for its value and not for a shortage of data.
    for (std::uint32_t length : {0u, 4097u, 0xFFFFFFFFu}) {
        Input in(header(2) + pointer(2) + u32(0) + u32(length) + std::string(5000, 'n'));
        in.stream.read_header();
        in.stream.exceptions(system_mask);
        try {
            in.stream.load_object();
            FAIL() << length;
        } catch (const Failure& e) {
            EXPECT_EQ(std::string(e.what()).find("Invalid factory name length (" + std::to_string(length) + ")."), 0u)
                << e.what();
        }
    }
}

TEST(FactoryRegistry, IdsBeyondTheNamesReadAreInvalid)
{
    // Default registry: an id other than 0 must name a name already read; legacy: the id after the 0 word.
    const std::string cases[] = {
        header(2) + pointer(2) + u32(1) + u32(0),
        header(2) + pointer(2) + new_name(node_name) + u32(17) + counted("a") + pointer(0) + pointer(3) + u32(2),
        pointer(2) + u32(0) + u32(0),
    };
    for (const std::string& bytes : cases) {
        Arena arena;
        Input in(bytes);
        in.stream.read_header();
        in.stream.exceptions(system_mask);
        // Loads repeat until one throws. In the second case the first load succeeds: its 17 bytes
        // are a counted "a" (4 + 1) and a null pointer (12). The next record then asks for name 2
        // when one name has been read.
        try {
            while (true)
                in.stream.load_object();
        } catch (const Failure& e) {
            EXPECT_NE(std::string(e.what()).find("while loading object. There are "), std::string::npos) << e.what();
        }
    }
}

TEST(FactoryRegistry, EveryStreamNumbersItsNamesFromOne)
{
    Arena arena;
    Node* node = new Node("n");
    for (int i = 0; i < 2; ++i) {
        Output out;
        out.stream.save_object(node, node_name.c_str());
        // Ids mean nothing outside their own stream, so the second output must spell the name in
        // full again. The name starts at byte 12 because no header was written and the pointer
        // before it takes 4 + 4 + 4 bytes.
        EXPECT_EQ(out.bytes().substr(12, 8 + node_name.size()), new_name(node_name)) << i;
    }
}

TEST(FactoryRegistry, EmptyFactoryNameOnWritingIsAProgrammingError)
{
    Arena arena;
    Node* node = new Node("n");
    Output out;
    EXPECT_THROW(out.stream.save_object(node, ""), Exception);
    // Declared before the output, so the registry outlives the stream that is given its address.
    Registry1 legacy;
    Output old;
    old.stream.init(&old.buffer, &legacy);
    EXPECT_THROW(old.stream.save_object(node, nullptr), Failure);
}

TEST(FactoryRegistry, ReferenceToAnEntryOfAnotherKindIsRefused)
{
    // The second holder names the count block (key 4) as its object.
    const std::string leaf = pointer(3) + new_name(leaf_name) + u32(4) + u32(42);
    const std::string block = pointer(4) + new_name("long") + u32(4) + u32(0);
    // Each holder is stored as an object pointer followed by a count block pointer. The first
    // holder is key 3 with block 4, the second is key 4 with block 4.
    const std::string body = leaf + block + pointer(4) + pointer(4);
    Input in(header(2) + pointer(2) + new_name(holder_name) + u32(body.size()) + body);
    in.stream.read_header();
    std::unique_ptr<Object> loaded(in.stream.load_object());
    EXPECT_TRUE(in.stream.failed());
    auto* holder = dynamic_cast<Holder*>(loaded.get());
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->second);
}

TEST(FactoryRegistry, CountBlockOfAnotherObjectIsRefused)
{
    // The second holder's new object names the first object's count block (key 4).
    const std::string body = pointer(3) + new_name(leaf_name) + u32(4) + u32(1) + pointer(4) + new_name("long") +
                             u32(4) + u32(0) + pointer(5) + u32(2) + u32(4) + u32(2) + pointer(4);
    // Names get ids in the order they are read: Holder 1, Leaf 2, long 3. So key 5 with id 2 is a
    // new Leaf of length 4 and value 2, and the closing pointer(4) names the block that already
    // counts key 3.
    Input in(header(2) + pointer(2) + new_name(holder_name) + u32(body.size()) + body);
    in.stream.read_header();
    std::unique_ptr<Object> loaded(in.stream.load_object());
    EXPECT_TRUE(in.stream.failed());
    auto* holder = dynamic_cast<Holder*>(loaded.get());
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->first && holder->second);
    EXPECT_NE(holder->first.refs(), holder->second.refs()) << "each object keeps a block of its own";
    EXPECT_EQ(holder->second->value, 2);
}

TEST(FactoryRegistry, ObjectMetBeforeWithANewCountBlockIsRefused)
{
    // The second holder refers back to the object but brings a count block of its own (key 5): two blocks would
    // each dispose the one object.
    const std::string body = pointer(3) + new_name(leaf_name) + u32(4) + u32(1) + pointer(4) + new_name("long") +
                             u32(4) + u32(0) + pointer(3) + pointer(5) + u32(3) + u32(4) + u32(0);
    // Key 5 carries id 3, the name long, so it is a well-formed block in itself. It is refused
    // because key 3 already has block 4.
    Input in(header(2) + pointer(2) + new_name(holder_name) + u32(body.size()) + body);
    in.stream.read_header();
    std::unique_ptr<Object> loaded(in.stream.load_object());
    EXPECT_TRUE(in.stream.failed());
    auto* holder = dynamic_cast<Holder*>(loaded.get());
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->first);
    EXPECT_EQ(holder->first->value, 1);
    // A count of 1 shows that the refused second holder took no share, so the leaf is deleted
    // once, with the first holder.
    EXPECT_EQ(holder->first.use_count(), 1);
    EXPECT_FALSE(holder->second);
}

// Damaged and hostile input: every case fails the stream cleanly with the mask 0, and throws oxlin::io::Failure
// with the files' mask.
TEST(DamagedInput, EveryCaseFailsCleanly)
{
    // Both holders share one Leaf here, and the body is well formed. The table records its length
    // as 10 bytes, fewer than the 12 of its first pointer.
    const std::string holder_body = pointer(3) + new_name(leaf_name) + u32(4) + u32(42) + pointer(4) +
                                    new_name("long") + u32(4) + u32(0) + pointer(3) + pointer(4);
    const std::string second_block = pointer(3) + new_name(leaf_name) + u32(4) + u32(1) + pointer(4) +
                                     new_name("long") + u32(4) + u32(0) + pointer(3) + pointer(5) + u32(3) + u32(4) +
                                     u32(0);
    // Records after header(0) have no length word between name and body, unlike those after
    // header(2). The loop chains keys 2 to 2001: the first record spells the class name, the later
    // ones use id 1, and each load nests inside the one before.
    std::string deep = header(0);
    for (int i = 0; i < 2000; ++i)
        deep += pointer(2 + i) + (i == 0 ? new_name(node_name) : u32(1)) + counted("d");
    deep += pointer(0); // well-formed: only its depth is refused
    // The length words are chosen apart from the data that follows, for example 1000 bytes to skip
    // with 4 present, or a string count of 0x7FFFFFFF before three characters.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut in the marker", header(2) + "\1\xFF"},
        {"cut after the marker", header(2) + u32(0xFFFFFF01u)},
        {"cut in the name", header(2) + pointer(2) + u32(0) + u32(30) + "class"},
        {"unknown id", header(2) + pointer(2) + u32(9)},
        {"huge string count", header(2) + pointer(2) + new_name(node_name) + u32(20) + u32(0x7FFFFFFF) + "abc"},
        {"length not available", header(2) + pointer(2) + new_name("class Nobody") + u32(0xFFFFFFFFu) + "abcd"},
        {"skip beyond the end", header(2) + pointer(2) + new_name("class Nobody") + u32(1000) + "abcd"},
        {"block of the wrong size", header(2) + pointer(2) + new_name(holder_name) + u32(60) + pointer(3) +
                                        new_name(leaf_name) + u32(4) + u32(1) + pointer(4) + new_name("long") + u32(8) +
                                        u32(0) + u32(0)},
        {"block length beyond the end", header(2) + pointer(2) + new_name(holder_name) + u32(60) + pointer(3) +
                                            new_name(leaf_name) + u32(4) + u32(1) + pointer(4) + new_name("long") +
                                            u32(4) + "\0"},
        {"body longer than recorded", header(2) + pointer(2) + new_name(holder_name) + u32(10) + holder_body},
        {"nesting without end", deep},
        {"object met before with a new count block",
         header(2) + pointer(2) + new_name(holder_name) + u32(second_block.size()) + second_block},
        {"holder naming an object of another class", header(2) + pointer(2) + new_name(holder_name) + u32(84) +
                                                         pointer(3) + u32(1) + u32(48) + pointer(0) + pointer(0) +
                                                         pointer(0) + pointer(0) + pointer(0)},
    };
    for (const auto& c : cases) {
        Arena arena;
        {
            // No mask is set in this run, so the failure must show in the state alone, and dispose
            // frees a partly loaded object if one comes back.
            Input in(c.bytes);
            in.stream.read_header();
            dispose(in.stream.load_object());
            EXPECT_TRUE(in.stream.failed()) << c.what;
        }
        {
            Input in(c.bytes);
            in.stream.read_header();
            in.stream.exceptions(system_mask);
            EXPECT_THROW(dispose(in.stream.load_object()), Failure) << c.what;
        }
    }
}

TEST(DamagedInput, EveryCutOfAValidStreamFailsCleanly)
{
    Arena arena;
    Holder holder;
    holder.first = RefPtr<Leaf>(new Leaf(3));
    holder.second = holder.first;
    Node* node = new Node("tail", new Node("inner"));
    node->next->next = node;
    Output out;
    out.stream.write_header();
    out.stream.save_object(&holder, holder_name.c_str());
    out.stream.save_object(node, node_name.c_str());
    // The closing string gives the last cuts something to break: with only its final byte missing,
    // both objects load whole and read_string has to fail.
    write_chars(out.stream, std::string("end"));
    const std::string whole = out.bytes();
    // The header takes 17 + 4 = 21 bytes, so each cut keeps it whole. The loop stops one byte
    // short of the full size because the whole stream is valid.
    for (std::size_t cut = 21; cut < whole.size(); ++cut) {
        for (unsigned mask : {0u, system_mask}) {
            Input in(whole.substr(0, cut));
            in.stream.read_header();
            in.stream.exceptions(mask);
            try {
                dispose(in.stream.load_object());
                dispose(in.stream.load_object());
                std::string end;
                read_string(in.stream, end);
                EXPECT_TRUE(in.stream.failed()) << cut;
                // Getting this far means that no call threw, which is right for mask 0 alone.
                EXPECT_EQ(mask, 0u) << cut;
            } catch (const Failure&) {
                EXPECT_EQ(mask, system_mask) << cut;
            }
        }
    }
}

TEST(DamagedInput, RawBlockLargerThanTheDataAllocatesNothingItCannotFill)
{
    // The length word claims 0xFFFFFF00 bytes but only 16 follow.
    Input in(pointer(2) + new_name("class Bytes") + u32(0xFFFFFF00u) + "only a few bytes");
    EXPECT_EQ(in.stream.read_raw_ptr(nullptr), nullptr);
    EXPECT_EQ(in.stream.state(), state_short | state_failed);

    Output out;
    const char bytes[] = "raw!";
    out.stream.write_raw_ptr(bytes, 4, "class Bytes");
    out.stream.write_raw_ptr(bytes, 4, "class Bytes");
    // The same address gets the same key, so the second write is a bare 12-byte pointer without
    // name, length or content.
    EXPECT_EQ(hex(out.bytes()), hex(pointer(2) + new_name("class Bytes") + u32(4) + "raw!" + pointer(2)));
    Input back(out.bytes());
    void* block = back.stream.read_raw_ptr(nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(block), 4), "raw!");
    // Key 2 is known by now, so the reader hands back the first block. Both results are one
    // allocation, which is released once.
    EXPECT_EQ(back.stream.read_raw_ptr(nullptr), block);
    Allocator::deallocate(block);
}

// Test-only classes named by the long and short namespace spellings.
struct Probe : Object {
    // Nothing is written or read, so a record of length 0 is a complete Probe.
    void save(OStream&) const override {}
    void load(IStream&) override {}
};

TEST(Factories, NewestFactoryOfANameWinsUntilItGoes)
{
    const char* name = "class streams_test::Temporary";
    EXPECT_EQ(AbstractFactory::find(name), nullptr);
    {
        // Registration follows scope: the newer factory hides the older one until its destructor
        // runs, then the older one answers again.
        Factory<Probe, 3> older(name);
        {
            Factory<Probe, 3> newer(name);
            EXPECT_EQ(AbstractFactory::find(name), &newer);
        }
        EXPECT_EQ(AbstractFactory::find(name), &older);
        Factory<Probe, 3> unnamed;
        EXPECT_EQ(AbstractFactory::find(""), nullptr);
        EXPECT_EQ(AbstractFactory::find(std::string()), nullptr);
    }
    EXPECT_EQ(AbstractFactory::find(name), nullptr);
}

TEST(Factories, LongNamespaceSpellingsAreShortened)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"class oxlin::windows::A", "class oxlin::win::A"},
        {"class oxlin::graphics::A", "class oxlin::g::A"},
        {"struct oxlin::mathematics::A", "struct oxlin::math::A"},
        {"class oxlin::scene_graph::A", "class oxlin::sg::A"},
        {"class oxlin::direct3d::A", "class oxlin::d3d::A"},
        {"class oxlin::graphics::L<struct oxlin::graphics::K<struct oxlin::mathematics::V<float> > >",
         "class oxlin::g::L<struct oxlin::g::K<struct oxlin::math::V<float> > >"},
    };
    // The string is edited in place, and the result tells whether anything changed. The last case
    // holds three long spellings, two of them in template arguments, and one call must replace
    // them all.
    for (const auto& c : cases) {
        std::string name = c.in;
        EXPECT_TRUE(shorten_namespace_names(name)) << c.in;
        EXPECT_EQ(name, c.out);
    }
    std::string plain = "class oxlin::g::A";
    EXPECT_FALSE(shorten_namespace_names(plain));
    EXPECT_EQ(plain, "class oxlin::g::A");
}

TEST(Factories, StreamNamingTheLongSpellingLoadsWithTheShortFactory)
{
    Factory<Probe, 3> probe("class oxlin::g::LinearKey<struct oxlin::math::Vector3<float> >");
    // No factory is registered under this text. Its two long spellings must be shortened to reach
    // the factory above; a failed lookup would show as a null object and state_incomplete.
    const std::string stored = "class oxlin::graphics::LinearKey<struct oxlin::mathematics::Vector3<float> >";
    Input in(header(2) + pointer(2) + new_name(stored) + u32(0));
    in.stream.read_header();
    std::unique_ptr<Object> object(in.stream.load_object());
    EXPECT_NE(dynamic_cast<Probe*>(object.get()), nullptr);
    EXPECT_EQ(in.stream.state(), 0u);
}

TEST(Factories, FailuresNameTheFactory)
{
    try {
        throw_factory_exception("class X");
        FAIL();
    } catch (const FactoryExc& e) {
        EXPECT_STREQ(e.what(), "Factory<class X> not found");
    }
    Factory<Node, 2> uncopyable;
    Node source("s");
    // Raw storage with no object built in it. The refused copy constructs nothing, so the memory
    // is released without a destructor call.
    void* memory = uncopyable.allocate();
    try {
        uncopyable.uninitialized_copy(memory, &source);
        FAIL();
    } catch (const FactoryExc& e) {
        EXPECT_STREQ(e.what(), "Factory<ox::Factory::uninitialized_copy(): The factory does not support this "
                               "method.> not found");
    }
    ::operator delete(memory);
}

TEST(Factories, CloneCopiesThroughTheFactoryOfTheDynamicClass)
{
    Leaf leaf(17);
    std::unique_ptr<Object> copy(clone<Object>(&leaf));
    auto* typed = dynamic_cast<Leaf*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->value, 17);
    EXPECT_NE(typed, &leaf);

    Arena arena;
    // Declared after the arena, so this local node leaves the live set before the arena deletes
    // what remains. In the other order the arena would delete an object on the stack.
    Node node("n");
    EXPECT_THROW(clone(&node), FactoryExc);
    // Probe has no factory at this point, so clone fails at the lookup, whereas Node has a factory
    // that refuses to copy.
    Probe unnamed;
    EXPECT_THROW(clone(&unnamed), FactoryExc);
}

// The registrations made before main survive linking and resolve to factories of their class.
TEST(Factories, StaticRegistrationsAreAllThere)
{
    const std::vector<std::string> names = AbstractFactory::registered_names();
    for (const std::string& name : {node_name, leaf_name, holder_name, std::string("class streams_test::Skewed")}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        AbstractFactory* factory = AbstractFactory::find(name);
        ASSERT_NE(factory, nullptr) << name;
        // The pointer from create_obj is untyped: as_object gives the Object view for the checks,
        // and dispose_obj takes back the original pointer.
        void* made = factory->create_obj();
        Object* object = factory->as_object(made);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(type_name_of(*object), name.c_str());
        factory->dispose_obj(made);
    }
}

TEST(Factories, CountedHolderCountsAndDisposal)
{
    RefPtr<Leaf> a(new Leaf(1));
    RefPtr<Leaf> b = a;
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_TRUE(b == a.get());
    a.reset();
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_EQ(b->value, 1);
    b.reset(new Leaf(2));
    EXPECT_EQ(b->value, 2);
}

TEST(Factories, CodePageConversionsAssignOnlyOnSuccess)
{
    std::wstring wide = L"old";
    // The bytes C3 A9 are the UTF-8 form of U+00E9, so three bytes become two wide characters. The
    // result counts output units; -1 reports a failure and leaves the target's old text in place.
    EXPECT_EQ(to_wide("h\xC3\xA9", 3, wide), 2);
    EXPECT_EQ(wide, L"h\u00e9");
    EXPECT_EQ(to_wide("x", 0, wide), -1);
    EXPECT_EQ(wide, L"h\u00e9");
    std::string narrow = "old";
    EXPECT_EQ(to_narrow(L"h\u00e9", 2, narrow, 65001u), 3);
    EXPECT_EQ(narrow, "h\xC3\xA9");
    EXPECT_EQ(to_code_page(L"", narrow, 65001u), -1);
    EXPECT_EQ(narrow, "h\xC3\xA9");
}

TEST(FileStreams, SavedFileReadsBackAndAMissingFileThrowsNamingIt)
{
    ox_test::TempDir dir;
    const std::string path = (dir.path() / "save.dat").string();
    Arena arena;
    {
        // This scope ends the output stream before the file is read back.
        OFStream out;
        ASSERT_TRUE(out.open(path.c_str(), open_out | open_truncate, system_mask));
        out.save_object(new Node("disk"), node_name.c_str());
        EXPECT_TRUE(out.good());
    }
    // The test never calls write_header, so these 21 bytes show that the file stream wrote the
    // header itself. The input below likewise loads without a read_header call.
    EXPECT_EQ(dir.read("save.dat").substr(0, 21), header(2));
    {
        IFStream in;
        ASSERT_TRUE(in.open(path.c_str(), open_in, system_mask));
        Node* node = dynamic_cast<Node*>(in.load_object());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name, "disk");
    }
    const std::string missing = (dir.path() / "missing.dat").string();
    IFStream in;
    try {
        // With the files' mask, opening a missing file throws and the message holds its name. With
        // mask 0 the same open returns false and sets the failed state.
        in.open(missing.c_str(), open_in, system_mask);
        FAIL();
    } catch (const Failure& e) {
        EXPECT_NE(std::string(e.what()).find("missing.dat"), std::string::npos) << e.what();
    }
    IFStream quiet;
    EXPECT_FALSE(quiet.open(missing.c_str(), open_in, 0));
    EXPECT_TRUE(quiet.failed());
}

} // namespace
} // namespace streams_test
