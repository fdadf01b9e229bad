/*
 * Checks tooltips whose frame is cut into nine pieces from one skin image, and the text tooltip
 * that puts a static text inside such a frame. Borders and paddings come from a property file,
 * images, fonts and texts from skin tables that the fixtures fill. A test then builds a tooltip on
 * a path, sizes, flips or edits it, and reads back its numbers, its frame animation or drawn
 * pixels. Where the frame geometry is read after a change, update_layout runs in between. The skin
 * tables are shared state, so they are reset before and after a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "animation/file/animation.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/text_tooltip.h"
#include "oxlin_kite/gui/controls/tooltip_testing.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/input.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/kite_base/properties/property_test_support.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"
#include "tests/support/test_font.h"

namespace {

using controls_test::Canvas;
using controls_test::make_image;
using oxlin::kite::Control;
using oxlin::kite::StaticText;
using oxlin::kite::TextTooltip;
using oxlin::kite::Tooltip;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// Borders and paddings of several tooltip paths, in the common property file.
const char* const common_xml = R"(<root>
  <even><border left="8" top="8" right="8" bottom="8"/></even>
  <half><border left="7.5"/></half>
  <mixed><border left="8" top="8" right="8" bottom="8"/><padding top="3"/></mixed>
  <wide><border left="20" top="20" right="20" bottom="20"/><padding left="2" top="2" right="2" bottom="2"/></wide>
  <sides><padding left="1" top="2" right="3" bottom="4"/></sides>
  <frame><border left="8" top="8" right="8" bottom="8"/></frame>
  <tiny><border left="8" top="8" right="8" bottom="8"/></tiny>
</root>)";

// The paths differ on purpose: root/sides has an image and paddings but no borders, root/frame and
// root/tiny have an image and borders, root/plain has an image alone, and root/wide has borders
// and paddings without an image.
class TooltipTest : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        // The window width matters to the text tooltips, which wrap at a third of it: 800 / 3 =
        // 266 whole pixels.
        app.mWidth = 800;
        app.mHeight = 600;
        register_files(common_xml, "<root/>");
        // The reset has to come before the add_image calls, since it empties the tables they fill.
        oxlin::kite::testing::reset_skins();
        // The frame image: a 64 x 64 picture whose colour tells the column and row of a pixel.
        frame = make_image(64, 64, [](int x, int y) { return 0xFF000000u | (x << 16) | (y << 8); });
        common_skin().add_image("root/frame", frame);
        common_skin().add_image("root/sides", frame);
        common_skin().add_image("root/plain", make_image(16, 16, [](int, int) { return 0xFFFFFFFFu; }));
        common_skin().add_image("root/tiny", make_image(10, 10, [](int, int) { return 0xFFFFFFFFu; }));
    }
    void TearDown() override
    {
        oxlin::kite::testing::reset_skins();
        SelecterTest::TearDown();
    }
    oxlin::kite::testing::SkinTables& common_skin()
    {
        return oxlin::kite::testing_tables(oxlin::kite::get_common_skin());
    }
    oxlin::kite::testing::SkinTables& main() { return oxlin::kite::testing_tables(oxlin::kite::get_skin()); }

    static std::shared_ptr<Control> box(int w, int h)
    {
        auto content = std::make_shared<Control>();
        content->set_dimensions(Dimensions2<int>(w, h));
        return content;
    }
    // Finds a frame piece by its name and expects exactly one match. The reference stays good
    // after the local vector is gone because the tooltip's frame animation holds the same objects,
    // so use it only while the tooltip keeps that animation.
    static oxlin::kite::a3d::Object& piece(const Tooltip& tip, const std::string& name)
    {
        std::vector<boost::shared_ptr<oxlin::kite::a3d::Object>> found;
        oxlin::kite::testing::frame_animation(tip)->find_objects(name, found);
        EXPECT_EQ(found.size(), 1u) << name;
        return *found.front();
    }

    Kite::KiteAppBase app;
    std::shared_ptr<Kite::MemoryImage> frame;
};

TEST_F(TooltipTest, PaddingsDefaultToTheRoundedBorders)
{
    // A side without a padding property takes its border, rounded to a whole pixel. In root/mixed
    // only top is given, so the result is 8, 3, 8, 8; a path without any node gives four zeros.
    struct Case {
        const char* path;
        int left, top, right, bottom;
    } cases[] = {
        {"root/even", 8, 8, 8, 8},
        {"root/half", 8, 0, 0, 0},  // 7.5 rounds half up
        {"root/mixed", 8, 3, 8, 8}, // a padding property wins over the default
        {"root/none", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Tooltip tip(c.path);
        EXPECT_EQ(tip.padding_left(), c.left) << c.path;
        EXPECT_EQ(tip.padding_top(), c.top) << c.path;
        EXPECT_EQ(tip.padding_right(), c.right) << c.path;
        EXPECT_EQ(tip.padding_bottom(), c.bottom) << c.path;
    }
    // Rounding applies to the derived padding alone: the border itself keeps its fraction, because
    // the frame pieces are measured in floats.
    EXPECT_FLOAT_EQ(Tooltip("root/half").border_left(), 7.5f);
    EXPECT_FLOAT_EQ(Tooltip("root/half").pointer_width(), 0.0f);
}

TEST_F(TooltipTest, FitsAroundTheContentWithTheBorderAsMinimum)
{
    // The content with its paddings needs 2 + 10 + 2 = 14 pixels a side, but the opposite borders
    // need 20 + 20 = 40, and the larger value wins. The content still sits at its padding and is
    // not centred in the extra room.
    Tooltip tip("root/wide", box(10, 10));
    EXPECT_EQ(tip.dimensions(), Dimensions2<int>(40, 40));
    EXPECT_EQ(tip.content()->position(), Point2<int>(2, 2));
    EXPECT_EQ(tip.content_extent(), Dimensions2<int>(14, 14));

    // The two axes are decided separately: 100 + 4 = 104 exceeds the 40 of the borders, while 30 +
    // 4 = 34 does not.
    Tooltip big("root/wide", box(100, 30));
    EXPECT_EQ(big.dimensions(), Dimensions2<int>(104, 40));
    // A content that grows is fitted again at the next layout pass.
    Tooltip framed("root/frame", box(10, 10));
    // Resizing the content directly does not go through the tooltip, hence the explicit layout
    // pass. The paddings default to the borders of 8 here, so the size is 50 + 16 by 30 + 16.
    framed.content()->set_dimensions(Dimensions2<int>(50, 30));
    framed.update_layout();
    EXPECT_EQ(framed.dimensions(), Dimensions2<int>(66, 46));
}

TEST_F(TooltipTest, FlippingTwiceRestoresPaddingsAndMirror)
{
    Tooltip tip("root/sides", box(20, 10));
    // A horizontal flip swaps the left and right paddings, 1 and 3, and moves the content at once
    // from x = 1 to x = 3. The mirror matrix is read only after update_layout.
    tip.flip_horizontally();
    EXPECT_EQ(tip.padding_left(), 3);
    EXPECT_EQ(tip.padding_right(), 1);
    EXPECT_EQ(tip.content()->position(), Point2<int>(3, 2));
    tip.update_layout();
    const oxlin::math::Matrix4& m = oxlin::kite::testing::mirror_matrix(tip);
    EXPECT_FALSE(m.is_identity());
    // The mirror maps x to width - x.
    const auto p = m.transform_point(oxlin::math::Vector3<float>(0, 5, 0));
    EXPECT_FLOAT_EQ(p.x, 24.0f);
    EXPECT_FLOAT_EQ(p.y, 5.0f);
    tip.flip_horizontally();
    tip.flip_vertically();
    EXPECT_EQ(tip.padding_top(), 4);
    tip.flip_vertically();
    tip.update_layout();
    EXPECT_EQ(tip.padding_left(), 1);
    EXPECT_EQ(tip.padding_top(), 2);
    EXPECT_EQ(tip.padding_right(), 3);
    EXPECT_EQ(tip.padding_bottom(), 4);
    EXPECT_TRUE(oxlin::kite::testing::mirror_matrix(tip).is_identity());
}

TEST_F(TooltipTest, FollowsEditedBordersAndPaddings)
{
    Tooltip tip("root/sides", box(20, 10));
    // The flip comes before the edit, so the properties left and right are already swapped in the
    // tooltip. Writing 5 to the left property must change padding_right, and padding_left keeps
    // the 3 that came from the right property.
    tip.flip_horizontally();
    // An edited left padding lands in the slot that holds the left side while flipped.
    common().find_node("root/sides/padding")->own_property("left")->set_value("5");
    EXPECT_EQ(tip.padding_right(), 5);
    EXPECT_EQ(tip.padding_left(), 3);
    Tooltip framed("root/frame", box(10, 10));
    // The frame pieces depend on the borders, so this edit has to reach the cut of the image as
    // well as the stored value. Piece 5 is the upper left corner, whose width equals the left
    // border.
    common().find_node("root/frame/border")->own_property("left")->set_value("12");
    EXPECT_FLOAT_EQ(framed.border_left(), 12);
    framed.update_layout();
    EXPECT_FLOAT_EQ(oxlin::kite::testing::piece_rect(framed, 5).width, 12); // rebuilt with the new border
}

TEST_F(TooltipTest, NinePiecesOfTheFrameImage)
{
    // With borders of 8 a 64 pixel side splits into 8, 48 and 8. The pieces are ordered left, top,
    // right, bottom, center, then the four corners, and this order is relied on wherever a piece
    // is read by index.
    Tooltip tip("root/frame");
    const float expected[9][4] = {
        {0, 8, 8, 48}, {8, 0, 48, 8}, {56, 8, 8, 48}, {8, 56, 48, 8}, {8, 8, 48, 48},
        {0, 0, 8, 8},  {56, 0, 8, 8}, {0, 56, 8, 8},  {56, 56, 8, 8},
    };
    for (int i = 0; i < 9; ++i) {
        const Tooltip::PieceRect& r = oxlin::kite::testing::piece_rect(tip, i);
        EXPECT_FLOAT_EQ(r.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(r.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(r.width, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(r.height, expected[i][3]) << i;
    }
    auto animation = oxlin::kite::testing::frame_animation(tip);
    ASSERT_EQ(animation->objects.size(), 9u);
    EXPECT_EQ(animation->objects[0]->name(), "left");
    EXPECT_EQ(animation->objects[8]->name(), "right_bottom");

    // "top": a 48 x 8 quad centred on its origin, six vertices, triangles 0-2-1 and 3-5-4.
    const auto& mesh = piece(tip, "top").mesh();
    ASSERT_EQ(mesh.vertices().size(), 6u);
    // The columns are x, y and the image position in pixels, which is divided by 64 to give u and
    // v. The top piece covers x 8 to 56 and y 0 to 8 of the image, so around its own centre it
    // spans -24 to 24 and -4 to 4.
    const float corners[6][4] = {{-24, -4, 8, 0}, {-24, 4, 8, 8},  {24, -4, 56, 0},
                                 {24, 4, 56, 8},  {24, -4, 56, 0}, {-24, 4, 8, 8}};
    for (int i = 0; i < 6; ++i) {
        const auto& v = mesh.vertices()[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(v.position.x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v.position.y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v.u, corners[i][2] / 64) << i;
        EXPECT_FLOAT_EQ(v.v, corners[i][3] / 64) << i;
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
    }
    EXPECT_EQ(mesh.indices(), (std::vector<std::uint16_t>{0, 2, 1, 3, 5, 4}));
    EXPECT_EQ(piece(tip, "top").material().map().image()->GetWidth(), 64);

    // Placed for a 100 x 50 tooltip, in the animation's upward y.
    tip.set_dimensions(Dimensions2<int>(100, 50));
    tip.update_layout();
    // A quad is placed by its centre. The corner of 8 x 8 ends at (100, 50), so its centre is 4
    // short of that on both axes, and y changes sign because the animation counts upward.
    const auto& rb = piece(tip, "right_bottom").transformation();
    EXPECT_FLOAT_EQ(rb.position().x, 96);
    EXPECT_FLOAT_EQ(rb.position().y, -46);
    const auto& center = piece(tip, "center").transformation();
    // Corners keep their size and the center piece takes up the rest: 100 - 16 = 84 across and 50
    // - 16 = 34 down, both over the 48 pixels it has in the image. The negative y scale turns the
    // quad into the upward axis.
    EXPECT_FLOAT_EQ(center.scale().x, 84.0f / 48);
    EXPECT_FLOAT_EQ(center.scale().y, -34.0f / 48);
    EXPECT_FLOAT_EQ(center.position().x, 50);
    EXPECT_FLOAT_EQ(center.position().y, -25);
}

TEST_F(TooltipTest, SmallImagesAndZeroBordersGiveEmptyPiecesNotNegativeOnes)
{
    // Borders of 8 + 8 leave 10 - 16 = -6 for the middle, which has to be cut off at 0 so that no
    // piece gets a negative size.
    Tooltip tiny("root/tiny"); // 10 x 10 with borders of 8
    for (int i = 0; i < 9; ++i) {
        EXPECT_GE(oxlin::kite::testing::piece_rect(tiny, i).width, 0) << i;
        EXPECT_GE(oxlin::kite::testing::piece_rect(tiny, i).height, 0) << i;
    }
    EXPECT_FLOAT_EQ(oxlin::kite::testing::piece_rect(tiny, 4).width, 0);

    // The scale of a piece is its target size over its image size, which for these edges would be
    // 0 / 0. They must come out as 0 and not as NaN, which would spoil the transformation. The
    // center piece is then the whole 16 pixel image, stretched to 20.
    Tooltip plain("root/plain"); // no borders: every edge piece has a side of 0
    plain.set_dimensions(Dimensions2<int>(20, 20));
    plain.update_layout();
    for (const char* name : {"left", "top", "right", "bottom", "center"}) {
        const auto& t = piece(plain, name).transformation();
        EXPECT_TRUE(std::isfinite(t.scale().x) && std::isfinite(t.scale().y)) << name;
        EXPECT_TRUE(std::isfinite(t.position().x) && std::isfinite(t.position().y)) << name;
    }
    EXPECT_FLOAT_EQ(piece(plain, "left").transformation().scale().x, 0);
    EXPECT_FLOAT_EQ(piece(plain, "center").transformation().scale().x, 20.0f / 16);
}

TEST_F(TooltipTest, DrawsTheFrameStretchedOverTheTooltip)
{
    // Left half red, right half blue: the mirrored frame shows the other half at the same place.
    common_skin().add_image("root/halves",
                            make_image(64, 64, [](int x, int) { return x < 32 ? 0xFFFF0000u : 0xFF0000FFu; }));
    // The rasteriser's modulation by white may lose a few steps of a channel.
    auto red = [](std::uint32_t p) { return (p >> 24) > 240 && ((p >> 16) & 0xFF) > 240 && (p & 0xFFFF) == 0; };
    auto blue = [](std::uint32_t p) { return (p >> 24) > 240 && (p & 0xFF) > 240 && (p & 0xFFFF00) == 0; };
    // This path has no borders, so the center piece alone covers the tooltip and the colour edge
    // at 32 of 64 lands at 50 of 100. The sampled points keep clear of that edge, where stretching
    // may blend the two colours.
    Tooltip tip("root/halves");
    tip.set_dimensions(Dimensions2<int>(100, 80));
    Canvas canvas(120, 100);
    tip.on_draw(&canvas.g);
    EXPECT_TRUE(red(canvas.at(6, 6)));
    EXPECT_TRUE(red(canvas.at(30, 40)));
    EXPECT_TRUE(blue(canvas.at(70, 40)));
    EXPECT_TRUE(blue(canvas.at(94, 74)));
    EXPECT_EQ(canvas.at(110, 40), 0u); // nothing outside the tooltip
    EXPECT_EQ(canvas.at(50, 90), 0u);

    // No layout call stands between the flip and on_draw, so the drawing has to show the mirrored
    // frame without one.
    tip.flip_horizontally();
    Canvas flipped(120, 100);
    tip.on_draw(&flipped.g);
    EXPECT_TRUE(blue(flipped.at(6, 6)));
    EXPECT_TRUE(red(flipped.at(94, 74)));
    EXPECT_EQ(flipped.at(110, 40), 0u);
}

TEST_F(TooltipTest, PlaceAtByFlipFlags)
{
    Tooltip tip;
    tip.set_dimensions(Dimensions2<int>(60, 30));
    const Point2<int> tip_point(200, 100);
    struct Case {
        bool h, v;
        Point2<int> expected;
    } cases[] = {
        {false, false, Point2<int>(200 + 20 - 60, 70)},
        {false, true, Point2<int>(200 + 20 - 60, 100)},
        {true, false, Point2<int>(180, 70)},
        {true, true, Point2<int>(180, 100)},
    };
    for (const Case& c : cases) {
        // A new tooltip for each case, because flips toggle and would carry over from one case to
        // the next.
        Tooltip t;
        t.set_dimensions(Dimensions2<int>(60, 30));
        if (c.h)
            t.flip_horizontally();
        if (c.v)
            t.flip_vertically();
        t.place_at(tip_point, 20);
        EXPECT_EQ(t.position(), c.expected) << c.h << c.v;
    }
}

TEST_F(TooltipTest, DestroyedWhileShownRemovesThePopup)
{
    Kite::WidgetManager& manager = *app.mWidgetManager;
    auto tip = std::make_unique<Tooltip>("root/frame");
    // The manager is handed a plain widget pointer and does not keep the tooltip alive. The
    // tooltip must therefore take its widget out when it is destroyed, or both the popup pointer
    // and the widget list would dangle.
    manager.AddPopupWidget(tip->widget());
    EXPECT_TRUE(tip->is_shown());
    tip.reset();
    EXPECT_EQ(manager.mPopupWidget, nullptr);
    EXPECT_TRUE(manager.mWidgets.empty());

    Tooltip shown;
    manager.AddPopupWidget(shown.widget());
    shown.hide();
    EXPECT_FALSE(shown.is_shown());
}

// Adds the font, texts and colour that a text tooltip reads from the main skin. The path root/tip
// has no borders, paddings or frame image, so the tooltip is exactly as large as its text.
class TextTooltipTest : public TooltipTest {
protected:
    void SetUp() override
    {
        TooltipTest::SetUp();
        main().add_font("root/tip/font", font);
        main().set_text("root/tip/text", L"From the skin");
        main().set_text("root/names/@cow", L"Daisy");
        main().set_value("root/tip/text", "color", L"10 20 30");
    }
    std::shared_ptr<test_support::TestFont> font = std::make_shared<test_support::TestFont>(8);
};

TEST_F(TextTooltipTest, ShowsTheSkinTextTheKeyedTextOrTheTextItself)
{
    struct Case {
        const wchar_t* given;
        const wchar_t* shown;
    } cases[] = {
        {L"", L"From the skin"},
        {L"root/names/@cow", L"Daisy"},
        {L"Hello", L"Hello"},
    };
    for (const Case& c : cases) {
        auto tip = TextTooltip::create("root/tip", c.given);
        EXPECT_EQ(tip->text(), c.shown) << std::wstring(c.given).size();
        EXPECT_EQ(tip->static_text().font(), font);
    }
    auto tip = TextTooltip::create("root/tip", L"Hello");
    EXPECT_EQ(tip->static_text().text_spot().color(), Kite::Color(10, 20, 30, 255));
    EXPECT_EQ(tip->dimensions(), Dimensions2<int>(40, 16));
}

TEST_F(TextTooltipTest, WrapsAtAThirdOfTheWindow)
{
    // Fifty words of four characters make 50 * 4 * 8 = 1600 pixels on one line, far above the
    // limit of 266, so the text must wrap. The lower bound of 200 shows that lines are filled and
    // not broken too early.
    std::wstring words;
    for (int i = 0; i < 50; ++i)
        words += L"abc ";
    auto tip = TextTooltip::create("root/tip", words);
    EXPECT_LE(tip->static_text().dimensions().width, 266);
    EXPECT_GT(tip->static_text().dimensions().width, 200);
    EXPECT_GE(tip->dimensions().height, 32);
    tip->set_max_width(100);
    EXPECT_LE(tip->static_text().dimensions().width, 100);
    // The order is left, top, right, bottom: the text moves to (1, 2), and the width grows by 1 +
    // 3 = 4.
    tip->set_margins(1, 2, 3, 4);
    EXPECT_EQ(tip->static_text().position(), Point2<int>(1, 2));
    EXPECT_EQ(tip->dimensions().width, tip->static_text().dimensions().width + 4);
}

TEST_F(TextTooltipTest, ClickCallbackOnlyForAnUnhandledPressInside)
{
    auto tip = TextTooltip::create("root/tip", L"Hello");
    tip->set_position(Point2<int>(100, 100));
    oxlin::kite::Input input;
    int clicks = 0;
    // The tooltip wants a press wherever it falls and whoever handled it; the choice is made in
    // on_event, whose result tells whether the tooltip took it. The input's position is set first
    // because the event is built on that input.
    auto press_at = [&](int x, int y, Control* handled_by) {
        input.set_position(Point2<int>(x, y));
        oxlin::kite::SelectPressEvent press(&input);
        if (handled_by)
            press.set_handled_by(handled_by);
        EXPECT_TRUE(tip->wants_event(press).get());
        return tip->on_event(press).get();
    };
    EXPECT_FALSE(press_at(105, 105, nullptr)); // no callback yet
    // With a callback set, the press at (105, 105) lies within the 40 x 16 tooltip at (100, 100)
    // and is taken. The one at x = 300 misses it, and the one another control handled is refused,
    // so the count stays at 1.
    tip->set_on_click([&] { ++clicks; });
    EXPECT_TRUE(press_at(105, 105, nullptr));
    EXPECT_FALSE(press_at(300, 105, nullptr));
    Control other;
    EXPECT_FALSE(press_at(105, 105, &other));
    EXPECT_EQ(clicks, 1);
    oxlin::kite::SelectReleaseEvent release(&input);
    EXPECT_FALSE(tip->wants_event(release).get());
}

} // namespace
