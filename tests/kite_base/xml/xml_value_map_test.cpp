/*
 * Checks a flat view of an XML document, in which each attribute becomes one string under a key
 * made of its element path and name. Tests write a small file, load it and compare either the
 * entire map, so that surplus keys fail too, or single values. Load success, the values and
 * whole() are separate answers: a damaged file can load, keep what was read and still not be
 * whole. The last test reads through the published pak interface instead of a plain file.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_writer.h"
#include "kite_base/xml/xml_value_map.h"
#include "tests/support/temp_dir.h"

namespace {

using oxlin::kite::XmlValueMap;
using Values = std::map<std::string, std::string>;

TEST(XmlValueMapTest, KeysAreAttributePathsBelowTheRoot)
{
    ox_test::TempDir dir;
    XmlValueMap map(dir.write("v.xml", "<root v=\"r\"><language lang=\"ru\"/><path folder=\"pub\"><x/></path>"
                                       "<plain><deep a=\"1\" b=\"2\"/></plain></root>")
                        .c_str());
    EXPECT_TRUE(map.loaded());
    // The root's name appears only in the keys of its own attributes. Elements without attributes,
    // such as x and plain, make no key of their own, though plain still counts in the path of
    // deep.
    EXPECT_EQ(map.values(), (Values{{"root/@v", "r"},
                                    {"language/@lang", "ru"},
                                    {"path/@folder", "pub"},
                                    {"plain/deep/@a", "1"},
                                    {"plain/deep/@b", "2"}}));
    EXPECT_EQ(map.get_string("language/@lang"), "ru");
    EXPECT_EQ(map.get_string("language/@none"), "");
}

TEST(XmlValueMapTest, DotElementsAreNumberedWithinTheirParent)
{
    ox_test::TempDir dir;
    XmlValueMap map(
        dir.write("s.xml",
                  "<root>"
                  "<group g=\"1\"><slot. n=\"a\"><in v=\"x\"/></slot.><slot. n=\"b\"><in v=\"y\"/></slot.></group>"
                  "<group g=\"2\"><slot. n=\"c\"/></group>"
                  "<b><slot. n=\"d\"/></b><bb><slot. n=\"e\"/><slot. n=\"f\"/></bb>"
                  "</root>")
            .c_str());
    // Both groups share one path, so the later g replaces "1" with "2". Numbering restarts in the
    // second group, whose only slot is again slot.1 and replaces "a" with "c". It has no in
    // element, so "x" stays from the first group, as does all of slot.2.
    EXPECT_EQ(map.values(), (Values{{"group/@g", "2"},
                                    {"group/slot.1/@n", "c"},
                                    {"group/slot.1/in/@v", "x"},
                                    {"group/slot.2/@n", "b"},
                                    {"group/slot.2/in/@v", "y"},
                                    {"b/slot.1/@n", "d"},
                                    {"bb/slot.1/@n", "e"},
                                    {"bb/slot.2/@n", "f"}}));
}

TEST(XmlValueMapTest, CountersResetOnlyBelowTheClosedElement)
{
    // Closing the element "s" must not restart the numbering of its siblings "s.".
    ox_test::TempDir dir;
    // With a restart both dotted elements would be s.1: that key would read "2" and s.2 would not
    // exist.
    XmlValueMap map(dir.write("c.xml", "<root><s. n=\"1\"/><s/><s. n=\"2\"/></root>").c_str());
    EXPECT_EQ(map.get_string("s.1/@n"), "1");
    EXPECT_EQ(map.get_string("s.2/@n"), "2");
}

TEST(XmlValueMapTest, MissingFileAndSyntaxError)
{
    ox_test::TempDir dir;
    XmlValueMap map;
    EXPECT_FALSE(map.load((dir.str() + "/missing.xml").c_str()));
    EXPECT_FALSE(map.loaded());
    EXPECT_TRUE(map.values().empty());
    // The wrong closing tag does not fail the load. Attributes of b were stored before it was met,
    // while d comes after it and is never read.
    EXPECT_TRUE(map.load(dir.write("e.xml", "<root><a x=\"1\"/><b y=\"2\"></c><d z=\"3\"/></root>").c_str()));
    EXPECT_EQ(map.values(), (Values{{"a/@x", "1"}, {"b/@y", "2"}}));
    EXPECT_FALSE(map.whole());
}

// Whether a document was read whole: a cut one ends quietly, inside an element or an attribute.
TEST(XmlValueMapTest, WholeOnlyForADocumentReadToItsEnd)
{
    ox_test::TempDir dir;
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        {"<root><path folder=\"oxlinworks\"/></root>", true},
        {"<root><path folder=\"oxlinworks\"/>", false},
        {"<root><path fo", false},
        {"<?xml version=\"1.0\"?>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        XmlValueMap map;
        // Even zero bytes load successfully; only whole() tells such a document from a complete
        // one.
        EXPECT_TRUE(map.load(dir.write("p.xml", c.text).c_str())) << c.text;
        EXPECT_EQ(map.whole(), c.whole) << c.text;
    }
}

TEST(XmlValueMapTest, ReadsFromAPakArchive)
{
    ox_test::TempDir dir;
    std::string error;
    const std::string archive = dir.str() + "/main.pak";
    ASSERT_TRUE(
        write_pak_archive(archive, {{"data\\language_id.xml", "<root><language lang=\"de\"/></root>", 0}}, &error))
        << error;
    PakInterface pak;
    PakInterface* previous = publish_pak_interface(&pak);
    ASSERT_TRUE(pak.AddPakFile(archive));
    // The entry was stored with a backslash and is asked for with a slash, so the lookup must
    // treat both alike.
    XmlValueMap map("data/language_id.xml");
    publish_pak_interface(previous);
    EXPECT_EQ(map.get_string("language/@lang"), "de");
}

} // namespace
