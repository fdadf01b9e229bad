/*
 * Drives the edit box, list box, scroll bar and slide bar with a real widget manager and a skin
 * whose tables the tests fill by hand. A test enters the looks it needs, builds the widget from a
 * resource id, then calls its input methods or a listener directly and reads the inherited Kite
 * fields. Edit box, list and slider events go through a listener shared by the widgets of a kind,
 * which finds its target by numeric id, so several tests also send ids that belong to no widget.
 * The skin is reset before and after each test, so entries do not carry over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/controls/edit_box.h"
#include "oxlin_kite/gui/controls/list_box.h"
#include "oxlin_kite/gui/controls/scroll_bar.h"
#include "oxlin_kite/gui/controls/slide_bar.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "platform/win32.h"
#include "tests/kite_base/properties/property_test_support.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"
#include "tests/support/test_font.h"

namespace {

using controls_test::make_image;
using oxlin::kite::EditBox;
using oxlin::kite::ListBox;
using oxlin::kite::ScrollBar;
using oxlin::kite::ScrollBarButton;
using oxlin::kite::Slidebar;

std::shared_ptr<Kite::MemoryImage> solid(int w, int h, std::uint32_t colour)
{
    return make_image(w, h, [colour](int, int) { return colour; });
}

class InputWidgets : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        register_files("<root/>", "<root/>");
        // Reset before the entries below are added, so that nothing left by an earlier test mixes
        // with them.
        oxlin::kite::testing::reset_skins();
        skin().add_font("root/name/font", font);
        skin().add_font("root/list/font", font);
        value("root/name", "position", L"10 20");
        value("root/name", "dimensions", L"200 30");
        value("root/name/background", "color", L"1 2 3");
        value("root/name/border", "color", L"4 5 6");
        value("root/name/text", "color", L"7 8 9");
        value("root/list", "position", L"0 0");
        value("root/list", "dimensions", L"200 100"); // five lines of 16 pixels fit, a sixth does not
        value("root/list/select", "color", L"9 9 9");
        value("root/list/scrollbar", "dimensions", L"16 100");
    }
    void TearDown() override
    {
        // The skin goes first and the base fixture last, the reverse of SetUp().
        oxlin::kite::testing::reset_skins();
        SelecterTest::TearDown();
    }
    oxlin::kite::testing::SkinTables& skin() { return oxlin::kite::testing_tables(oxlin::kite::get_skin()); }
    void value(const std::string& entry, const std::string& name, const std::wstring& v)
    {
        skin().set_value(entry, name, v);
    }

    // Has to stay above manager, whose initialiser reads app.mWidgetManager.
    Kite::KiteAppBase app;
    Kite::WidgetManager& manager = *app.mWidgetManager;
    // Characters are 8 pixels wide, the number behind the text widths in the list tests.
    std::shared_ptr<test_support::TestFont> font = std::make_shared<test_support::TestFont>(8);
};

TEST_F(InputWidgets, EditBoxIdsGrowAndStaleIdsAreIgnored)
{
    int first_id = 0;
    {
        // The inner scope destroys the box, which takes it out of the manager and makes first_id
        // stale.
        EditBox first(&manager, "root/name");
        first_id = first.id();
        EXPECT_TRUE(manager.HasWidget(&first));
        EXPECT_TRUE(oxlin::kite::impl::edit_box_listener().AllowChar(first_id, L'a'));
    }
    EXPECT_TRUE(manager.mWidgets.empty());
    EditBox second(&manager);
    // Ids count upwards and the freed one is not handed out again; otherwise a late event for the
    // first box would reach the second.
    EXPECT_EQ(second.id(), first_id + 1);
    Kite::EditListener& listener = oxlin::kite::impl::edit_box_listener();
    // For an id without a box, the listener refuses the input instead of failing.
    EXPECT_FALSE(listener.AllowChar(first_id, L'a'));
    EXPECT_FALSE(listener.AllowKey(first_id, 'A'));
    EXPECT_FALSE(listener.AllowText(first_id, L"x"));
    listener.TextEntered(first_id, L"x"); // ignored
}

TEST_F(InputWidgets, EditBoxTakesItsLookFromTheSkin)
{
    EditBox plain(&manager, "root/name");
    EXPECT_EQ(plain.mX, 10);
    EXPECT_EQ(plain.mY, 20);
    EXPECT_EQ(plain.mWidth, 200);
    EXPECT_EQ(plain.mHeight, 30);
    EXPECT_EQ(plain.mFont, font);
    // Colour 0 is the background, 1 the border and 2 the text. The skin gives three numbers each,
    // and alpha is filled in as 255.
    EXPECT_EQ(plain.GetColor(0), Kite::Color(1, 2, 3, 255));
    EXPECT_EQ(plain.GetColor(1), Kite::Color(4, 5, 6, 255));
    EXPECT_EQ(plain.GetColor(2), Kite::Color(7, 8, 9, 255));

    // With a background image the skin's background and border colours are ignored.
    skin().add_image("root/name", solid(200, 30, 0xFF00FF00u));
    EditBox imaged(&manager, "root/name");
    EXPECT_NE(imaged.background_image(), nullptr);
    // Both become fully transparent, which keeps them from covering the image; the text colour
    // still comes from the skin.
    EXPECT_EQ(imaged.GetColor(0), Kite::Color(0, 0, 0, 0));
    EXPECT_EQ(imaged.GetColor(1), Kite::Color(0, 0, 0, 0));
    EXPECT_EQ(imaged.GetColor(2), Kite::Color(7, 8, 9, 255));
}

TEST_F(InputWidgets, EditBoxCallbacks)
{
    EditBox box(&manager, "root/name");
    int changes = 0;
    std::vector<std::wstring> entered;
    box.set_on_text_changed([&] { ++changes; });
    box.set_on_text_entered([&](const std::wstring& text) { entered.push_back(text); });
    // Two characters before one update give a single report, since the box notes that the text
    // changed and tells it later.
    box.KeyChar(L'a');
    box.KeyChar(L'b');
    EXPECT_EQ(changes, 0); // only at the next update
    box.Update();
    EXPECT_EQ(changes, 1);
    // The change was used up by the update before, so nothing is reported again.
    box.Update();
    EXPECT_EQ(changes, 1);
    box.set_text(L"cow");
    box.Update();
    EXPECT_EQ(changes, 2);
    // Setting text from code counts as a change only if the text differs: the second "cow" leaves
    // the count at 2.
    box.set_text(L"cow");
    box.Update();
    EXPECT_EQ(changes, 2);

    // The filter returns true for characters to keep, so this one drops digits and "a1b2" is typed
    // as "ab".
    box.set_char_filter([](wchar_t c) { return !(c >= L'0' && c <= L'9'); });
    box.set_text(L"");
    for (wchar_t c : std::wstring(L"a1b2"))
        box.KeyChar(c);
    EXPECT_EQ(box.text(), L"ab");
    // Return hands the current text to the entered callback at once, without waiting for Update().
    box.KeyDown(VK_RETURN);
    EXPECT_EQ(entered, (std::vector<std::wstring>{L"ab"}));
}

TEST_F(InputWidgets, ListBoxShortensLinesButKeepsTheirTexts)
{
    ListBox list(&manager, "root/list");
    EXPECT_EQ(list.GetColor(4), Kite::Color(9, 9, 9, 255));
    const std::wstring long_line(30, L'x'); // 240 pixels, more than 170
    EXPECT_EQ(list.add_line(long_line), 0);
    list.add_line(L"short");
    // The dots count towards the width: 18 + 3 characters make 168 pixels, and one more would make
    // 176, over the 170 available. The full line is kept apart from the shown one, so line_text()
    // still returns all 30 characters.
    EXPECT_EQ(list.GetStringAt(0), std::wstring(18, L'x') + L"..."); // 21 characters of 8 pixels: 168
    EXPECT_EQ(list.line_text(0), long_line);
    EXPECT_EQ(list.GetStringAt(1), L"short");
    // An index past the end gives an empty text rather than an error.
    EXPECT_EQ(list.line_text(7), L"");
    list.remove_line(7); // ignored
    EXPECT_EQ(list.line_count(), 2);
}

TEST_F(InputWidgets, ListBoxSelectionAfterRemovals)
{
    ListBox list(&manager, "root/list");
    for (const wchar_t* line : {L"a", L"b", L"c"})
        list.add_line(line);
    // The selection is kept valid through each removal. Taking away the selected last line moves
    // it from 2 to 1, now "b"; removing "a" in front shifts "b" to 0, and the selection follows;
    // with the last line gone it is -1.
    list.set_selected_index(2);
    list.remove_line(2);
    EXPECT_EQ(list.selected_index(), 1);
    list.remove_line(0);
    EXPECT_EQ(list.selected_index(), 0);
    list.remove_line(0);
    EXPECT_EQ(list.selected_index(), -1);
    EXPECT_EQ(list.line_count(), 0);
}

TEST_F(InputWidgets, ListBoxMakesItsScrollBarOnceAndDropsIt)
{
    // Overrides the factory only to count its calls; the real scroll bar still comes from the
    // base. The override is reached because the bar is made when lines are added, after
    // construction.
    struct Counting : ListBox {
        using ListBox::ListBox;
        std::shared_ptr<ScrollBar> make_scrollbar() override
        {
            ++made;
            return ListBox::make_scrollbar();
        }
        int made = 0;
    } list(&manager, "root/list");
    for (int i = 0; i < 5; ++i)
        list.add_line(L"line");
    EXPECT_EQ(list.scroll_bar(), nullptr);
    // Lines six to nine all exceed the visible area, but the bar made for the first of them is
    // kept, so the count is 1.
    for (int i = 0; i < 4; ++i)
        list.add_line(L"more");
    EXPECT_EQ(list.made, 1);
    ASSERT_NE(list.scroll_bar(), nullptr);
    EXPECT_EQ(list.mScrollbar, list.scroll_bar().get());
    // The bar sits inside the right edge: its 16 pixels start at 184 of the 200.
    EXPECT_EQ(list.scroll_bar()->mX, 200 - 16);
    EXPECT_TRUE(list.HasWidget(list.scroll_bar().get()));
    // The list refers to the bar in three places: the shared pointer, the raw mScrollbar and the
    // child widgets. All must be cleared together, or a raw pointer to a destroyed bar would
    // remain.
    list.remove_all();
    EXPECT_EQ(list.scroll_bar(), nullptr);
    EXPECT_EQ(list.mScrollbar, nullptr);
    EXPECT_TRUE(list.mWidgets.empty());
}

TEST_F(InputWidgets, ListBoxReportsByClickCount)
{
    ListBox list(&manager, "root/list");
    list.add_line(L"a");
    list.add_line(L"b");
    std::vector<std::string> log;
    list.set_on_line_clicked([&](int i) { log.push_back("click " + std::to_string(i)); });
    list.set_on_line_double_clicked([&](int i) { log.push_back("double " + std::to_string(i)); });
    Kite::ListListener& listener = oxlin::kite::impl::list_box_listener();
    // The arguments are the list's id, the line and the click count. One click selects and
    // reports, two only report, three do nothing, and an unknown id is dropped, so four calls
    // leave two log entries.
    listener.ListClicked(list.id(), 1, 1);
    EXPECT_EQ(list.selected_index(), 1);
    listener.ListClicked(list.id(), 0, 2);
    EXPECT_EQ(list.selected_index(), 1); // a double click does not select
    listener.ListClicked(list.id(), 0, 3);
    listener.ListClicked(list.id() + 1000, 0, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"click 1", "double 0"}));

    // The pointer leaving clears the highlight.
    list.MouseMove(10, 6);
    EXPECT_EQ(list.mHiliteIdx, 0);
    list.MouseLeave();
    EXPECT_EQ(list.mHiliteIdx, -1);
}

TEST_F(InputWidgets, ListBoxWithoutItsFontFails)
{
    try {
        // The font is required. A try block is used because the test checks the text of the
        // message, not just that something was thrown.
        ListBox list(&manager, "root/nofont");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // Not declared by the manifest: told as the data's damage, the lookup kept after it.
        EXPECT_NE(std::string(e.what()).find("is damaged: it does not declare"), std::string::npos) << e.what();
        EXPECT_TRUE(std::string(e.what()).ends_with("(Font resource not found: root/nofont/font)")) << e.what();
    }
    // A constructor that throws must not leave its widget registered, since the manager would then
    // hold a pointer to an object that never came to be.
    EXPECT_TRUE(manager.mWidgets.empty());
}

TEST_F(InputWidgets, ScrollBarButtonsStepTheAttachedList)
{
    ListBox first(&manager, "root/list");
    ListBox second(&manager, "root/list");
    for (int i = 0; i < 10; ++i)
        second.add_line(L"line");
    // Built without a manager or a list, so the first press has nothing to scroll.
    ScrollBar bar("root/list/scrollbar");
    // The field has the base button type; the cast proves that the bar put its own button class
    // there.
    auto* down = dynamic_cast<ScrollBarButton*>(bar.mDownButton);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->direction(), 2);
    // Calls the listener directly, without a mouse press. The argument is the direction: 2 for
    // down and, further on, 1 for up.
    down->mButtonListener->OnPress(2);
    EXPECT_EQ(bar.mValue, 0); // no list: nothing

    bar.set_list(&first);
    EXPECT_EQ(first.mScrollbar, &bar);
    // A bar serves one list at a time. Attaching it to the second must release the first
    // completely, both as its scroll bar and as a child widget, or two lists would refer to the
    // same bar.
    bar.set_list(&second);
    EXPECT_EQ(first.mScrollbar, nullptr);
    EXPECT_FALSE(first.HasWidget(&bar));
    EXPECT_EQ(second.mScrollbar, &bar);
    down->mButtonListener->OnPress(2);
    EXPECT_EQ(bar.mValue, 1);
    EXPECT_EQ(second.mPosition, 1); // the list scrolled with it
    bar.mUpButton->mButtonListener->OnPress(1);
    EXPECT_EQ(bar.mValue, 0);
}

TEST_F(InputWidgets, ScrollBarThumbLooks)
{
    value("root/bar", "dimensions", L"16 100");
    // The thumb's height of 20 becomes the bar's fixed thumb size.
    value("root/bar/thumb", "dimensions", L"16 20");
    auto normal = solid(16, 20, 0xFFFF0000u), active = solid(16, 20, 0xFF00FF00u),
         selected = solid(16, 20, 0xFF0000FFu);
    skin().add_image("root/bar/thumb_normal", normal);
    skin().add_image("root/bar/thumb_active", active);
    skin().add_image("root/bar/thumb_selected", selected);
    ScrollBar bar("root/bar");
    EXPECT_EQ(bar.GetThumbSize(), 20);
    EXPECT_EQ(bar.current_thumb_image(), normal);
    const int top = bar.GetThumbPosition();
    // The thumb covers 20 pixels from top, so top + 5 is on it and top + 25 is 5 pixels below it.
    bar.MouseMove(5, top + 5);
    EXPECT_EQ(bar.current_thumb_image(), active);
    bar.MouseMove(5, top + 25);
    EXPECT_EQ(bar.current_thumb_image(), normal);
    // Set by hand to stand for a press on the thumb; the selected look is taken up at the next
    // Update().
    bar.mPressedOnThumb = true;
    bar.Update();
    EXPECT_EQ(bar.current_thumb_image(), selected);
    bar.MouseLeave();
    EXPECT_EQ(bar.current_thumb_image(), normal);
    // A size of -1 gives up the fixed 20 set by the skin.
    bar.set_thumb_size(-1);
    EXPECT_NE(bar.GetThumbSize(), 20);

    // A partial set of looks shows none.
    skin().add_image("root/half/thumb_normal", normal);
    // Only the normal look exists here. The three are taken together or not at all, so there is no
    // image instead of one that vanishes on hover.
    ScrollBar half("root/half");
    EXPECT_EQ(half.current_thumb_image(), nullptr);
}

TEST_F(InputWidgets, ScrollBarBackgroundDrawsOnlyItselfAndTheThumb)
{
    value("root/bar", "dimensions", L"16 100");
    value("root/bar/thumb", "dimensions", L"16 20");
    skin().add_image("root/bar/background", solid(16, 100, 0xFF202020u));
    skin().add_image("root/bar/thumb_normal", solid(16, 20, 0xFFFF0000u));
    skin().add_image("root/bar/thumb_active", solid(16, 20, 0xFFFF0000u));
    skin().add_image("root/bar/thumb_selected", solid(16, 20, 0xFFFF0000u));
    ScrollBar bar("root/bar");
    // The same size as the bar, so canvas rows match the bar's own y coordinates.
    controls_test::Canvas canvas(16, 100);
    bar.Draw(&canvas.g);
    const int top = bar.GetThumbPosition();
    // With the thumb 20 high, top + 10 is inside it and top + 30 is below it. Row 99 is the very
    // end of the bar, where a drawn button would hide the background.
    EXPECT_TRUE(controls_test::same_pixel(canvas.at(8, top + 10), 0xFFFF0000u));
    EXPECT_TRUE(controls_test::same_pixel(canvas.at(8, top + 30), 0xFF202020u));
    EXPECT_TRUE(controls_test::same_pixel(canvas.at(8, 99), 0xFF202020u));
}

TEST_F(InputWidgets, SlideBarReportsWholePercentages)
{
    skin().add_image("root/volume/thumb", solid(10, 10, 0xFFFFFFFFu));
    value("root/volume", "position", L"5 6");
    value("root/volume", "dimensions", L"100 10");
    Slidebar bar(&manager, "root/volume");
    EXPECT_EQ(bar.mX, 5);
    EXPECT_EQ(bar.mWidth, 100);
    EXPECT_TRUE(manager.HasWidget(&bar));
    std::vector<int> seen;
    bar.set_on_change([&](int p) { seen.push_back(p); });
    Kite::SliderListener& listener = oxlin::kite::impl::slide_bar_listener();
    // Fractions are cut off, not rounded: 0.999 gives 99 and 0.005 gives 0, so 100 is reported
    // only at the full end. The call after the loop has an unknown id and adds nothing.
    for (double v : {0.999, 1.0, 0.005})
        listener.SliderValueChanged(bar.id(), v);
    listener.SliderValueChanged(bar.id() + 1000, 0.5);
    EXPECT_EQ(seen, (std::vector<int>{99, 100, 0}));
    bar.set_percent(42);
    EXPECT_EQ(bar.percent(), 42);
}

TEST_F(InputWidgets, SlideBarWithoutItsThumbFailsAndTakesNoId)
{
    // This form takes the images directly instead of a resource id, and its first image may be
    // null.
    Slidebar before(&manager, nullptr, solid(4, 4, 0xFFFFFFFFu));
    try {
        Slidebar bar(&manager, "root/nothumb");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // Not declared by the manifest: told as the data's damage, the lookup kept after it.
        EXPECT_NE(std::string(e.what()).find("is damaged: it does not declare"), std::string::npos) << e.what();
        EXPECT_TRUE(std::string(e.what()).ends_with("(Image resource not found: root/nothumb/thumb)")) << e.what();
    }
    Slidebar after(&manager, nullptr, solid(4, 4, 0xFFFFFFFFu));
    // The ids are adjacent although a construction failed in between, so an id is used up only by
    // a bar that found its thumb.
    EXPECT_EQ(after.id(), before.id() + 1);
}

} // namespace
