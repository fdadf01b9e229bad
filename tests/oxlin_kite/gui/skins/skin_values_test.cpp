/*
 * Checks the typed values a skin reads from its document: strings, points, colours, bools, numbers
 * and data paths, and at the end documents that cannot be read whole. A lookup goes through the
 * property files as well: it registers what it finds, or the default, as a property of the
 * language file, or of the common file for a common skin, and from then on an edit of that
 * property wins over the document. So the tests read a value first, edit the property it left
 * behind and read again.
 */
#include <stdexcept>

#include "appframework/pak/damaged_data.h"
#include "kite_base/properties/property_tree.h"
#include "tests/oxlin_kite/gui/skins/skin_test_support.h"

namespace {

using oxlin::math::Dimensions2;
using oxlin::math::Point2;
using oxlin::math::Vector2;

class SkinValues : public skins_test::SkinTest {};

// Covers the raw document keys, without properties, and the splitting of a path at "/@".
TEST_F(SkinValues, DocumentKeys)
{
    auto skin = make_skin(R"(<root version="3">
  <app title="first" empty=""/>
  <plain/>
  <app title="last"/>
</root>)");
    // The top element's attributes only under a leading "/".
    EXPECT_EQ(skin->find_value("/root", "version", "none"), "3");
    EXPECT_EQ(skin->find_value("root", "version", "none"), "none");
    // The last duplicate wins; an attribute the later element lacks stays.
    EXPECT_EQ(skin->find_value("root/app", "title", ""), "last");
    // An attribute that is present but empty counts as found, so the default "x" is not used.
    EXPECT_EQ(skin->find_value("root/app", "empty", "x"), "");
    EXPECT_EQ(oxlin::kite::Skin::element_path("root/app/@title"), "root/app");
    EXPECT_EQ(oxlin::kite::Skin::attribute_name("root/app/@title"), "title");
    EXPECT_EQ(oxlin::kite::Skin::element_path("root/app"), "root/app");
    EXPECT_EQ(oxlin::kite::Skin::attribute_name("root/app"), "");
}

TEST_F(SkinValues, StringsRegisterAndEditedPropertiesWin)
{
    auto skin = make_skin(R"(<root><a name="skin" position="10,20" other="10 20 30" size="7x8"/></root>)");
    EXPECT_EQ(skin->get_string("root/a", "name", "d"), "skin");
    EXPECT_EQ(skin->get_string("root/a", "missing", "d"), "d");
    // Both are now properties of the language file, and an edit wins over the skin document.
    ASSERT_NE(lang().find_node("root/a"), nullptr);
    // The property exists only because the lookup above asked for it; the default became its
    // value.
    EXPECT_EQ(lang().find_node("root/a")->own_property("missing")->value(), "d");
    lang().find_node("root/a")->own_property("name")->set_value("edited");
    EXPECT_EQ(skin->get_string("root/a", "name", "d"), "edited");

    // A comma or a space may part the two numbers. An element that is not there gives the zero
    // point.
    EXPECT_EQ(skin->get_position("root/a"), Point2<int>(10, 20));
    lang().find_node("root/a")->own_property("position")->set_value("15 25");
    EXPECT_EQ(skin->get_position("root/a"), Point2<int>(15, 25));
    EXPECT_EQ(skin->get_position("root/nothing"), Point2<int>(0, 0));

    auto other = make_skin(R"(<root><b position="10 20 30" dimensions="7x8" offset="-3, 4"/></root>)");
    // Three numbers in the document are not a position: the result is (0, 0), not the first two.
    EXPECT_EQ(other->get_position("root/b"), Point2<int>(0, 0));
    // An "x" between the numbers parts them too, and in the next value the minus sign belongs to
    // the number.
    EXPECT_EQ(other->get_dimensions("root/b"), Dimensions2<int>(7, 8));
    EXPECT_EQ(other->get_offset("root/b"), Vector2<int>(-3, 4));
    // An existing property with fewer than two integers.
    lang().find_node("root/b")->own_property("dimensions")->set_value("9");
    EXPECT_EQ(other->get_dimensions("root/b"), Dimensions2<int>(0, 0));
}

TEST_F(SkinValues, Colours)
{
    // Three numbers get alpha 255, and a fifth is ignored. A single number is too few, so "12"
    // gives opaque black and not a red of 12.
    auto skin = make_skin(R"(<root><red color="255 0 0"/><blue color="0 0 255 128 7"/><one color="12"/></root>)");
    EXPECT_EQ(skin->get_color("root/red"), Kite::Color(255, 0, 0, 255));
    EXPECT_EQ(skin->get_color("root/blue"), Kite::Color(0, 0, 255, 128));
    EXPECT_EQ(skin->get_color("root/one"), Kite::Color(0, 0, 0, 255));
    lang().find_node("root/red")->own_property("color")->set_value("1; 2; 3; 4");
    EXPECT_EQ(skin->get_color("root/red"), Kite::Color(1, 2, 3, 4));
}

TEST_F(SkinValues, Bools)
{
    // Only the word "true", in capitals here, reads as true. "1" and "yes" are present, so they
    // give false even where the default is true.
    auto skin = make_skin(R"(<root><a yes="TRUE" one="1" word="yes"/></root>)");
    EXPECT_TRUE(skin->get_bool("root/a", "yes", false));
    EXPECT_FALSE(skin->get_bool("root/a", "one", true));
    EXPECT_FALSE(skin->get_bool("root/a", "word", true));
    EXPECT_TRUE(skin->get_bool("root/a", "missing_on", true));
    EXPECT_FALSE(skin->get_bool("root/a", "missing_off", false));
    // A default is registered as the word "true" or "false", which get_bool can read again.
    EXPECT_EQ(lang().find_node("root/a")->own_property("missing_on")->value(), "true");
    EXPECT_EQ(lang().find_node("root/a")->own_property("missing_off")->value(), "false");
}

TEST_F(SkinValues, Numbers)
{
    // The trailing space in "bad" matters: text left after the number makes the whole value wrong.
    auto skin = make_skin(R"(<root><a x="1.5" up="2.9" down="-2.9" bad="1.5 " word="abc"/></root>)");
    EXPECT_FLOAT_EQ(skin->get_float("root/a", "x"), 1.5f);
    // Fractions are cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
    EXPECT_EQ(skin->get_int_or("root/a", "up", 0), 2);
    EXPECT_EQ(skin->get_int_or("root/a", "down", 0), -2);
    EXPECT_EQ(skin->get_int("root/a", "up"), 2);
    EXPECT_FLOAT_EQ(skin->get_float_or("root/a", "missing", 4.5f), 4.5f);
    // A word in the skin document falls back to the default; the same word in an edited property
    // throws, as checked below.
    EXPECT_FLOAT_EQ(skin->get_float_or("root/a", "word", 3.0f), 3.0f);
    // Returns the words of the error, or "no error" when the read succeeds, so that a missing
    // throw shows up as a plain mismatch.
    const auto message = [&](const char* entry, const char* name, bool with_default) {
        try {
            if (with_default)
                skin->get_float_or(entry, name, 1.0f);
            else
                skin->get_float(entry, name);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message("root/a", "x_missing", false),
              "Attempt to read incorrect value of parameter 'x_missing' on a path 'root/a'");
    EXPECT_EQ(message("root/a", "bad", false), "Attempt to read incorrect value of parameter 'bad' on a path 'root/a'");
    // A bad edited property throws even with a default.
    lang().find_node("root/a")->own_property("x")->set_value("one");
    EXPECT_EQ(message("root/a", "x", true), "Attempt to read incorrect value of parameter 'x' on a path 'root/a'");
    // Numbers no float holds, and whole numbers no int holds, are as wrong as words.
    auto far = make_skin(R"(<root><a huge="1e39" tiny="-1e300" big="3e9" small="-1e30" edge="2147483520"/></root>)");
    // A float ends near 3.4e38, so 1e39 and -1e300 do not fit. Without a default that throws; with
    // one, the default is used.
    for (const char* name : {"huge", "tiny"}) {
        EXPECT_THROW(far->get_float("root/a", name), std::runtime_error) << name;
        EXPECT_FLOAT_EQ(far->get_float_or("root/a", name, 2.0f), 2.0f) << name;
    }
    // 3e9 fits a float but is above the largest int, 2147483647. Here a default does not help:
    // get_int_or throws as well.
    for (const char* name : {"big", "small"}) {
        EXPECT_THROW(far->get_int("root/a", name), std::runtime_error) << name;
        EXPECT_THROW(far->get_int_or("root/a", name, 0), std::runtime_error) << name;
    }
    // The largest float below 2^31: floats of that size lie 128 apart, and 2147483648 - 128 is
    // 2147483520.
    EXPECT_EQ(far->get_int("root/a", "edge"), 2147483520);
}

TEST_F(SkinValues, Existence)
{
    auto skin = make_skin(R"(<root><a only_skin="v"/></root>)");
    try {
        // The path has no "/@" part, so it names no attribute and is refused instead of being
        // answered with false.
        skin->value_exist("root/a/name");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid path at attempt to check up existence of attribute");
    }
    EXPECT_FALSE(skin->attribute_exists("root/a", "nothing"));
    EXPECT_TRUE(skin->attribute_exists("root/a", "only_skin"));
    ASSERT_NE(lang().find_node("root/a"), nullptr);
    // Asking whether the attribute exists was enough to register it with the document's value.
    EXPECT_EQ(lang().find_node("root/a")->own_property("only_skin")->value(), "v");
    // A failed try leaves the caller's string as it was.
    std::string out = "unchanged";
    EXPECT_FALSE(skin->try_get_string("root/a", "nothing", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(skin->try_get_string("root/a", "only_skin", out));
    EXPECT_EQ(out, "v");
}

TEST_F(SkinValues, TheCommonSkinReadsTheCommonFile)
{
    auto skin = make_common_skin(R"(<root><a alpha_inc_time="2"/></root>)");
    EXPECT_FLOAT_EQ(skin->get_float_or("root/a", "alpha_inc_time", 1.0f), 2.0f);
    // The element appears in the common file and must not leak into the language file.
    ASSERT_NE(common().find_node("root/a"), nullptr);
    EXPECT_EQ(lang().find_node("root/a"), nullptr);
}

TEST_F(SkinValues, DataPathsAndTheDataFolder)
{
    auto skin = make_skin(R"(<root><a path="pics/%state%.png"/><e path=""/></root>)");
    // An empty path gives the data folder alone, with its closing slash.
    EXPECT_EQ(skin->get_data_path("root/e"), "data/");
    oxlin::kite::PlaceholderMap<char> map;
    map.set("%state%", "down");
    EXPECT_EQ(skin->get_data_path("root/a", map), "data/pics/down.png");
    // A missing slash is added and a closing backslash becomes a slash, so a path can be appended
    // directly.
    for (const char* folder : {"d", "d\\", "d/"}) {
        set_skin_data_folder(folder);
        EXPECT_EQ(skin_data_folder(), "d/") << folder;
    }
    EXPECT_EQ(skin->get_data_path("root/e"), "d/");
    // The folder is shared by all skins, so it goes back to the value the checks above expect.
    set_skin_data_folder("data/");
}

} // namespace

// A skin or text document that is there but cannot be read whole stops the game with words naming it, as a
// damaged archive does; a layout read from half a document would put controls where nobody reaches them.
TEST(SkinDocuments, OneThatCannotBeReadWholeStopsTheGameNamingIt)
{
    // 63 characters long. Half of it, 31, ends just before the bracket that closes the app tag;
    // cutting at "<menu" leaves complete tags but an open root; dropping the last 8 takes the end
    // tag of root and the bracket before it.
    const std::string whole = R"(<root><app title="Brackenfold"/><menu position="10 20"/></root>)";
    const struct {
        const char* what;
        std::string skin;
        // Empty means that no text document is written at all, which is allowed and differs from a
        // damaged one.
        std::string texts;
        const char* damaged; // the file the words name, or null when the skin is made
    } cases[] = {
        {"whole", whole, whole, nullptr},
        {"no text document", whole, "", nullptr},
        {"skin cut in a tag", whole.substr(0, whole.size() / 2), whole, "skin.xml"},
        {"skin cut between tags", whole.substr(0, whole.find("<menu")), whole, "skin.xml"},
        {"skin with a wrong end tag", "<root><app title=\"x\"></menu></root>", whole, "skin.xml"},
        {"skin with no element", "  \n", whole, "skin.xml"},
        {"texts cut short", whole, whole.substr(0, whole.size() - 8), "texts.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that a texts.xml from the case before cannot stand in for
        // one left out.
        ox_test::TempDir dir;
        const std::string skin = dir.write("skin.xml", c.skin);
        const std::string texts =
            c.texts.empty() ? (dir.path() / "texts.xml").string() : dir.write("texts.xml", c.texts);
        if (c.damaged == nullptr) {
            EXPECT_NO_THROW(oxlin::kite::Skin(nullptr, skin.c_str(), "en", texts.c_str()));
            continue;
        }
        try {
            oxlin::kite::Skin made(nullptr, skin.c_str(), "en", texts.c_str());
            ADD_FAILURE() << "the skin was made";
        } catch (const Kite::DamagedGameData& e) {
            // The full path is compared, so blaming the other, intact document would fail. An
            // exception of another type is not caught here and fails the test too.
            EXPECT_NE(std::string(e.what()).find("The game data file \"" + (dir.path() / c.damaged).string() +
                                                 "\" is damaged"),
                      std::string::npos)
                << e.what();
        }
    }
}
