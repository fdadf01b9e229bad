/*
 * Feeds input events straight to the selecter's control and checks the value it yields, the node
 * it updates and the pixels it draws. A run goes from start, which creates the control and takes
 * over the window, through pointer moves to a click that picks or an Escape that cancels.
 * Coordinates are the pointer's position less an origin, and with a node path given, each move
 * also writes them to that node's position property.
 */
#include <memory>

#include "appframework/fonts/system_font.h"
#include "oxlin_kite/editor/position_selecter.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/sys_font_cache.h"
#include "oxlin_kite/gui/screens/events.h"
#include "tests/oxlin_kite/editor/editor_test_support.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"

namespace {

using oxlin::kite::PositionOnWindowPropertyValueSelecter;
using oxlin::math::Point2;

class PositionSelecterTest : public editor_test::WithPropertyWnd {
protected:
    void SetUp() override
    {
        WithPropertyWnd::SetUp();
        register_files(R"(<root><obj position="1; 2"/></root>)", "<root/>");
    }
    void TearDown() override
    {
        oxlin::kite::SysFontCache::instance().clear();
        WithPropertyWnd::TearDown();
    }
    // The position is set on the shared input, which the event refers to. A later click carries no
    // coordinates of its own and picks the point of the last move.
    void move_to(PositionOnWindowPropertyValueSelecter& selecter, int x, int y)
    {
        input.set_position(Point2<int>(x, y));
        oxlin::kite::PositionEvent event(&input, Point2<int>(0, 0));
        EXPECT_TRUE(selecter.control()->on_event(event).get());
    }
    void click(PositionOnWindowPropertyValueSelecter& selecter)
    {
        oxlin::kite::SelectPressEvent event(&input);
        EXPECT_TRUE(selecter.control()->on_event(event).get());
    }
    // The control must both want the key and consume it, whether or not the key has an effect.
    void key(PositionOnWindowPropertyValueSelecter& selecter, int code)
    {
        oxlin::kite::KeyPressEvent event(&input, code);
        EXPECT_TRUE(selecter.control()->wants_event(event).get());
        EXPECT_TRUE(selecter.control()->on_event(event).get());
    }
    std::string stored_position() { return node("root/obj")->own_property("position")->value(); }

