/*
 * Exercises property holders, which read typed values from a node by path, create missing
 * properties from the default and feed updaters at once and on later changes. Text conversion
 * comes first, since the typed reads build on it. Reading through a common or language holder also
 * moves the property into that holder's file. Linked holders read from a style node while their
 * updaters listen on the parent, so switching the style reaches them. A holder without a node
 * returns defaults and calls no updater.
 */
#include <gtest/gtest.h>

#include <boost/function.hpp>

#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_view.h"
#include "kite_base/properties/value_text.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace {

using oxlin::kite::KitePropertyHolder;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;
using oxlin::math::Vector2;
using oxlin::properties::make_property_value_updater;
using oxlin::properties::make_value_updater;
using oxlin::properties::Properties;
using oxlin::properties::Property;
using oxlin::properties::read_number_run;
using properties_test::recorder;

// The values sit at the edges of the conversions: "True" with a capital, three numbers for a
// point, one number where two are needed, a colour part above 255, and numbers parted by a blank
// alone.
const char* const holder_common_xml = R"(<root>
  <item count="12" flag="True" ratio="2.5" pos="12; 30; 7" short="12" color="300; 0; 0" spaced="10 20"/>
  <button_styles><normal font="f1" size="1; 2"/><shop font="f2" size="3; 4"/></button_styles>
  <screen><button button_style="root/button_styles/normal"/></screen>
</root>)";
const char* const holder_lang_xml = R"(<root><item title="Hello"/><only_lang a="1"/></root>)";

class Holders : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        register_files(holder_common_xml, holder_lang_xml);
    }
    std::string stored(const std::string& path, const std::string& name)
    {
        Properties* node = common().find_node(path);
        Property* p = node ? node->own_property(name) : nullptr;
        return p ? p->value() : "<none>";
    }
};

// Text that is no number, "nan", infinities and values beyond the range of a float give 0. 1e39
// lies above the largest float, about 3.4e38, while -1e38 still fits.
TEST(NumberTexts, FloatsThatAreNoFiniteFloatReadAsNothing)
{
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"2.5", 2.5f},  {"-1e38", -1e38f}, {"abc", 0.0f},    {"nan", 0.0f},
        {"-inf", 0.0f}, {"1e39", 0.0f},    {"-1e300", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oxlin::properties::text_to_float(c.text), c.value) << c.text;
}

