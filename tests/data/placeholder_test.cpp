// No picture the game ships is a stand-in: every recipe of the art lists and of the program's icon that makes a
// picture takes it from an SVG source, except the kinds for which the drawing tool's own code is the right maker
// (tools/mkart says which): the atlases and frame strips that lay drawn pictures out, the particle records, the
// plain fills and the soft shadows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tests/support/temp_dir.h"

// A namespace of its own: the data tests are built as one unit, beside the lint's helpers.
namespace no_placeholders {

namespace fs = std::filesystem;

// Made by mkart's code and right so: no drawing would be better.
const std::set<std::string> made_by_the_tool = {"atlas", "psi", "shadow", "panel", "bar"};
// Placeholders whatever they are given: a ramp, a disc of a fruit, panels of a comic, a striped banner.
const std::set<std::string> always_placeholders = {"gradient", "product", "comics", "logo"};

// "file.xml: <tag name="...">: what" for each placeholder picture of one recipe (and, for an atlas, its icons).
void check_recipe(const std::string& file, const pugi::xml_node& node, std::vector<std::string>& found)
{
    const std::string tag = node.name();
    const std::string name = node.attribute("name").value();
    const auto report = [&](const std::string& what) {
        found.push_back(file + ": <" + tag + " name=\"" + name + "\">: " + what);
    };
    if (tag == "atlas") {
        for (const pugi::xml_node& icon : node.children())
            if (icon.type() == pugi::node_element)
                check_recipe(file, icon, found);
        return;
    }
    if (made_by_the_tool.count(tag) != 0)
        return;
    if (always_placeholders.count(tag) != 0) {
        report("a placeholder recipe, not a drawing");
        return;
    }
    if (!node.attribute("src"))
        report("no SVG source: made by the placeholder recipe");
    else if (tag == "storage" && !node.attribute("content_src"))
        report("its content has no SVG source: made by the placeholder recipe");
}

std::vector<std::string> placeholders(const fs::path& data)
{
    std::vector<fs::path> lists;
    for (const char* folder : {"art", "icon"}) {
        if (!fs::is_directory(data / folder))
            continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(data / folder))
            if (entry.path().extension() == ".xml")
                lists.push_back(entry.path());
    }
    std::sort(lists.begin(), lists.end());
    std::vector<std::string> found;
    for (const fs::path& list : lists) {
        pugi::xml_document doc;
        const std::string file = fs::relative(list, data).generic_string();
        if (!doc.load_file(list.c_str())) {
            found.push_back(file + ": not a readable recipe list");
            continue;
        }
        for (const pugi::xml_node& node : doc.child("art").children())
            if (node.type() == pugi::node_element)
                check_recipe(file, node, found);
    }
    return found;
}

std::string listed(const std::vector<std::string>& found)
{
    std::string text;
    for (const std::string& line : found)
        text += "  " + line + "\n";
    return text;
}

TEST(Placeholders, NoPictureTheGameShipsIsMadeByAPlaceholderRecipe)
{
    const std::vector<std::string> found = placeholders(OX_DATA_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << found.size() << " pictures are placeholders:\n" << listed(found);
}

// Each kind of stand-in is named, in the lists of the art and of the icon, inside an atlas too; the kinds the tool
// is right to make, and drawn pictures, are not.
TEST(Placeholders, EachKindOfStandInIsNamed)
{
    ox_test::TempDir dir;
    fs::create_directories(dir.path() / "art");
    fs::create_directories(dir.path() / "icon");
    std::ofstream(dir.path() / "art/sample.xml") << R"(<art seed="1">
  <picture name="a/drawn" w="8" h="8" src="a/drawn.svg"/>
  <gradient name="a/ramp" w="8" h="8" from="#000000" to="#ffffff"/>
  <product name="a/fruit" size="8" color="#ff0000"/>
  <comics name="a/comic" w="8" h="8" panels="2" color="#ff0000"/>
  <logo name="a/banner" w="8" h="8" color="#ff0000" accent="#00ff00"/>
  <plant name="a/stick" w="8" h="8" stages="1" flower="#ff0000"/>
  <cels name="a/blob" w="8" h="8" frames="2" body="#ff0000"/>
  <cels name="a/strip" w="8" h="8" frames="2" src="a/strip_{direction}.svg"/>
  <storage name="a/crate" w="8" h="8" src="a/crate.svg" content="#ff0000"/>
  <button name="a/plain" w="8" h="8" fill="#ff0000" border="#000000"/>
  <shadow name="a/shadow" w="8" h="4"/>
  <panel name="a/fill" w="8" h="8" fill="#ff0000" border="#000000"/>
  <bar name="a/bar" w="8" h="8" frames="2" fill="#ff0000" border="#000000"/>
  <psi name="a/sparks"/>
  <atlas name="a/icons"><icon name="a/disc" size="8" shape="circle" color="#ff0000"/><icon name="a/ok" size="8" src="a/ok.svg"/></atlas>
</art>)";
    std::ofstream(dir.path() / "icon/window_icon.xml")
        << R"(<art seed="1"><icon name="star_16" size="16" shape="star" color="#ff0000"/></art>)";
    const std::vector<std::string> found = placeholders(dir.path());
    const std::string report = listed(found);
    for (const char* expected : {
             "art/sample.xml: <gradient name=\"a/ramp\">: a placeholder recipe",
             "art/sample.xml: <product name=\"a/fruit\">: a placeholder recipe",
             "art/sample.xml: <comics name=\"a/comic\">: a placeholder recipe",
             "art/sample.xml: <logo name=\"a/banner\">: a placeholder recipe",
             "art/sample.xml: <plant name=\"a/stick\">: no SVG source",
             "art/sample.xml: <cels name=\"a/blob\">: no SVG source",
             "art/sample.xml: <storage name=\"a/crate\">: its content has no SVG source",
             "art/sample.xml: <button name=\"a/plain\">: no SVG source",
             "art/sample.xml: <icon name=\"a/disc\">: no SVG source",
             "icon/window_icon.xml: <icon name=\"star_16\">: no SVG source",
         })
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\nin:\n" << report;
    EXPECT_EQ(found.size(), 10u) << report;
}

} // namespace no_placeholders