    oxlin::kite::Input input;
};

TEST_F(PositionSelecterTest, AClickPicksThePointLessTheOrigin)
{
    PositionOnWindowPropertyValueSelecter selecter(Point2<int>(100, 50), "", true);
    EXPECT_TRUE(selecter.is_cancelled()); // not picking
    EXPECT_STREQ(selecter.selected_value(), "");
    selecter.start("7; 8");
    ASSERT_NE(selecter.control(), nullptr);
    EXPECT_EQ(selecter.control()->start_point, Point2<int>(7, 8));
    EXPECT_EQ(selecter.control()->current_point, Point2<int>(7, 8));
    EXPECT_FALSE(selecter.is_selected());
    EXPECT_FALSE(selecter.is_cancelled());
    // With the origin at (100, 50), the pointer at (130, 80) gives 130 - 100 = 30 and 80 - 50 =
    // 30.
    move_to(selecter, 130, 80);
    click(selecter);
    EXPECT_TRUE(selecter.is_selected());
    EXPECT_STREQ(selecter.selected_value(), "30; 30");
    EXPECT_EQ(stored_position(), "1; 2"); // no node path: nothing moves

    // An origin function is asked at every use; a value of fewer than two numbers starts at (0, 0).
    Point2<int> origin(10, 10);
    PositionOnWindowPropertyValueSelecter moving([&origin] { return origin; }, "", true);
    moving.start("5");
    EXPECT_EQ(moving.control()->start_point, Point2<int>(0, 0));
    // The origin changes after the start. The pick gives 25 - 20 = 5 and 5 - 0 = 5, where the
    // origin held at the start would have given 15 and -5.
    origin = Point2<int>(20, 0);
    move_to(moving, 25, 5);
    click(moving);
    EXPECT_STREQ(moving.selected_value(), "5; 5");
}

TEST_F(PositionSelecterTest, EscapeCancelsWithoutAValue)
{
    PositionOnWindowPropertyValueSelecter selecter(Point2<int>(0, 0), "", true);
    selecter.start("1; 1");
    // Enter is consumed but neither picks nor cancels. Escape, code 27, ends the run.
    key(selecter, 13);
    EXPECT_FALSE(selecter.is_cancelled());
    key(selecter, 27);
    EXPECT_TRUE(selecter.is_cancelled());
    EXPECT_FALSE(selecter.is_selected());
    EXPECT_STREQ(selecter.selected_value(), "");
    selecter.stop();
    EXPECT_TRUE(selecter.is_cancelled());
}

TEST_F(PositionSelecterTest, MovesWriteTheNodesPositionLive)
{
    PositionOnWindowPropertyValueSelecter selecter(Point2<int>(100, 50), "root/obj", true);
    selecter.start("1; 2");
    // Moving is enough to write the value, without a click: 150 - 100 = 50 and 70 - 50 = 20. Left
    // of and above the origin the numbers go negative and are not clamped.
    move_to(selecter, 150, 70);
    EXPECT_EQ(stored_position(), "50; 20");
    move_to(selecter, 90, 40);
    EXPECT_EQ(stored_position(), "-10; -10");

    // A node without "position" stays as it is.
    PositionOnWindowPropertyValueSelecter bare(Point2<int>(0, 0), "root/bare", true);
    bare.start("");
    move_to(bare, 3, 4);
    EXPECT_EQ(node("root/bare")->own_property("position"), nullptr);
}

TEST_F(PositionSelecterTest, TakesTheWindowAndTheCursorWhilePicking)
{
    app.mCursorNum = 3;
    app.mCustomCursorsEnabled = true;
    {
        PositionOnWindowPropertyValueSelecter selecter(Point2<int>(0, 0), "", true);
        // Starting adds a widget the size of the application, gives it the focus and switches to
        // the plain cursor, while stopping removes the widget.
        selecter.start("");
        Kite::Widget* widget = selecter.control()->widget();
        EXPECT_TRUE(manager.HasWidget(widget));
        EXPECT_EQ(manager.mFocusWidget, widget);
        EXPECT_EQ(selecter.control()->dimensions(), oxlin::math::Dimensions2<int>(800, 600));
        EXPECT_EQ(app.mCursorNum, 0);
        EXPECT_FALSE(app.mCustomCursorsEnabled);
        selecter.stop();
        EXPECT_TRUE(manager.mWidgets.empty());
        EXPECT_TRUE(app.mCustomCursorsEnabled);
        EXPECT_EQ(app.mCursorNum, 0); // the kind is not put back
        selecter.start("");
        // Makes sure the flag is off, so that finding it on after the scope proves the destructor
        // restored it.
        app.mCustomCursorsEnabled = false;
    } // the destructor stops
    EXPECT_TRUE(manager.mWidgets.empty());
    EXPECT_TRUE(app.mCustomCursorsEnabled);
}

TEST_F(PositionSelecterTest, DrawsTheVeilTheCrossesAndTheLabel)
{
    PositionOnWindowPropertyValueSelecter selecter(Point2<int>(100, 50), "", true);
    selecter.start("20; 30");
    move_to(selecter, 300, 200);
    controls_test::Canvas canvas(800, 600);
    selecter.control()->draw_at(canvas.g, 0, 0);

    const std::uint32_t veil = canvas.at(700, 550);
    // The canvas starts transparent, so a point far from the crosses and the label shows the
    // veil's own alpha, 0x64 = 100.
    EXPECT_EQ(veil >> 24, 100u) << std::hex << veil;
    EXPECT_TRUE(controls_test::same_pixel(veil, 0x64FFFFFFu)) << std::hex << veil;
    // The black cross marks the start, 100 + 20 = 120 and 50 + 30 = 80, and the red one the
    // pointer. Both are diagonal and reach five pixels from the centre.
    for (const auto& [x, y] : {std::pair{120, 80}, {115, 75}, {125, 85}, {125, 75}, {115, 85}})
        EXPECT_TRUE(controls_test::same_pixel(canvas.at(x, y), 0xFF000000u)) << x << "," << y;
    for (const auto& [x, y] : {std::pair{300, 200}, {295, 195}, {305, 205}, {305, 195}, {295, 205}})
        EXPECT_TRUE(controls_test::same_pixel(canvas.at(x, y), 0xFFFF0000u)) << x << "," << y;
}

// Where the coordinate label's box (opaque white) lands for a pointer near each edge.
TEST_F(PositionSelecterTest, TheLabelStaysInsideTheWindow)
{
    auto font = oxlin::kite::SysFontCache::instance().get("Courier New", 12);
    const int ascent = font->GetAscent();
    struct Case {
        const char* name;
        int x, y;
        bool below;
        int left; // -1: centred on the pointer
    };
    // A left of -2 stands for a label pushed against the right edge, so that it begins at 800 -
    // width.
    const Case cases[] = {
        {"middle", 400, 300, false, -1},
        {"top edge", 400, 3, true, -1},
        {"right edge", 798, 300, false, -2},
        {"left edge", 1, 300, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionOnWindowPropertyValueSelecter selecter(Point2<int>(0, 0), "", true);
        selecter.start("");
        move_to(selecter, c.x, c.y);
        // The origin is (0, 0), so the label's text is the pointer position itself. Its measured
        // width gives the expected box.
        const std::wstring text = [&] {
            const std::string t = std::to_string(c.x) + "; " + std::to_string(c.y);
            return std::wstring(t.begin(), t.end());
        }();
        const int width = font->StringWidth(text);
        const int left = c.left == -1 ? c.x - width / 2 : c.left == -2 ? 800 - width : c.left;
        // The baseline lies 10 above the pointer, or ascent + 10 below it when there is no room
        // above, and the box starts one ascent higher. For y = 3 the top is 3 + 10 = 13.
        const int top = (c.below ? c.y + ascent + 10 : c.y - 10) - ascent;
        controls_test::Canvas canvas(800, 600);
        selecter.control()->draw_at(canvas.g, 0, 0);
        EXPECT_EQ(canvas.at(left, top), 0xFFFFFFFFu);
        EXPECT_EQ(canvas.at(left + width - 1, top), 0xFFFFFFFFu);
        EXPECT_NE(canvas.at(left, top - 1), 0xFFFFFFFFu);
        // A label at the window's left edge has no column before it to probe.
        if (left > 0) {
            EXPECT_NE(canvas.at(left - 1, top), 0xFFFFFFFFu);
        }
    }
}

} // namespace
