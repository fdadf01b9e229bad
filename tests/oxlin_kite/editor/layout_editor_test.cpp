/*
 * Drives the layout editor as a user would, with mouse calls on its widget and key calls on the
 * widget manager, then checks the positions, the hover and capture state and the undo and redo
 * counts. The editor takes its selection from the fake property window, so tests put nodes there
 * directly or let right clicks do it. Modifiers come from two sources, keys sent to the manager
 * and keys answered by the system query, and a test has to set the one its gesture consults. The
 * drawing tests render the widget to a canvas and probe single pixels at computed places.
 */
#include <memory>

#include "appframework/fonts/system_font.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/editor/visual_holders_listener.h"
#include "oxlin_kite/editor/visual_holders_manager.h"
#include "oxlin_kite/gui/controls/sys_font_cache.h"
#include "kite_base/properties/rect_property_holder.h"
#include "tests/oxlin_kite/editor/editor_test_support.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"

namespace {

using editor_test::Log;
using oxlin::kite::KiteVisualHoldersEventListener;
using oxlin::kite::KiteVisualHoldersManager;
using oxlin::kite::RectanglePropertyHolder;
using oxlin::kite::RectanglePropertyHolderBase;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

constexpr int vk_shift = 16;
constexpr int vk_control = 17;
constexpr int vk_left = 37;
constexpr int vk_up = 38;
constexpr int vk_right = 39;
constexpr int vk_down = 40;

// Writes each notification as the holder's path and the event, so one log shows the order across
// holders. It keeps a reference to that log, which must therefore be declared before the listener.
class Listener : public KiteVisualHoldersEventListener {
public:
    explicit Listener(Log& log) : log_(log) {}
    void on_key(RectanglePropertyHolderBase* h, int key) override { note(h, "key " + std::to_string(key)); }
    void on_char(RectanglePropertyHolderBase* h, wchar_t ch) override
    {
        note(h, "char " + std::to_string(static_cast<int>(ch)));
    }
    void on_selected(RectanglePropertyHolderBase* h) override { note(h, "selected"); }
    void on_deselected(RectanglePropertyHolderBase* h) override { note(h, "deselected"); }

private:
    void note(RectanglePropertyHolderBase* h, const std::string& what) { log_.push_back(h->path() + " " + what); }
    Log& log_;
};

using Holder = std::unique_ptr<RectanglePropertyHolder>;

// Each test starts with an editor that is already editing over two files with an empty root. The
// editor and the key query are members of the derived fixture, so they are destroyed before the
// application and manager in the base.
class LayoutEditorTest : public editor_test::WithPropertyWnd {
protected:
    void SetUp() override
    {
        WithPropertyWnd::SetUp();
        register_files("<root/>", "<root/>");
        // Holders are built without being handed an editor and still turn up in its list, so the
        // instance has to be in place before a test makes its first one.
        KiteVisualHoldersManager::set_instance(&editor);
        editor.start_editing();
        // Drops what starting the editor may have logged, so tests can compare the whole log with
        // their own calls.
        window.log.clear();
    }
    void TearDown() override
    {
        // Editing ends while the instance, the manager and the window still exist. The base tears
        // those down last.
        editor.stop_editing();
        KiteVisualHoldersManager::set_instance(nullptr);
        oxlin::kite::SysFontCache::instance().clear();
        WithPropertyWnd::TearDown();
    }

    Holder holder(const std::string& name, int x, int y, int w, int h)
    {
        return std::make_unique<RectanglePropertyHolder>("root/" + name, Point2<int>(x, y), Dimensions2<int>(w, h),
                                                         true);
    }
    // Fills the fake window's vector directly. Nothing is logged and no listener hears of it,
    // unlike a selection made by a right click.
    void select(std::initializer_list<RectanglePropertyHolder*> holders)
    {
        window.selection.clear();
        for (RectanglePropertyHolder* h : holders)
            window.selection.push_back(h->properties());
    }
    Kite::Widget& widget() { return *editor.widget(); }
    // Presses the left button, passes through each point and releases at the last one. With an
    // empty path the release happens at the starting point.
    void drag(int from_x, int from_y, std::initializer_list<std::pair<int, int>> path)
    {
        widget().MouseDown(from_x, from_y, 0, 1);
        int x = from_x, y = from_y;
        for (const auto& [px, py] : path) {
            widget().MouseDrag(px, py);
            x = px;
            y = py;
        }
        widget().MouseUp(x, y, 0, 1);
    }
    // The key up is what separates one press from the next. Tests of auto-repeat call KeyDown by
    // themselves instead.
    void press(int key)
    {
        manager.KeyDown(key);
        manager.KeyUp(key);
    }

