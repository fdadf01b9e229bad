/*
 * Checks what the reader tells about positions and errors: the line stored in each node and the
 * first failure of a load with its text and line. The tests feed raw bytes through one scratch
 * file into one reader, so each load also shows what is left of the load before.
 */
#include <gtest/gtest.h>

#include <string>

#include "kite_base/xml/xml_node_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using oxlin::kite::xml::NodePtr;
using oxlin::kite::xml::XmlNodeReader;

class XmlNodeReaderFailureTest : public ::testing::Test {
protected:
    // Expects true even for malformed bytes: the result tells only that the file was read, and
    // syntax errors show up in last_failure().
    XmlNodeReader& load(const std::string& bytes)
    {
        EXPECT_TRUE(reader.load(dir.write("in.xml", bytes)));
        return reader;
    }

    ox_test::TempDir dir;
    XmlNodeReader reader;
};

TEST_F(XmlNodeReaderFailureTest, NodesKnowTheLineOfTheirStartTag)
{
    // A start tag over several lines counts from its "<"; CR LF is one line end; comments and text count too.
    load("<?xml version=\"1.0\"?>\r\n<root>\r\n  <!-- a\n comment -->\n  <a\n    x=\"1\"\n    y=\"2\"/>\n"
         "  text\n\n  <b><c/></b>\n</root>");
    EXPECT_FALSE(reader.last_failure());
    EXPECT_EQ(reader.find_node("root")->line, 2);
    EXPECT_EQ(reader.find_node("root/a")->line, 5);
    EXPECT_EQ(reader.find_node("root/b")->line, 10);
    EXPECT_EQ(reader.find_node("root/b/c")->line, 10);
    EXPECT_EQ(reader.add_node("root/new")->line, 0);
}

TEST_F(XmlNodeReaderFailureTest, TheFirstFailureIsKeptWithItsLine)
{
    struct Case {
        const char* bytes;
        const char* text;
        int line;
    } cases[] = {
        {"<a>\n<b>\n</a>\n</c>", "End 'a' Doesn't Match Start 'b'", 3},
        {"<a>\n<b x=\"1\"", "Unexpected End of File", 2},
        {"<a>\n  <b>\n  </b>\n", "Element 'a' Is Not Closed", 1},
        {"<a>\n<b><c></c>", "Element 'b' Is Not Closed", 2},
        {"</a>", "Unexpected End", 1},
    };
    // A mismatched end tag is reported at its own line, 3 in the first case, and the stray end tag
    // after it does not replace that. An unclosed element is reported at its start tag, and the
    // innermost open one is named.
    for (const Case& c : cases) {
        load(c.bytes);
        EXPECT_EQ(reader.last_failure().text, c.text) << c.bytes;
        EXPECT_EQ(reader.last_failure().line, c.line) << c.bytes;
    }
    // The half-read tree stays, as before.
    load("<a><b x=\"1\"></a><c/>");
    EXPECT_TRUE(reader.last_failure());
    EXPECT_TRUE(reader.find_node("a/b"));
    // A clean load, or one of a missing file, forgets the earlier failure.
    load("<a/>");
    EXPECT_FALSE(reader.last_failure());
    EXPECT_EQ(reader.last_failure().line, 0);
    // Puts a failure in place again, so that the load of the missing file has one to forget.
    load("<a>");
    EXPECT_FALSE(reader.load((dir.path() / "missing.xml").string()));
    EXPECT_FALSE(reader.last_failure());
}

} // namespace
