/*
 * Exercises an XML tree reader and writer through real files in a temporary directory. The fixture
 * writes bytes to disk, loads them into a reader, and saves a reader to a second file whose exact
 * bytes the tests compare. Layout, path lookup, choice of encoding, escaping and tolerance of
 * broken input are pinned this way. What has been saved can be loaded again in the same test,
 * which is how the round trips are proved.
 */
#include <gtest/gtest.h>

#include <string>

#include "kite_base/xml/xml_node_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using oxlin::kite::xml::NodePtr;
using oxlin::kite::xml::XmlNodeReader;

const std::string declaration_1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n";
// The escape for the third byte stops at '<', which is no hex digit, so the mark is exactly three
// bytes long.
const std::string declaration_utf8 = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n\r\n";

class XmlNodeReaderTest : public ::testing::Test {
protected:
    XmlNodeReader load(const std::string& bytes)
    {
        XmlNodeReader reader;
        // Only a non-fatal check is possible here, since googletest's fatal ones need a function
        // returning void. After a failed load the test goes on with whatever the reader holds.
        EXPECT_TRUE(reader.load(dir.write("in.xml", bytes)));
        return reader;
    }
    std::string save(const XmlNodeReader& reader)
    {
        EXPECT_TRUE(reader.save((dir.path() / "out" / "saved.xml").string()));
        return dir.read("out/saved.xml");
    }

    ox_test::TempDir dir;
};

TEST_F(XmlNodeReaderTest, WritesTheFixedLayout)
{
    XmlNodeReader reader;
    reader.add_node("app")->set_attribute("language", L"en");
    // The app node from the line above is reused as the parent; only the last component of a path
    // is always created.
    reader.add_node("app/title")->text = L"Vira";
    reader.add_node("app/empty");
    // Each attribute stands on its own line, one step deeper than its element, and the bracket
    // then returns to the element's indent. Text is also one step deeper. An element with no
    // content collapses to the short form.
    EXPECT_EQ(save(reader), declaration_1251 +
                                "<app\r\n  language=\"en\"\r\n>\r\n  <title>\r\n    Vira\r\n  </title>\r\n"
                                "  <empty/>\r\n</app>");
}

TEST_F(XmlNodeReaderTest, TwoTopLevelElementsRoundTripWithoutLineEndBetween)
{
    XmlNodeReader reader = load("<a x=\"1\"/>\n<b/>");
    ASSERT_EQ(reader.nodes().size(), 2u);
    // The line end between the two elements in the input is not kept: a child is followed by one,
    // a top-level element is not.
    EXPECT_EQ(save(reader), declaration_1251 + "<a\r\n  x=\"1\"\r\n/><b/>");
    XmlNodeReader again = load(dir.read("out/saved.xml"));
    ASSERT_EQ(again.nodes().size(), 2u);
    EXPECT_EQ(again.nodes().back()->name, "b");
}

TEST_F(XmlNodeReaderTest, TextIsTheLastRunAndPathsFindNodes)
{
    XmlNodeReader reader = load("<a> x <b k=\"v\"/> y </a>");
    NodePtr a = reader.find_node("a");
    ASSERT_TRUE(a);
    // The runs are " x " and " y ": the second replaces the first and loses its outer blanks.
    EXPECT_EQ(a->text, L"y");
    ASSERT_EQ(a->children.size(), 1u);
    EXPECT_EQ(reader.find_node("a\\b"), reader.find_node("a/b"));
    // Needed beside the comparison above, which two null results would pass as well.
    EXPECT_TRUE(reader.find_node("a/b"));
    // Lookup is strict: an empty component anywhere fails, and "b" fails because the search starts
    // at the top level.
    for (const char* missing : {"/a", "a/", "", "a//b", "b", "a/c"})
        EXPECT_FALSE(reader.find_node(missing)) << missing;

    std::wstring value = L"untouched";
    EXPECT_FALSE(reader.read_attribute("a/b", "other", value));
    EXPECT_FALSE(reader.read_attribute("a/c", "k", value));
    EXPECT_EQ(value, L"untouched");
    EXPECT_TRUE(reader.read_attribute("a/b", "k", value));
    EXPECT_EQ(value, L"v");
}