    KiteVisualHoldersManager editor;
    editor_test::SystemKeys keys;
};

// The point (60, 60) lies in a, which covers 10 to 109, and in b, which covers 50 to 149, but not
// in c. The last holder in the list is on top, so b is hovered first.
TEST_F(LayoutEditorTest, TheLaterHolderIsOnTopAndTheWheelCyclesThem)
{
    Holder a = holder("a", 10, 10, 100, 100);
    Holder b = holder("b", 50, 50, 100, 100);
    Holder hidden_corner = holder("c", 0, 0, 20, 20);
    widget().MouseMove(60, 60);
    EXPECT_EQ(editor.hovered_holder(), b.get());
    widget().MouseWheel(120);
    EXPECT_EQ(editor.hovered_holder(), a.get());
    // The wheel sent b to the front of the list, which is the bottom of the stack. The opposite
    // turn brings it back on top.
    EXPECT_EQ(editor.holders().front(), b.get());
    widget().MouseWheel(-120);
    EXPECT_EQ(editor.hovered_holder(), b.get());
    // Right and bottom edges lie outside.
    widget().MouseMove(149, 149);
    EXPECT_EQ(editor.hovered_holder(), b.get());
    // b ends at 50 + 100 = 150, so x = 149 was its last column, and a already ended at 109.
    // Nothing is left under the pointer.
    widget().MouseMove(150, 60);
    EXPECT_EQ(editor.hovered_holder(), nullptr);
}

TEST_F(LayoutEditorTest, ADragIsOneMoveThatUndoAndRedoTakeBackAndMakeAgain)
{
    Holder a = holder("a", 10, 10, 100, 100);
    // The holder follows the total pointer offset: (20, 20) to (30, 15) is +10 and -5, which takes
    // (10, 10) to (20, 5). The point in between makes no record of its own.
    drag(20, 20, {{25, 18}, {30, 15}});
    EXPECT_EQ(a->position(), Point2<int>(20, 5));
    EXPECT_EQ(editor.captured_holder(), nullptr);
    EXPECT_EQ(editor.undo_count(), 1u);

    // Character 26 is what Ctrl+Z types. It undoes, and with Shift down it redoes.
    manager.KeyChar(26);
    EXPECT_EQ(a->position(), Point2<int>(10, 10));
    EXPECT_EQ(editor.redo_count(), 1u);
    manager.KeyDown(vk_shift);
    manager.KeyChar(26);
    manager.KeyUp(vk_shift);
    EXPECT_EQ(a->position(), Point2<int>(20, 5));
    EXPECT_EQ(editor.undo_count(), 1u);
    EXPECT_EQ(editor.redo_count(), 0u);

    // Back to where it began: nothing to undo.
    drag(30, 30, {{40, 40}, {30, 30}});
    EXPECT_EQ(a->position(), Point2<int>(20, 5));
    EXPECT_EQ(editor.undo_count(), 1u);
    // With Shift held (asked of the system) a press captures nothing.
    keys.held = {vk_shift};
    widget().MouseDown(30, 30, 0, 1);
    EXPECT_EQ(editor.captured_holder(), nullptr);
    widget().MouseUp(30, 30, 0, 1);
}

TEST_F(LayoutEditorTest, AHeldShiftArrowIsOneMoveAndSeparatePressesAreSeveral)
{
    Holder a = holder("a", 10, 10, 20, 20);
    select({a.get()});
    manager.KeyDown(vk_shift);
    // Each KeyDown moves the selection by one pixel, so x goes from 10 to 14. As the arrow is not
    // released in between, the four steps share one record and a single undo takes back all of
    // them.
    for (int i = 0; i < 4; ++i)
        manager.KeyDown(vk_right); // auto-repeat: no key up between
    manager.KeyUp(vk_right);
    manager.KeyUp(vk_shift);
    EXPECT_EQ(a->position(), Point2<int>(14, 10));
    EXPECT_EQ(editor.undo_count(), 1u);
    manager.KeyChar(26);
    EXPECT_EQ(a->position(), Point2<int>(10, 10));

    manager.KeyDown(vk_shift);
    // The same number of steps, but the arrow is released each time, so y goes from 10 to 6 in
    // four records although Shift stays down throughout.
    for (int i = 0; i < 4; ++i)
        press(vk_up);
    manager.KeyUp(vk_shift);
    EXPECT_EQ(a->position(), Point2<int>(10, 6));
    EXPECT_EQ(editor.undo_count(), 4u);
    EXPECT_EQ(editor.redo_count(), 0u); // a new move empties redo

    // Without Shift an arrow moves nothing.
    press(vk_down);
    EXPECT_EQ(a->position(), Point2<int>(10, 6));
}

TEST_F(LayoutEditorTest, ShiftDragMovesTheSelection)
{
    Holder a = holder("a", 10, 10, 20, 20);
    Holder b = holder("b", 100, 100, 20, 20);
    select({a.get(), b.get()});
    // Shift is given through both sources, the manager and the system query. The press at (300,
    // 300) is over neither holder, so what moves is the selection: both go by the total offset of
    // (5, 5) and share one record.
    manager.KeyDown(vk_shift);
    keys.held = {vk_shift};
    widget().MouseDown(300, 300, 0, 1);
    widget().MouseDrag(303, 301);
    widget().MouseDrag(305, 305);
    widget().MouseUp(305, 305, 0, 1);
    manager.KeyUp(vk_shift);
    EXPECT_EQ(a->position(), Point2<int>(15, 15));
    EXPECT_EQ(b->position(), Point2<int>(105, 105));
    ASSERT_EQ(editor.undo_count(), 1u);
    // The system query still reports Shift here, yet the character undoes. Redo goes by the Shift
    // key sent to the manager, which has been released.
    manager.KeyChar(26);
    EXPECT_EQ(a->position(), Point2<int>(10, 10));
    EXPECT_EQ(b->position(), Point2<int>(100, 100));
}

// The first selected holder stays put and gives the edge. It spans x 10 to 110 and y 10 to 60, so
// aligning right puts b at 110 - 60 = 50 and c at 110 - 40 = 70, and aligning down puts them at 60
// - 20 = 40 and 60 - 40 = 20. The other coordinate is kept.
TEST_F(LayoutEditorTest, CtrlArrowsAlignTheSelectionToTheFirst)
{
    struct Case {
        int key;
        Point2<int> b, c;
    };
    // First (10, 10) 100 x 50; b is 60 x 20 at (30, 40); c 40 x 40 at (50, 70).
    const Case cases[] = {
        {vk_left, {10, 40}, {10, 70}},
        {vk_right, {50, 40}, {70, 70}},
        {vk_up, {30, 10}, {50, 10}},
        {vk_down, {30, 40}, {50, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Holder first = holder("first", 10, 10, 100, 50);
        Holder second = holder("second", 30, 40, 60, 20);
        Holder third = holder("third", 50, 70, 40, 40);
        // The names repeat in each case, so the two holders that get moved are put back explicitly
        // instead of relying on the position passed at construction.
        second->set_position(Point2<int>(30, 40));
        third->set_position(Point2<int>(50, 70));
        select({first.get(), second.get(), third.get()});
        manager.KeyDown(vk_control);
        press(c.key);
        manager.KeyUp(vk_control);
        EXPECT_EQ(first->position(), Point2<int>(10, 10));
        EXPECT_EQ(second->position(), c.b);
        EXPECT_EQ(third->position(), c.c);
        // Aligning leaves no undo record, unlike moves by drag or Shift and arrow.
        EXPECT_EQ(editor.undo_count(), 0u);
    }
}

// The editor hands out plain pointers to holders it does not own, so a holder's end has to clear
// it from each place that refers to it. The inner scopes destroy one while it is hovered,
// captured, recorded for undo or being moved.
TEST_F(LayoutEditorTest, ADestroyedHolderLeavesNoTrace)
{
    Holder kept = holder("kept", 300, 300, 20, 20);
    {
        Holder hovered = holder("hovered", 10, 10, 20, 20);
        widget().MouseMove(15, 15);
        ASSERT_EQ(editor.hovered_holder(), hovered.get());
    }
    EXPECT_EQ(editor.hovered_holder(), nullptr);
    {
        Holder captured = holder("captured", 10, 10, 20, 20);
        widget().MouseDown(15, 15, 0, 1);
        widget().MouseDrag(20, 20);
        ASSERT_EQ(editor.captured_holder(), captured.get());
    }
    EXPECT_EQ(editor.captured_holder(), nullptr);
    // The drag had already moved the holder, but with the captured holder gone the release has
    // nothing to record.
    widget().MouseUp(20, 20, 0, 1);
    EXPECT_EQ(editor.undo_count(), 0u);

    // In an undo record of its own, and in one shared with a holder that stays.
    Holder other = holder("other", 100, 100, 20, 20);
    {
        Holder gone = holder("gone", 10, 10, 20, 20);
        // This makes the record that belongs to gone alone. The Shift and arrow press below makes
        // the second, shared with other.
        drag(15, 15, {{25, 25}});
        select({gone.get(), other.get()});
        manager.KeyDown(vk_shift);
        press(vk_right);
        manager.KeyUp(vk_shift);
        ASSERT_EQ(editor.undo_count(), 2u);
    }
    // The record of gone alone disappears whole, while the shared one stays with just other in it.
    // Undoing that takes other from x = 101 back to 100.
    EXPECT_EQ(editor.undo_count(), 1u);
    manager.KeyChar(26);
    EXPECT_EQ(other->position(), Point2<int>(100, 100));
    EXPECT_EQ(editor.undo_count(), 0u);

    // In the move being built while Shift is held.
    {
        Holder gone = holder("gone", 10, 10, 20, 20);
        select({gone.get(), other.get()});
        manager.KeyDown(vk_shift);
        manager.KeyDown(vk_down);
    }
    // The move is closed after one of its two holders has died, and it still yields a record for
    // the one that remains.
    manager.KeyUp(vk_down);
    manager.KeyUp(vk_shift);
    ASSERT_EQ(editor.undo_count(), 1u);
    manager.KeyChar(26);
    EXPECT_EQ(other->position(), Point2<int>(100, 100));
    EXPECT_EQ(kept->position(), Point2<int>(300, 300));
}

TEST_F(LayoutEditorTest, RightClicksChooseWhatThePropertyWindowSelects)
{
    Log log;
    Holder a = holder("a", 10, 10, 20, 20);
    Holder b = holder("b", 100, 100, 20, 20);
    Listener on_a(log);
    editor.add_listener(a.get(), &on_a);

    widget().MouseDown(15, 16, 1, 1);
    // Control is asked of the system here. It turns the right click into an addition to the
    // selection, without the offer that a plain right click makes.
    keys.held = {vk_control};
    widget().MouseDown(105, 105, 1, 1);
    keys.held.clear();
    manager.KeyChar(L'q');
    widget().MouseDown(500, 500, 1, 1);
    EXPECT_EQ(window.log, (Log{"select root/a@common", "offer root/a@common at 15,16", "add root/b@common", "clear"}));
    // The click on b reports a as deselected and selected again, because the selection is
    // announced anew. b has no listener and leaves no entry, and 113 is the code of q.
    EXPECT_EQ(log,
              (Log{"root/a selected", "root/a deselected", "root/a selected", "root/a char 113", "root/a deselected"}));

    // A listener that goes takes itself out of the editor.
    {
        Listener brief(log);
        editor.add_listener(a.get(), &brief);
        EXPECT_EQ(editor.listeners(a.get()).size(), 2u);
    }
    EXPECT_EQ(editor.listeners(a.get()), (std::list<KiteVisualHoldersEventListener*>{&on_a}));
    select({a.get()});
    log.clear();
    // The flag on the listener follows Control down and up, while on_key is called for the press
    // alone, hence the single entry below.
    manager.KeyDown(vk_control);
    EXPECT_TRUE(on_a.manager_flag());
    manager.KeyUp(vk_control);
    EXPECT_FALSE(on_a.manager_flag());
    EXPECT_EQ(log, (Log{"root/a key 17"}));
}

TEST_F(LayoutEditorTest, StoppingEmptiesTheHistoryAndRestoresTheCursor)
{
    // SetUp has already started editing. The editor is stopped first so that the next start saves
    // the cursor values set here.
    editor.stop_editing();
    app.mCursorNum = 4;
    app.mCustomCursorsEnabled = true;
    editor.start_editing();
    EXPECT_TRUE(KiteVisualHoldersManager::is_editing());
    EXPECT_EQ(manager.mFocusWidget, editor.widget());
    EXPECT_EQ(app.mCursorNum, 0);
    EXPECT_FALSE(app.mCustomCursorsEnabled);

    Holder a = holder("a", 10, 10, 20, 20);
    drag(15, 15, {{20, 20}});
    drag(20, 20, {{30, 30}});
    // Two drags and one undo leave one record on each side, so the stop is seen to empty both.
    manager.KeyChar(26);
    ASSERT_EQ(editor.undo_count(), 1u);
    ASSERT_EQ(editor.redo_count(), 1u);
    // TearDown stops the editor once more, so a stop outside a period of editing has to be
    // harmless.
    editor.stop_editing();
    EXPECT_FALSE(KiteVisualHoldersManager::is_editing());
    EXPECT_FALSE(manager.HasWidget(editor.widget()));
    EXPECT_EQ(editor.undo_count(), 0u);
    EXPECT_EQ(editor.redo_count(), 0u);
    EXPECT_EQ(app.mCursorNum, 4);
    EXPECT_TRUE(app.mCustomCursorsEnabled);
    EXPECT_EQ(editor.holders().size(), 1u); // holders stay registered between periods of editing
}

TEST(LayoutEditorSetting, NoEditorWithoutTheSetting)
{
    using oxlin::kite::app_config;
    namespace settings = oxlin::kite::settings;
    EXPECT_EQ(oxlin::kite::make_visual_holders_manager(), nullptr);
    EXPECT_EQ(KiteVisualHoldersManager::instance(), nullptr);
    EXPECT_FALSE(KiteVisualHoldersManager::is_editing());

    app_config().set_bool("app/@use_visual_property_holders", true);
    // The setting is registered again after the configuration changes so that it takes the new
    // value. The end of the test does the same to switch it off for later tests.
    settings::use_visual_property_holders.register_default();
    {
        auto editor = oxlin::kite::make_visual_holders_manager();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(KiteVisualHoldersManager::instance(), editor.get());
        EXPECT_FALSE(KiteVisualHoldersManager::is_editing());
    }
    EXPECT_EQ(KiteVisualHoldersManager::instance(), nullptr);
    app_config().set_bool("app/@use_visual_property_holders", false);
    settings::use_visual_property_holders.register_default();
}

// ---- drawing ---------------------------------------------------------------------------------------------------

class LayoutEditorDrawing : public LayoutEditorTest {
protected:
    // Each drawing gets a new canvas, so pixels from the previous state cannot satisfy a check.
    void draw()
    {
        canvas = std::make_unique<controls_test::Canvas>(800, 600);
        widget().Draw(&canvas->g);
    }
    bool is(int x, int y, std::uint32_t argb) { return controls_test::same_pixel(canvas->at(x, y), argb); }
    // A label box: black at alpha 180 over whatever was below.
    bool is_label(int x, int y)
    {
        const std::uint32_t p = canvas->at(x, y);
        // Alpha of 170 or more leaves some room below 180 and rules out the faint fills at alpha
        // 25. The limits on red and blue rule out the opaque red and blue outlines.
        return (p >> 24) >= 170 && ((p >> 16) & 0xFF) < 60 && (p & 0xFF) < 60;
    }
    std::shared_ptr<Kite::SysFont> font() { return oxlin::kite::SysFontCache::instance().get("Courier New", 8); }

    std::unique_ptr<controls_test::Canvas> canvas;
};

TEST_F(LayoutEditorDrawing, SelectedCapturedAndHoveredRectangles)
{
    Holder selected = holder("sel", 100, 100, 50, 40);
    Holder other = holder("oth", 300, 300, 50, 40);
    select({selected.get()});
    draw();
    // A selected holder has a pale blue fill and a blue outline. Its last pixel is (100 + 50 - 1,
    // 100 + 40 - 1) = (149, 139), and (150, 140) is untouched.
    EXPECT_TRUE(is(120, 120, 0x199B9BFFu));
    EXPECT_TRUE(is(100, 100, 0xFF0000FFu));
    EXPECT_TRUE(is(149, 139, 0xFF0000FFu)); // the outline covers width x height
    EXPECT_TRUE(is(150, 140, 0));
    EXPECT_TRUE(is(320, 320, 0));

    widget().MouseMove(320, 320);
    draw();
    EXPECT_TRUE(is(320, 320, 0x19FFFFFFu));
    EXPECT_TRUE(is(300, 310, 0xFFFF0000u));

    widget().MouseDown(320, 320, 0, 1);
    draw();
    // Capture changes the fill from white to yellowish and keeps the red outline of the hovered
    // state.
    EXPECT_TRUE(is(320, 320, 0x19FFFF9Bu));
    EXPECT_TRUE(is(349, 330, 0xFFFF0000u));
    widget().MouseUp(320, 320, 0, 1);
}

TEST_F(LayoutEditorDrawing, LabelsGoInsideAtTheScreensEdges)
{
    const int fh = font()->GetHeight();
    Holder middle = holder("middle", 200, 200, 250, 60);
    widget().MouseMove(210, 210);
    draw();
    EXPECT_TRUE(is_label(200, 200 - fh - 2)); // position, above
    EXPECT_FALSE(is_label(200, 200 - fh - 3));
    const int name_x = 200 + (250 - font()->StringWidth(L"middle")) / 2; // name, centred
    // The name check looks one pixel left of its box, which proves something only if the position
    // label ends before that. The holder is 250 wide to leave this gap.
    ASSERT_GT(name_x - 1, 200 + font()->StringWidth(L"200; 200") + 4);
    EXPECT_TRUE(is_label(name_x, 200 - fh - 2));
    EXPECT_FALSE(is_label(name_x - 1, 200 - fh - 2));
    EXPECT_TRUE(is_label(449, 260)); // size, below
    EXPECT_FALSE(is_label(449, 259 + fh + 3));

    Holder top = holder("top", 400, 0, 150, 60);
    widget().MouseMove(410, 30);
    draw();
    // At y = 0 there is no room above, so the label moves inside, one pixel in from the outline at
    // x = 400.
    EXPECT_TRUE(is_label(401, 1)); // position, inside
    EXPECT_FALSE(is_label(400, 1));

    Holder bottom = holder("bottom", 400, 500, 150, 100);
    widget().MouseMove(410, 550);
    draw();
    const std::wstring size = L"150 x 100";
    const int sw = font()->StringWidth(size);
    // The holder ends at 500 + 100 = 600, the canvas height, so the size label goes inside,
    // against the right edge. Its box starts sw + 5 pixels left of x = 550, and one pixel further
    // left is clear.
    EXPECT_TRUE(is_label(400 + 150 - sw - 5, 600 - fh - 3)); // size, inside
    EXPECT_FALSE(is_label(400 + 150 - sw - 6, 600 - fh - 3));
}

} // namespace
