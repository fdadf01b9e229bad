/*
 * Covers property files from loading to saving: elements with attributes become nodes keyed by
 * path, and a modified manager writes them back through a ".tmp" file while the earlier file
 * becomes ".bak". The selecter owns managers by id and shares holders bound to their nodes. The
 * tests compare the nodes in memory with the text on disk and with the recorded message boxes.
 * Failures are forced at separate steps of a save to show that the old file survives, and holders
 * must fall back to defaults once their node or manager is gone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include <boost/make_shared.hpp>

#include "kite_base/properties/kite_property_holder.h"
#include "platform/ui/message_box_testing.h"
#include "platform/win32.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace {

using oxlin::kite::KitePropertyManager;
using oxlin::properties::Properties;
using oxlin::properties::Property;

// An element name ending in "." marks a repeated element, which gets a number in its path on
// loading. The second "twice" has no such ending and so collides with the first.
const char* const waves_xml = R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <common helper="1" alpha="a" zeta="z"/>
  <waves>
    <wave. speed="1"><group. n="1"/><group. n="2"/></wave.>
    <!-- comments and text are ignored -->
    <wave. speed="2">text<group. n="3"/></wave.>
  </waves>
  <plain><inner x="1"/></plain>
  <twice a="first"/>
  <twice a="second" b="ignored"/>
</root>
)";

// Gives "name=value" texts in the node's own order, so a comparison also checks that the order of
// attributes survives.
std::vector<std::string> names_in_order(const Properties* node)
{
    std::vector<std::string> names;
    for (const Property* p : node->properties_in_order())
        names.push_back(p->name() + "=" + p->value());
    return names;
}

// Keeps the order of manager.nodes(), which the expected lists therefore have to follow.
std::vector<std::string> node_paths(const KitePropertyManager& manager)
{
    std::vector<std::string> paths;
    for (const auto& [path, node] : manager.nodes())
        paths.push_back(path);
    return paths;
}

std::size_t count_of(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class PropertyFile : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        // Shown boxes are recorded outside the fixture, so those of an earlier test would
        // otherwise be counted here.
        platform::testing::clear_shown_message_boxes();
    }
    // Reads the file on disk, not the manager, so unsaved changes do not show.
    std::string common_text() const { return dir.read("xml/properties.xml"); }
};

TEST_F(PropertyFile, LoadNumbersRepeatedElementsPerPath)
{
    register_files(waves_xml, "");
    // Elements without attributes, such as "waves" and "plain", get no node and appear only within
    // longer paths. Numbers start again under each parent: the group with n="3" is the first of
    // the second wave, hence wave.00002/group.00001.
    EXPECT_EQ(node_paths(common()),
              (std::vector<std::string>{"root/common", "root/plain/inner", "root/twice", "root/waves/wave.00001",
                                        "root/waves/wave.00001/group.00001", "root/waves/wave.00001/group.00002",
                                        "root/waves/wave.00002", "root/waves/wave.00002/group.00001"}));
    EXPECT_EQ(names_in_order(common().find_node("root/common")),
              (std::vector<std::string>{"helper=1", "alpha=a", "zeta=z"}));
    // The first element of a path wins as a whole: the second one's "a" is dropped, and so is its
    // "b", although the first has no "b".
    EXPECT_EQ(names_in_order(common().find_node("root/twice")), (std::vector<std::string>{"a=first"}));
    EXPECT_EQ(common().find_node("root/waves/wave.00002/group.00001")->property("n")->value(), "3");
    EXPECT_FALSE(common().is_modified());
    EXPECT_TRUE(common().has_file_handle());

    // A missing file is an empty tree.
    EXPECT_TRUE(lang().nodes().empty());
    EXPECT_FALSE(lang().has_file_handle());
}

TEST_F(PropertyFile, SaveRoundTripsThroughTmpAndBak)
{
    register_files(waves_xml, "");
    const std::string before = common_text();
    common().find_node("root/common")->property("alpha")->set_value("b");
    common().save();
    EXPECT_FALSE(common().is_modified());

    const std::string saved = common_text();
    // A saved file begins with the UTF-8 byte order mark, even when the file it was loaded from
    // had none.
    EXPECT_EQ(saved.substr(0, 3), "\xEF\xBB\xBF");
    // The numbers are not part of the written names: wave.00001 and wave.00002 both go out as
    // "wave.". The search text ends in ".", so the enclosing "waves" is not counted.
    EXPECT_EQ(count_of(saved, "<wave."), 2u);
    // The duplicate was dropped on loading, so saving leaves it out of the file for good.
    EXPECT_EQ(count_of(saved, "<twice"), 1u);
    EXPECT_NE(saved.find("helper=\"1\" alpha=\"b\" zeta=\"z\""), std::string::npos);
    // The backup is the earlier file byte for byte, not a second rendering of the nodes.
    EXPECT_EQ(dir.read("xml/properties.xml.bak"), before);
    EXPECT_FALSE(std::filesystem::exists(common_file + ".tmp"));

    KitePropertyManager reloaded;
    reloaded.load(common_file);
    // Equal paths after a reload show that the numbers can be rebuilt from the order of the
    // elements alone.
    EXPECT_EQ(node_paths(reloaded), node_paths(common()));
    EXPECT_EQ(reloaded.find_node("root/waves/wave.00002")->property("speed")->value(), "2");
    EXPECT_EQ(reloaded.find_node("root/common")->property("alpha")->value(), "b");

    // Saving again replaces the backup with the previous save.
    common().find_node("root/twice")->property("a")->set_value("third");
    common().save();
    EXPECT_EQ(dir.read("xml/properties.xml.bak"), saved);
}

TEST_F(PropertyFile, WhatIsWrittenAndWhen)
{
    register_files(waves_xml, "");
    const std::string original = common_text();
    common().save(); // not modified: nothing written
    EXPECT_EQ(common_text(), original);
    EXPECT_FALSE(std::filesystem::exists(common_file + ".bak"));

    Properties* hidden = common().create_node("root/hidden");
    auto secret = boost::make_shared<Property>("secret", "1");
    hidden->add_property(secret);
    // A property marked this way stays in memory but is left out of the file. Its node is still
    // written, as an empty element, unlike root/empty, which has no property at all.
    secret->set_no_save(true);
    common().find_node("root/common")->property("zeta")->set_no_save(true);
    // The ending has a dot and five characters like a number's, but no digits. It must be kept as
    // part of the name, or the node would come back under another path.
    Properties* odd = common().create_node("root/v.abcde");
    odd->add_property(boost::make_shared<Property>("k", "v"));
    common().create_node("root/empty"); // no properties: not written
    common().save();

    const std::string saved = common_text();
    EXPECT_NE(saved.find("<hidden />"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("secret"), std::string::npos);
    EXPECT_EQ(saved.find("zeta"), std::string::npos);
    EXPECT_EQ(saved.find("<empty"), std::string::npos);

    KitePropertyManager reloaded;
    reloaded.load(common_file);
    ASSERT_NE(reloaded.find_node("root/v.abcde"), nullptr);
    EXPECT_EQ(reloaded.find_node("root/v.abcde")->property("k")->value(), "v");
}

TEST_F(PropertyFile, ReadOnlyFileIsMadeWritableBeforeItIsReplaced)
{
    register_files(waves_xml, "");
    // A plain rename or overwrite could be refused for a read-only file; the save has to succeed
    // here without showing a message.
    ASSERT_TRUE(SetFileAttributesA(common_file.c_str(), FILE_ATTRIBUTE_READONLY));
    common().find_node("root/common")->property("alpha")->set_value("c");
    common().save();
    EXPECT_NE(common_text().find("alpha=\"c\""), std::string::npos);
    EXPECT_TRUE(platform::testing::shown_message_boxes().empty());
}

TEST_F(PropertyFile, FailedWriteKeepsTheFileAndItsBackup)
{
    register_files(waves_xml, "");
    dir.write("xml/properties.xml.bak", "old backup");
    // A folder in the way of the temporary file.
    dir.write("xml/properties.xml.tmp/blocker", "x");
    const std::string original = common_text();

    common().find_node("root/common")->property("alpha")->set_value("lost?");
    common().save();

    EXPECT_EQ(common_text(), original);
    EXPECT_EQ(dir.read("xml/properties.xml.bak"), "old backup");
    EXPECT_TRUE(common().is_modified()); // still unsaved, so a later save tries again
    const auto boxes = platform::testing::shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Properties was not saved: " + common_file);
    EXPECT_EQ(boxes[0].caption, "Error");
    // The type also carries the button flags, so the icon bits are masked out before comparing.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONINFORMATION);

    std::filesystem::remove_all(common_file + ".tmp");
    common().save();
    EXPECT_NE(common_text().find("lost?"), std::string::npos);
}

// The file moves to ".bak", then the new file cannot take its name.
class StuckManager : public KitePropertyManager {
protected:
    // Refuses just the moves that start from the temporary file. Moving the file to ".bak" and
    // back again still goes through the base class, so the recovery itself is real.
    bool move_file(const std::string& from, const std::string& to) override
    {
        if (from.ends_with(".tmp"))
            return false;
        return KitePropertyManager::move_file(from, to);
    }
};

TEST_F(PropertyFile, FailedFinalMovePutsTheOldFileBack)
{
    const std::string file = dir.write("props.xml", waves_xml);
    {
        StuckManager manager;
        manager.load(file);
        manager.find_node("root/common")->property("alpha")->set_value("new");
        manager.save();
        EXPECT_EQ(dir.read("props.xml"), waves_xml);
        EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
        EXPECT_EQ(platform::testing::shown_message_boxes().size(), 1u);
        // The change to "new" was never written. After the close, destroying the manager must not
        // write it either, which the check behind this block confirms.
        manager.close_file();
    }
    EXPECT_EQ(dir.read("props.xml"), waves_xml);
}

TEST_F(PropertyFile, MalformedFileThrowsAndIsNeverOverwritten)
{
    // The file breaks off inside a tag. The first element is complete, but the load must not
    // register a manager with only that part, since a later save would lose the rest.
    const std::string bad = "<root><a x=\"1\"/><b";
    dir.write("xml/properties.xml", bad);
    EXPECT_THROW(selecter.register_property_manager(oxlin::kite::common_property_manager_id,
                                                    (dir.path() / "xml/properties.xml").string()),
                 std::runtime_error);
    EXPECT_EQ(oxlin::kite::common_properties(), nullptr);
    EXPECT_EQ(dir.read("xml/properties.xml"), bad);
}

TEST_F(PropertyFile, ClosedAndUnnamedManagersNeverWrite)
{
    register_files(waves_xml, "");
    const std::string original = common_text();
    selecter.close_files();
    EXPECT_TRUE(common().is_closed());
    EXPECT_FALSE(common().has_file_handle());
    common().find_node("root/common")->property("alpha")->set_value("x");
    common().save();
    // Saving a closed manager clears the modified mark although nothing reaches the disk.
    EXPECT_FALSE(common().is_modified());
    EXPECT_EQ(common_text(), original);

    // Closing holds for later registrations too: a manager registered after close_files() starts
    // out closed.
    selecter.register_property_manager("bugs", (dir.path() / "bugs.xml").string());
    EXPECT_TRUE(oxlin::kite::properties_of_manager("bugs")->is_closed());

    // With an empty file name there is nowhere to write, so saving does nothing and shows no
    // message.
    KitePropertyManager unnamed;
    unnamed.load("");
    EXPECT_TRUE(unnamed.nodes().empty());
    EXPECT_FALSE(unnamed.has_file_handle());
    unnamed.create_node("root/a")->add_property(boost::make_shared<Property>("a", "1"));
    unnamed.save();
    EXPECT_TRUE(platform::testing::shown_message_boxes().empty());
}

TEST_F(PropertyFile, ReloadUnbindsHolders)
{
    register_files(waves_xml, "");
    oxlin::kite::KitePropertyHolder holder("root/common", true);
    ASSERT_EQ(holder.get_string("helper", "0"), "1");
    // Loading replaces the nodes, even from the same file. The holder is not bound again to the
    // new node of that path, so it reads defaults although "helper" is in the file.
    common().load(common_file);
    EXPECT_EQ(holder.properties(), nullptr);
    EXPECT_EQ(holder.get_string("helper", "default"), "default");
}

TEST_F(PropertyFile, SelecterSharesHoldersAndUnregisters)
{
    register_files(waves_xml, "");
    // A reference to the selecter's own pointer, so it must not be used once the manager is
    // unregistered. The copy in "kept" is what keeps the holder alive.
    auto& first = selecter.holder("root/common", oxlin::kite::common_property_manager_id);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), selecter.holder("root/common", oxlin::kite::common_property_manager_id).get());
    EXPECT_FALSE(selecter.holder("root/common", "unknown"));

    // A holder kept by a caller outlives the unregistered manager safely.
    boost::shared_ptr<oxlin::kite::KitePropertyHolder> kept = first;
    selecter.unregister_property_manager(oxlin::kite::common_property_manager_id);
    EXPECT_EQ(oxlin::kite::common_properties(), nullptr);
    // The language manager is the one that remains.
    EXPECT_EQ(selecter.managers().size(), 1u);
    EXPECT_EQ(kept->properties(), nullptr);
    EXPECT_EQ(kept->get_int("helper", 7), 7);

    // The property window hears of registrations.
    std::vector<std::string> heard;
    oxlin::kite::set_manager_registration_notices(
        [&](KitePropertyManager* m) { heard.push_back("+" + m->file_name()); },
        [&](KitePropertyManager* m) { heard.push_back("-" + m->file_name()); });
    selecter.register_property_manager("bugs", "");
    selecter.unregister_property_manager("bugs");
    // An id that is not registered gives no notice, so just one "+" and one "-" are heard. Both
    // carry an empty file name.
    selecter.unregister_property_manager("never");
    // The notices capture a local vector and have to be withdrawn before it goes out of scope.
    oxlin::kite::set_manager_registration_notices({}, {});
    EXPECT_EQ(heard, (std::vector<std::string>{"+", "-"}));
}

TEST_F(PropertyFile, DeeplyNestedFileLoads)
{
    // Deep enough that work recursing once per element could exhaust the stack, in loading or in
    // releasing the parsed elements.
    const int depth = 20000;
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<e>";
    xml += "<leaf x=\"1\"/>";
    for (int i = 0; i < depth; ++i)
        xml += "</e>";
    KitePropertyManager manager;
    manager.load(dir.write("deep.xml", xml));
    ASSERT_EQ(manager.nodes().size(), 1u);
    // Only the leaf has an attribute, so it is the single node. Its path is 20000 times "e/" plus
    // "leaf": 40000 + 4 characters.
    EXPECT_EQ(manager.nodes().begin()->first.size(), depth * 2 + 4u);
}

TEST(PropertyFileNames, ZeroPaddedNumber)
{
    EXPECT_EQ(oxlin::kite::zero_padded_number(1), "00001");
    // Five digits are a minimum width; longer numbers are not cut.
    EXPECT_EQ(oxlin::kite::zero_padded_number(123456), "123456");
}

} // namespace