TEST_F(XmlNodeReaderTest, AddNodeAppendsTheLastComponentAlways)
{
    XmlNodeReader reader = load("<a><b/></a>");
    NodePtr added = reader.add_node("a/b");
    ASSERT_TRUE(added);
    EXPECT_EQ(reader.find_node("a")->children.size(), 2u);
    EXPECT_NE(reader.find_node("a/b"), added); // the first match wins
    // Unlike find_node, add_node skips empty components, so this makes x and y. "//" has no
    // component left and yields null.
    EXPECT_TRUE(reader.add_node("/x//y/"));
    EXPECT_TRUE(reader.find_node("x/y"));
    EXPECT_FALSE(reader.add_node("//"));
}

TEST_F(XmlNodeReaderTest, EncodingFollowsTheLoadedFile)
{
    EXPECT_EQ(save(load("\xEF\xBB\xBF<a/>")), declaration_utf8 + "<a/>");
    EXPECT_EQ(save(load("<a/>")), declaration_1251 + "<a/>");
    // Only the byte-order mark makes a UTF-8 document: a declaration alone does not.
    EXPECT_EQ(save(load("<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>")), declaration_1251 + "<a/>");
    EXPECT_EQ(save(load("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>")),
              declaration_utf8 + "<a/>");
    // Text windows-1251 cannot hold is not lost: the document is written as UTF-8 instead.
    XmlNodeReader wide = load("<a/>");
    wide.find_node("a")->text = L"\x65E5\x0436";
    const std::string bytes = save(wide);
    EXPECT_EQ(bytes.substr(0, declaration_utf8.size()), declaration_utf8);
    EXPECT_EQ(load(bytes).find_node("a")->text, L"\x65E5\x0436");
}

TEST_F(XmlNodeReaderTest, ValuesRoundTripThroughEscaping)
{
    // The literal "&lt;" must come back as four characters, which works only if the ampersand
    // itself is escaped.
    const std::wstring tricky = L"a&lt;b \"q\" 'p' <x> & line\nend \x0436";
    XmlNodeReader reader;
    NodePtr node = reader.add_node("root/item");
    node->attributes.emplace("v", oxlin::kite::xml::Attribute("v", tricky));
    node->text = tricky;
    const std::string bytes = save(reader);
    // A line break inside a value is written as "&cr;", which is not one of XML's predefined
    // entities.
    EXPECT_NE(bytes.find("line&cr;end"), std::string::npos);
    EXPECT_NE(bytes.find("\xE6"), std::string::npos); // the Cyrillic letter in windows-1251
    XmlNodeReader again = load(bytes);
    std::wstring value;
    ASSERT_TRUE(again.read_attribute("root/item", "v", value));
    EXPECT_EQ(value, tricky);
    EXPECT_EQ(again.find_node("root/item")->text, tricky);
}

TEST_F(XmlNodeReaderTest, MalformedInputKeepsWhatWasRead)
{
    XmlNodeReader reader = load("<a><b x=\"1\"></a><c/>");
    std::wstring value;
    EXPECT_TRUE(reader.read_attribute("a/b", "x", value));
    EXPECT_FALSE(reader.load(""));
    // The failed load has dropped the tree read before it.
    EXPECT_TRUE(reader.nodes().empty());
    EXPECT_FALSE(reader.load((dir.path() / "missing.xml").string()));
}

TEST_F(XmlNodeReaderTest, DeepNestingIsCutOff)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<n>";
    XmlNodeReader reader = load(deep);
    ASSERT_EQ(reader.nodes().size(), 1u);
    EXPECT_TRUE(reader.save((dir.path() / "deep.xml").string()));
}

TEST(XmlAttributeTest, AsInt)
{
    using oxlin::kite::xml::Attribute;
    // Leading blanks are skipped and parsing stops at the first character that is no digit.
    EXPECT_EQ(Attribute("a", L" -12x").as_int(), -12);
    EXPECT_EQ(Attribute("a", L"+7").as_int(), 7);
    EXPECT_EQ(Attribute("a", L"abc").as_int(), 0);
    // Too large a number is clamped to the largest int instead of wrapping.
    EXPECT_EQ(Attribute("a", L"99999999999").as_int(), 2147483647);
}

} // namespace
