/*
 * Drives the pugixml-based reader on small documents written to a scratch folder. Loading parses
 * the file, or an entry of a published pak archive, and merges the overlays registered for its
 * path; nodes and attributes are then found, created, changed and saved by path. A missing file
 * gives an empty document, while a malformed one throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_writer.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/temp_dir.h"
#include "kite_base/xml/pugi_xml_node_reader_testing.h"

namespace {

using oxlin::kite::xml::PugiXmlNodeReader;

class PugiXmlNodeReaderTest : public ::testing::Test {
protected:
    // Overlays are added through a static call and are not tied to one reader, so they are dropped
    // after each test to keep them out of the next.
    void TearDown() override { oxlin::kite::xml::testing::clear_overlays(); }

    // Joins the names of the direct children with commas in document order: two b elements give
    // "b,b".
    std::string names(pugi::xml_node node)
    {
        std::string out;
        for (pugi::xml_node child : node.children())
            out += std::string(out.empty() ? "" : ",") + child.name();
        return out;
    }

    ox_test::TempDir dir;
};

TEST_F(PugiXmlNodeReaderTest, OverlaysChangeAddAndAppend)
{
    const std::string doc =
        dir.write("xml/props.xml", "<root a=\"1\" keep=\"k\"><item. n=\"0\"/><box w=\"2\"/></root>");
    const std::string overlay = dir.write("patch/props.xml", "<root a=\"x#prev_value#y\" extra=\"[#prev_value#]\">"
                                                             "<item. n=\"1\"/><item. n=\"2\"/>"
                                                             "<box w=\"#prev_value#0\"><inner/></box>"
                                                             "<fresh v=\"p#prev_value#q\"><sub./><sub./></fresh>"
                                                             "</root>");
    // An overlay file that does not exist is passed over and does not keep the next one from being
    // applied.
    PugiXmlNodeReader::add_overlay(doc, dir.str() + "/patch/missing.xml");
    PugiXmlNodeReader::add_overlay(doc, overlay);
    // The constructor loads and merges at once, so overlays have to be registered before it.
    PugiXmlNodeReader reader(doc);
    pugi::xml_node root = reader.node("root");
    // The marker stands for the attribute's value before the overlay: "1" turns "x#prev_value#y"
    // into "x1y". For "extra", which the document lacks, it becomes empty text and leaves "[]".
    EXPECT_STREQ(root.attribute("a").value(), "x1y");
    EXPECT_STREQ(root.attribute("keep").value(), "k");
    EXPECT_STREQ(root.attribute("extra").value(), "[]");
    // Elements whose name ends in "." are appended rather than matched, so one item plus two makes
    // three, the new ones after box. The box itself is merged in place: its width "2" followed by
    // "0" gives "20".
    EXPECT_EQ(names(root), "item.,box,item.,item.,fresh");
    // The last child is fresh, so the one before it is the second appended item; appended elements
    // keep the overlay's order.
    EXPECT_STREQ(root.last_child().previous_sibling().attribute("n").value(), "2");
    EXPECT_STREQ(reader.node("root/box").attribute("w").value(), "20");
    EXPECT_TRUE(reader.node("root/box/inner"));
    // An element the document lacks is taken over once: no second substitution, no doubled "." children.
    EXPECT_STREQ(reader.node("root/fresh").attribute("v").value(), "pq");
    EXPECT_EQ(names(reader.node("root/fresh")), "sub.,sub.");
}

TEST_F(PugiXmlNodeReaderTest, OverlayKeyMustMatchThePathAsLoaded)
{
    const std::string doc = dir.write("xml/properties.xml", "<root a=\"1\"/>");
    dir.write("o.xml", "<root a=\"2\"/>");
    std::string backslashed = doc;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // Registered with backslashes, the overlay applies to the document loaded with forward
    // slashes. The path given to the reader is matched as it stands, so loading by the backslashed
    // path reads the same file without the overlay.
    PugiXmlNodeReader::add_overlay(backslashed, dir.str() + "/o.xml");

    PugiXmlNodeReader slashes(doc);
    EXPECT_STREQ(slashes.node("root").attribute("a").value(), "2");
    PugiXmlNodeReader backslashes(backslashed);
    EXPECT_STREQ(backslashes.node("root").attribute("a").value(), "1");
}

TEST_F(PugiXmlNodeReaderTest, MissingFileIsNoErrorMalformedFileThrows)
{
    PugiXmlNodeReader reader;
    // Success here does not mean that a file was read; callers can tell only from the empty root.
    EXPECT_TRUE(reader.load(dir.str() + "/none.xml"));
    EXPECT_FALSE(reader.root().first_child());
    EXPECT_EQ(reader.encoding(), pugi::encoding_auto);

    const std::string bad = dir.write("bad.xml", "<root><open></root>");
    // Capturing must begin before the load, since the throw is logged as it happens.
    ox_test::DefaultLogTail log;
    try {
        reader.load(bad);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        // rfind from position 0 tests for a prefix; the offset that follows is left open.
        EXPECT_EQ(text.rfind("Error loading " + bad + " error offset: ", 0), 0u) << text;
        EXPECT_NE(text.find(" error description: "), std::string::npos) << text;
    }
    // The throw is reported from the reader's own place, whatever the source tree looks like.
    EXPECT_NE(log.text().find("..\\src\\oxlin\\kite\\PugiXmlNodeReader(171) : "
                              "oxlin::kite::xml::PugiXmlNodeReader::load"),
              std::string::npos)
        << log.text();
}

TEST_F(PugiXmlNodeReaderTest, MakeAndSelectOrCreateNodes)
{
    PugiXmlNodeReader reader(dir.write("d.xml", "<root><a><b/></a><item/></root>"));
    // The last step is always added anew, even if a node of that name exists, so a now has two b
    // children. The steps before it are reused.
    EXPECT_TRUE(reader.make_node("root/a/b"));
    EXPECT_EQ(names(reader.node("root/a")), "b,b");
    // Backslashes separate steps as well, and missing parents are created.
    EXPECT_TRUE(reader.make_node("root\\new\\leaf"));
    EXPECT_TRUE(reader.node("root/new/leaf"));
    // An empty step in the middle is refused.
    EXPECT_FALSE(reader.make_node("root//x"));

    // The root has one item so far, so reaching the third takes two more, appended after the "new"
    // element made above.
    pugi::xml_node third = reader.select_or_create_node("root/item[3]");
    ASSERT_TRUE(third);
    EXPECT_EQ(names(reader.node("root")), "a,item,new,item,item");
    EXPECT_EQ(third, reader.node("root").last_child());
    // The second item exists by now, so it is found and nothing is added.
    EXPECT_EQ(reader.select_or_create_node("root/item[2]"), third.previous_sibling());
    EXPECT_TRUE(reader.select_or_create_node("root/other/deep"));
    EXPECT_TRUE(reader.node("root/other/deep"));

    // Steps the appended elements could never meet are refused instead of looping.
    for (const char* step : {"root/item[@x='1']", "root/item[0]", "root/a b", "root/item[last()]", "", "root/"})
        EXPECT_FALSE(reader.select_or_create_node(step)) << step;
}

TEST_F(PugiXmlNodeReaderTest, AttributesAndSave)
{
    // The document starts with a UTF-8 byte order mark, and the bytes D0 B6 are U+0436, which must
    // come back as one wide character.
    PugiXmlNodeReader reader(dir.write("u.xml", "\xEF\xBB\xBF<root><s a=\"\xD0\xB6\"/></root>"));
    std::wstring value;
    EXPECT_TRUE(reader.read_attribute("root/s", "a", value));
    EXPECT_EQ(value, L"\x0436");
    EXPECT_FALSE(reader.read_attribute("root/s", "none", value));
    // Writing creates the missing elements t and u on the way.
    EXPECT_TRUE(reader.write_attribute("root/t/u", "b", L"\x0437"));
    EXPECT_TRUE(reader.read_attribute("root/t/u", "b", value));
    EXPECT_EQ(value, L"\x0437");
    reader.remove_attribute("root/s", "a");
    EXPECT_FALSE(reader.read_attribute("root/s", "a", value));

    ASSERT_TRUE(reader.save(dir.str() + "/saved.xml"));
    const std::string bytes = dir.read("saved.xml");
    // The saved file begins with the byte order mark, then the XML declaration, and indents by two
    // spaces per level. With its only attribute removed, s is written as an empty element.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<?xml", 0), 0u);
    EXPECT_NE(bytes.find("\n  <s />"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\n  <t>\n    <u b=\"\xD0\xB7\" />"), std::string::npos) << bytes;
    // save does not create folders; it reports the failure through its result.
    EXPECT_FALSE(reader.save(dir.str() + "/no/such/folder/x.xml"));
}

TEST_F(PugiXmlNodeReaderTest, ReadsFromAPakArchive)
{
    std::string error;
    const std::string archive = dir.str() + "/xml.pak";
    // The entry is stored under a name with a backslash but requested below with a forward slash,
    // and must still be found.
    ASSERT_TRUE(write_pak_archive(archive, {{"xml\\packed.xml", "<root v=\"7\"/>", 0}}, &error)) << error;
    PakInterface pak;
    PakInterface* previous = publish_pak_interface(&pak);
    ASSERT_TRUE(pak.AddPakFile(archive));
    PugiXmlNodeReader reader("xml/packed.xml");
    // The previous interface is put back before the local pak goes away. The reader has parsed the
    // entry already and no longer needs the archive.
    publish_pak_interface(previous);
    EXPECT_STREQ(reader.node("root").attribute("v").value(), "7");
}

} // namespace