// Numbers are parted by ";" with blanks allowed around it. A blank alone does not part them: "10
// 20" gives 10 and 0. The run ends at what cannot be read, so "1;;2" keeps the 1, and a first
// number too large for int leaves nothing.
TEST(NumberRuns, SeparatorsAndBlanks)
{
    const struct {
        const char* text;
        std::vector<int> numbers;
    } cases[] = {
        {"3; 4", {3, 4}},       {"3;4", {3, 4}},
        {"3 ; 4", {3, 4}},      {"10 20", {10, 0}},
        {" -5;+6", {-5, 6}},    {"1; 2; 3; 4", {1, 2, 3, 4}},
        {"12", {12}},           {"", {}},
        {"x; 1", {}},           {"1;;2", {1}},
        {"99999999999; 1", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_number_run(c.text), c.numbers) << c.text;
}

TEST_F(Holders, TypedReadsAndDefaultsCreatedWhenMissing)
{
    KitePropertyHolder holder("root/item", true);
    EXPECT_EQ(holder.get_int("count", 0), 12);
    EXPECT_FALSE(holder.get_bool("flag", true)); // only exactly "true" is true
    EXPECT_FLOAT_EQ(holder.get_float("ratio", 0), 2.5f);

    // A missing property is created with the default as its text, which marks what the file will
    // contain after a save.
    EXPECT_EQ(holder.get_int("new_int", 5), 5);
    EXPECT_EQ(stored("root/item", "new_int"), "5");
    EXPECT_TRUE(holder.get_bool("new_bool", true));
    EXPECT_EQ(stored("root/item", "new_bool"), "true");
    EXPECT_FLOAT_EQ(holder.get_float("new_float", 0.1f), 0.1f);
    EXPECT_EQ(stored("root/item", "new_float"), "0.1");
    EXPECT_EQ(holder.get_position("new_pos", Point2<int>(-3, 4)), Point2<int>(-3, 4));
    EXPECT_EQ(stored("root/item", "new_pos"), "-3; 4");
    // The default has no alpha; it is read back, and stored, as fully opaque 255.
    EXPECT_EQ(holder.get_color("new_color", Kite::Color(1, 2, 3)), Kite::Color(1, 2, 3, 255));
    EXPECT_EQ(stored("root/item", "new_color"), "1; 2; 3; 255");

    // A path the file lacks gets an empty node.
    KitePropertyHolder fresh("root/fresh", true);
    EXPECT_EQ(fresh.get_int("x", 5), 5);
    EXPECT_EQ(stored("root/fresh", "x"), "5");
    EXPECT_EQ(fresh.path(), "root/fresh");
}

TEST_F(Holders, TwoNumberAndColourReads)
{
    KitePropertyHolder holder("root/item", true);
    Point2<int> target(-1, -1);
    // The text is "12; 30; 7". The read uses the first two numbers and ignores the third, while
    // the updater refuses the whole text and leaves its target alone.
    EXPECT_EQ(holder.get_position("pos", Point2<int>(0, 0), make_value_updater(&target)), Point2<int>(12, 30));
    EXPECT_EQ(target, Point2<int>(-1, -1)); // the updater takes exactly two numbers

    // Fewer than two numbers give the default.
    EXPECT_EQ(holder.get_position("short", Point2<int>(8, 9)), Point2<int>(8, 9));
    EXPECT_EQ(holder.get_offset("spaced", Vector2<int>()), Vector2<int>(10, 0));
    EXPECT_EQ(holder.get_dimensions("short", Dimensions2<int>(1, 1)), Dimensions2<int>(1, 1));

    Kite::Color updated(0, 0, 0, 0);
    // The read returns 300 as it stands, but the updater reduces each part to eight bits: 300 -
    // 256 = 44. The missing alpha becomes 255 in both.
    EXPECT_EQ(holder.get_color("color", Kite::Color(), make_value_updater(&updated)), Kite::Color(300, 0, 0, 255));
    EXPECT_EQ(updated, Kite::Color(44, 0, 0, 255));
    // One number is too few for a colour and gives opaque black, not the default passed in. Points
    // and dimensions do return their default in that case.
    EXPECT_EQ(holder.get_color("short", Kite::Color(5, 5, 5)), Kite::Color(0, 0, 0, 255));
}

TEST_F(Holders, UpdatersRunAtOnceAndOnEveryChange)
{
    KitePropertyHolder holder("root/item", true);
    int count = 0;
    int notified = 0;
    auto field = make_value_updater<int>(&count, [&] { ++notified; });
    std::vector<Point2<int>> moves;
    auto setter = make_property_value_updater<const Point2<int>&>([&](const Point2<int>& p) { moves.push_back(p); });
    EXPECT_EQ(holder.get_int("count", 0, field), 12);
    EXPECT_EQ(count, 12);
    // The property does not exist yet, so it is created as "1; 2" and the setter is called with it
    // during the read.
    holder.get_position("moved", Point2<int>(1, 2), setter);
    ASSERT_EQ(moves.size(), 1u);

    holder.properties()->property("count")->set_value("13");
    EXPECT_EQ(count, 13);
    // Once for the read and once for the change to 13.
    EXPECT_EQ(notified, 2);
    holder.properties()->property("moved")->set_value("5");
    EXPECT_EQ(moves.size(), 1u); // not a point: the setter is not called
    holder.properties()->property("moved")->set_value("5; 6");
    EXPECT_EQ(moves.back(), Point2<int>(5, 6));

    // A second read with an updater registers a second one.
    auto again = recorder();
    holder.get_string("count", "", again);
    holder.properties()->property("count")->set_value("14");
    EXPECT_EQ(count, 14);
    EXPECT_EQ(again->values, (std::vector<std::string>{"13", "14"}));
}

TEST_F(Holders, UpdaterConversions)
{
    // Begins as true so that the update to false can be seen; the text must match "true" exactly.
    bool flag = true;
    make_value_updater(&flag)->update("True");
    EXPECT_FALSE(flag);
    float f = 0;
    make_value_updater(&f)->update("abc");
    EXPECT_EQ(f, 0.0f);
    Kite::Color c(1, 1, 1, 1);
    // Five numbers are no colour for a field updater, so the target keeps its value.
    make_value_updater(&c)->update("1; 2; 3; 4; 5");
    EXPECT_EQ(c, Kite::Color(1, 1, 1, 1));
    // Parts wrap to eight bits: 256 becomes 0, 257 becomes 1 and -1 becomes 255.
    make_value_updater(&c)->update("256; 257; -1");
    EXPECT_EQ(c, Kite::Color(0, 1, 255, 255));

    Kite::Color set;
    // The setter form is more lenient than the field form: it takes the first four of five
    // numbers. 260 wraps to 4.
    make_property_value_updater<const Kite::Color&>([&](const Kite::Color& v) { set = v; })->update("1; 2; 3; 260; 9");
    EXPECT_EQ(set, Kite::Color(1, 2, 3, 4));

    // An empty function is accepted when the updater is made; the exception comes with the first
    // update.
    auto empty = make_property_value_updater<int>(boost::function<void(int)>());
    EXPECT_THROW(empty->update("1"), boost::bad_function_call);
}

TEST_F(Holders, ReadsMoveThePropertyBetweenCommonAndLanguageFiles)
{
    KitePropertyHolder common_holder("root/item", true);
    // "title" exists only in the language file. Reading it through the common holder moves it over
    // with its value, and the default "x" is not used.
    EXPECT_EQ(common_holder.get_string("title", "x"), "Hello");
    EXPECT_EQ(stored("root/item", "title"), "Hello");
    EXPECT_EQ(lang().find_node("root/item"), nullptr); // emptied, so removed
    EXPECT_TRUE(lang().is_modified());

    // The same move in the other direction. Binding this holder makes the language node anew,
    // since the read above had removed it.
    KitePropertyHolder lang_holder("root/item", false);
    EXPECT_EQ(lang_holder.get_int("count", 0), 12);
    EXPECT_EQ(lang().find_node("root/item")->own_property("count")->value(), "12");
    EXPECT_EQ(stored("root/item", "count"), "<none>");

    // Other managers move nothing.
    selecter.register_property_manager("bugs", "");
    KitePropertyHolder bugs("root/only_lang", "bugs");
    EXPECT_EQ(bugs.get_string("a", "default"), "default");
    EXPECT_EQ(lang().find_node("root/only_lang")->own_property("a")->value(), "1");
}

TEST_F(Holders, UnboundAndUnregisteredHoldersReadDefaults)
{
    // With an unknown manager id the holder is unbound: its path is empty, reads return the
    // default as given, and the updater is not even called with that default.
    KitePropertyHolder nowhere("root/item", "no_such_manager");
    EXPECT_EQ(nowhere.properties(), nullptr);
    EXPECT_EQ(nowhere.path(), "");
    auto r = recorder();
    EXPECT_EQ(nowhere.get_string("count", "d", r), "d");
    EXPECT_TRUE(r->values.empty());
    EXPECT_EQ(nowhere.get_color("c", Kite::Color(1, 2, 3)), Kite::Color(1, 2, 3));

    KitePropertyHolder holder("root/item", true);
    holder.get_int("count", 0, r);
    common().remove_node("root/item");
    EXPECT_EQ(holder.path(), "");
    EXPECT_EQ(holder.get_int("count", 3), 3);
    // The single value dates from the read before the removal. Neither removing the node nor the
    // later default read tells the updater anything.
    EXPECT_EQ(r->values.size(), 1u);
}

TEST_F(Holders, LinkedHolderStyles)
{
    KitePropertyHolder button("root/screen/button", true);
    // Made outside the block so that it outlives the linked holder and can show whether anything
    // still calls it.
    auto size = recorder();
    {
        // The button already has "button_style" naming the normal style, so the default path is
        // not used.
        auto style = button.make_linked_holder("button_style", "root/button_styles/default");
        ASSERT_TRUE(style);
        EXPECT_EQ(style->path(), "root/button_styles/normal");
        EXPECT_EQ(style->get_string("font", "x"), "f1");
        EXPECT_EQ(style->get_string("size", "0; 0", size), "1; 2");
        EXPECT_EQ(size->values, (std::vector<std::string>{"1; 2"}));

        // A property the style lacks is created in the style, and the button inherits it.
        EXPECT_EQ(style->get_string("border", "2"), "2");
        EXPECT_EQ(stored("root/button_styles/normal", "border"), "2");
        EXPECT_EQ(stored("root/screen/button", "border"), "<none>");
        EXPECT_EQ(button.get_string("border", "9"), "2");

        // The updater listens on the button: switching the style tells it the new value.
        button.properties()->own_property("button_style")->set_value("root/button_styles/shop");
        EXPECT_EQ(size->values.back(), "3; 4");
        EXPECT_EQ(button.get_string("font", "x"), "f2");
    }
    // Gone with the linked holder: later changes do not reach it.
    const std::size_t told = size->values.size();
    // The button still links to the shop style, so this change would reach the updater if
    // destroying the linked holder had left it registered.
    common().find_node("root/button_styles/shop")->own_property("size")->set_value("7; 7");
    EXPECT_EQ(size->values.size(), told);

    // A missing style node is created.
    KitePropertyHolder other("root/screen/other", true);
    auto made = other.make_linked_holder("button_style", "root/button_styles/new");
    ASSERT_TRUE(made);
    EXPECT_NE(common().find_node("root/button_styles/new"), nullptr);
    // The property created for the default path is a link, not plain text, so the button inherits
    // from the new style.
    EXPECT_TRUE(other.properties()->own_property("button_style")->is_link());
}

TEST_F(Holders, LinkedHolderOutlivingItsParent)
{
    auto button = std::make_unique<KitePropertyHolder>("root/screen/button", true);
    auto style = button->make_linked_holder("button_style", "");
    ASSERT_TRUE(style);
    style->get_string("size", "", recorder());
    // The parent goes first, taking away the node owner the updater was registered through. The
    // child must then report no parent, and its own destruction must cope with that.
    button.reset();
    EXPECT_EQ(style->parent(), nullptr);
    style.reset();
}

TEST_F(Holders, ReadsRegisterEditorViews)
{
    // Views are collected in this shared holder, so it has to exist before the reads that register
    // them, and it is released at the end.
    oxlin::properties::create_property_view_holder();
    KitePropertyHolder holder("root/item", true);
    holder.get_string("s", "");
    holder.get_int("count", 0);
    holder.get_position("pos", {});
    holder.get_offset("off", {});
    auto* views = oxlin::properties::property_view_holder();
    EXPECT_EQ(views->view("root/item", "s")->editor_type(), "string");
    EXPECT_EQ(views->view("root/item", "count")->editor_type(), "integer");
    EXPECT_EQ(views->view("root/item", "pos")->editor_type(), "position");
    // An offset is read like a position but edited as plain text.
    EXPECT_EQ(views->view("root/item", "off")->editor_type(), "string");
    EXPECT_EQ(views->view("root/item", "none"), nullptr);
    oxlin::properties::release_property_view_holder();
    EXPECT_EQ(oxlin::properties::property_view_holder(), nullptr);
}

} // namespace
