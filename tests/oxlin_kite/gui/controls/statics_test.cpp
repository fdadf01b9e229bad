/*
 * Exercises the static text and image controls against skin tables and a small language document
 * that the tests fill by hand. The Statics fixture registers the document, resets the skins and
 * adds two fonts; a control built with a path then takes its style from property nodes or from the
 * skin tables, depending on the text property mode. Later edits to a node or a table show whether
 * the control follows its source or keeps what it loaded. The second fixture attaches overlapping
 * controls to a widget manager and sends mouse calls through it to see which one receives them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/kite_base/properties/property_test_support.h"
#include "tests/oxlin_kite/gui/controls/control_test_support.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"
#include "tests/support/test_font.h"

namespace {

using controls_test::Canvas;
using controls_test::Log;
using controls_test::make_image;
using controls_test::Probe;
using oxlin::kite::StaticImage;
using oxlin::kite::StaticText;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;
using test_support::TestFont;

const char* const statics_lang_xml = R"(<root>
  <label font="big" color="10; 20; 30" dimensions="70; 20"/>
</root>)";

class Statics : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        register_files("", statics_lang_xml);
        // tables() asks get_skin() again at each call, so the fonts added after the reset go into
        // the skin that the test will use.
        oxlin::kite::testing::reset_skins();
        tables().add_font("big", big);
        tables().add_font("small", small);
    }
    void TearDown() override
    {
        // The mode lives outside the fixture object. It is switched off after each test, because
        // one test switches it on and the setting would otherwise carry over into the next.
        oxlin::kite::set_text_property_mode(false);
        oxlin::kite::testing::reset_skins();
        SelecterTest::TearDown();
    }
    oxlin::kite::testing::SkinTables& tables() { return oxlin::kite::testing_tables(oxlin::kite::get_skin()); }

    // The argument is the character width in pixels: "Hi" in the big font comes out 16 wide in
    // FitToText.
    std::shared_ptr<TestFont> big = std::make_shared<TestFont>(8);
    std::shared_ptr<TestFont> small = std::make_shared<TestFont>(4);
};

TEST_F(Statics, FitToText)
{
    StaticText text;
    text.set_font(big);
    text.set_dimensions(Dimensions2<int>(100, 50));
    text.set_text(L"Hi");
    // Two characters of 8 pixels on one line give 16 by 16, which replaces the 100 by 50 set
    // above; the inner spot must shrink with the control.
    text.fit_dimensions_to_text();
    EXPECT_EQ(text.dimensions(), Dimensions2<int>(16, 16));
    EXPECT_EQ(text.text_spot().dimensions(), Dimensions2<int>(16, 16));
    EXPECT_FALSE(text.is_fully_revealed()); // the revealed count starts at 0
    text.reveal_all();
    EXPECT_TRUE(text.is_fully_revealed());
}

TEST_F(Statics, SpotIsResizedBeforeOnResized)
{
    // Records the spot's size at the moment on_resized() runs. If the control called it before
    // resizing the spot, seen would hold the previous size.
    class Watcher : public StaticText {
    public:
        void on_resized() override { seen = text_spot().dimensions(); }
        Dimensions2<int> seen;
    };
    Watcher text;
    text.set_font(big);
    text.set_text(L"aaa bbb");
    text.set_dimensions(Dimensions2<int>(100, 40));
    EXPECT_EQ(text.seen, Dimensions2<int>(100, 40));
    // Seven characters of 8 pixels take 56, which fits in 100. At a width of 40 only five fit, so
    // the text breaks at its space.
    EXPECT_EQ(text.text_spot().line_count(), 1);
    text.set_dimensions(Dimensions2<int>(40, 40)); // wrapped again at the new width
    EXPECT_EQ(text.text_spot().line_count(), 2);
}

TEST_F(Statics, StyleFromThePropertiesInTextPropertyMode)
{
    // The mode has to be on before the label is built, because the constructor already picks up
    // the style.
    oxlin::kite::set_text_property_mode(true);
    StaticText label("root/label");
    EXPECT_EQ(label.font(), big);
    // Three numbers give an opaque colour; the four-number value further down sets the alpha
    // itself.
    EXPECT_EQ(label.text_spot().color(), Kite::Color(10, 20, 30, 255));
    EXPECT_EQ(label.dimensions(), Dimensions2<int>(70, 20));
    EXPECT_EQ(label.text_spot().dimensions(), Dimensions2<int>(70, 20));
    EXPECT_TRUE(label.text_spot().text().empty()); // the owner sets the text

    // Edits made after construction reach the label through its bound properties. A font name that
    // is not in the table clears the font instead of keeping the last one.
    lang().find_node("root/label")->own_property("font")->set_value("small");
    EXPECT_EQ(label.font(), small);
    lang().find_node("root/label")->own_property("font")->set_value("unknown");
    EXPECT_EQ(label.font(), nullptr);
    lang().find_node("root/label")->own_property("color")->set_value("1; 2; 3; 4");
    EXPECT_EQ(label.text_spot().color(), Kite::Color(1, 2, 3, 4));
}

TEST_F(Statics, StyleFromTheSkinWithoutIt)
{
    // The size differs from the 50 by 50 default on purpose, so that the expectations below can
    // tell which of the two won.
    tables().set_value("root/caption", "dimensions", L"40; 10");
    tables().set_value("root/caption", "color", L"1; 2; 3");
    tables().set_value("root/caption/font", "id", L"small");
    tables().set_text("root/caption", L"Hello");
    StaticText caption("root/caption");
    // The control's rectangle registers its default size under the same path before the style is read, and an
    // edited property wins over the skin document.
    EXPECT_EQ(caption.dimensions(), Dimensions2<int>(50, 50));
    EXPECT_EQ(caption.text_spot().dimensions(), Dimensions2<int>(50, 50));
    EXPECT_EQ(caption.text_spot().text(), L"Hello");
    EXPECT_EQ(caption.font(), small);
    EXPECT_EQ(caption.text_spot().color(), Kite::Color(1, 2, 3, 255));

    // No "id": the font is looked up by the path itself.
    tables().add_font("root/plain/font", big);
    StaticText plain("root/plain");
    EXPECT_EQ(plain.font(), big);
}

TEST_F(Statics, StaticImage)
{
    StaticImage sized;
    sized.set_image(make_image(40, 30, [](int, int) { return 0xFF00FF00u; }));
    EXPECT_EQ(sized.dimensions(), Dimensions2<int>(40, 30));
    EXPECT_EQ(sized.image_spot().dimensions(), Dimensions2<int>(40, 30));
    EXPECT_TRUE(sized.is_layout_editable());

    auto first = make_image(2, 2, [](int, int) { return 0xFFFF0000u; });
    // The image is stored under "data/pictures/a.png" while the skin value says "pictures/a.png":
    // the control adds the "data/" prefix before the lookup.
    tables().path_images["data/pictures/a.png"] = first;
    tables().set_value("root/picture", "path", L"pictures/a.png");
    StaticImage picture("root/picture");
    EXPECT_EQ(picture.image(), first);
    EXPECT_EQ(picture.image_path(), "root/picture");

    // The same path again loads nothing; a path naming no image draws nothing.
    tables().path_images["data/pictures/a.png"] = make_image(2, 2, [](int, int) { return 0xFF0000FFu; });
    picture.set_image_path("root/picture");
    EXPECT_EQ(picture.image(), first);
    picture.set_image_path("root/missing");
    EXPECT_EQ(picture.image(), nullptr);
    picture.set_dimensions(Dimensions2<int>(4, 4));
    Canvas canvas(4, 4);
    // The control covers the whole canvas, so a corner pixel still at 0 shows that drawing without
    // an image paints nothing.
    picture.draw_at(canvas.g, 0, 0);
    EXPECT_EQ(canvas.at(0, 0), 0u);

    // By manifest id when the path gives none.
    tables().add_image("root/by_id", first);
    picture.set_image_path("root/by_id");
    EXPECT_EQ(picture.image(), first);
}

class StaticsWithManager : public controls_test::WithManager {};

TEST_F(StaticsWithManager, MouseTransparentLetsTheControlBeneathTakeTheMouse)
{
    Log log;
    Probe beneath(log, "beneath");
    beneath.set_dimensions(Dimensions2<int>(50, 50));
    attach(beneath);
    StaticText over;
    over.set_dimensions(Dimensions2<int>(50, 50));
    // Attached second, so it lies above the probe at the same place and size.
    attach(over);
    // Drops whatever attaching wrote, so that the log holds only what the mouse calls cause.
    log.clear();

    manager.MouseMove(10, 10);
    manager.MouseDown(10, 10, 1);
    manager.MouseUp(10, 10, 1);
    EXPECT_TRUE(log.empty());

    over.set_mouse_transparent(true);
    manager.MouseMove(11, 11);
    manager.MouseDown(11, 11, 1);
    // The move adds no entry; the press is the single event that the probe logs.
    EXPECT_EQ(log, (Log{"beneath.select_press"}));
    manager.MouseUp(11, 11, 1);
    over.set_mouse_transparent(false);
    // Switching transparency off must put the mouse flag back among the added flags and also clear
    // the removed ones, or the widget's state would not be the ordinary one again.
    EXPECT_EQ(over.widget()->mWidgetFlagsMod.mAddFlags, Kite::WIDGETFLAGS_ALLOW_MOUSE);
    EXPECT_EQ(over.widget()->mWidgetFlagsMod.mRemoveFlags, 0);
}

} // namespace
