/*
 * Tests Dialog and DialogButton from three sides: the result a click produces, the placing of the
 * dialog and its buttons, and the pixels and text they draw. DialogWait runs a whole application,
 * because a waiting dialog needs its message loop; the other tests use Stock, or a dialog on its
 * own where no input is needed. Recording listeners and fonts keep what was reported or drawn, so
 * tests can compare order, position and colour.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "appframework/widgets/dialog.h"
#include "tests/appframework/app/app_fixture.h"
#include "tests/appframework/widgets/stock_fixture.h"

namespace {

using Kite::Color;
using Kite::Dialog;
using stock_test::Stock;

// Takes the place of the application as the dialog's listener, so a test can see the dialog's own
// id and button id before they are turned into the application's ids.
struct DialogHeard : Kite::DialogListener {
    std::vector<std::string> calls;
    void DialogButtonPress(int dialog, int button) override
    {
        calls.push_back("press " + std::to_string(dialog) + " " + std::to_string(button));
    }
    void DialogButtonDepress(int dialog, int button) override
    {
        calls.push_back("depress " + std::to_string(dialog) + " " + std::to_string(button));
    }
};

// Replaces the dialog's fonts with ones of known measures, so that heights can be worked out by
// hand. The lines font adds 4 to its height of 16, which gives the line spacing of 20 used below.
void fixed_fonts(Dialog& d)
{
    d.SetHeaderFont(stock_test::test_font(8, 16, 12, 2));
    d.SetLinesFont(stock_test::test_font(8, 16, 12, 0, 4));
    d.SetButtonFont(stock_test::test_font());
}

struct RecordingApp : Kite::KiteAppBase {
    std::vector<int> pressed, released;
    void OnPress(int id) override { pressed.push_back(id); }
    void OnRelease(int id) override { released.push_back(id); }
};

// Ends the application after a number of updates, so that a wait whose input went astray still ends.
struct Watchdog : Kite::Widget {
    // Has to be set before the widget is added to a manager, as Update uses it without a check
    // when the count runs out.
    Kite::KiteAppBase* app = nullptr;
    int left = 200;
    void Update() override
    {
        Widget::Update();
        // The count is not reset between dialogs, so the 200 updates are shared by both rounds of
        // the test below.
        if (--left == 0)
            app->mShutdown = true;
    }
};

class DialogWait : public app_test::AppTest {};

TEST_F(DialogWait, ButtonsGiveTheResultThatWaitForResultReturns)
{
    RecordingApp app;
    configure(app);
    app.Init();
    Watchdog dog;
    dog.app = &app;
    app.mWidgetManager->AddWidget(&dog);
    // The first round answers with the yes button and the second with the no button. Opening id 7
    // twice also needs the first dialog to be gone by then.
    for (auto [second, want] : {std::pair{false, Dialog::ButtonYes}, std::pair{true, Dialog::ButtonNo}}) {
        Dialog* dialog = app.OpenDialog(7, true, L"Sure?", L"Really sure?", L"", 1);
        // The dialog must be modal while it is open; after the wait, the base modal widget has to
        // be null again.
        ASSERT_EQ(app.mWidgetManager->mBaseModalWidget, dialog);
        Kite::DialogButton* button = second ? dialog->mNoButton : dialog->mYesButton;
        const LPARAM at = MAKELPARAM(button->mX + 5, button->mY + 5);
        // The clicks are posted before the wait begins, because WaitForResult does not return
        // until the dialog has its answer. The messages sit in the queue until the wait takes them
        // out.
        PostMessageW(app.mMainWindow, WM_MOUSEMOVE, 0, at);
        PostMessageW(app.mMainWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(app.mMainWindow, WM_LBUTTONUP, 0, at);
        EXPECT_EQ(dialog->WaitForResult(true), want);
        // The dialog is no longer registered once WaitForResult(true) has returned, so neither it
        // nor its button is touched after that line.
        EXPECT_EQ(app.FindDialog(7), nullptr);
        EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, nullptr);
    }
    // Shows that the clicks ended the waits and not the watchdog, which would have set the flag.
    EXPECT_FALSE(app.mShutdown);
    // The application hears a dialog's first button as id + 2000 and its second as id + 3000.
    EXPECT_EQ(app.pressed, (std::vector<int>{2007, 3007}));
    EXPECT_EQ(app.released, (std::vector<int>{2007, 3007}));
    app.mWidgetManager->RemoveWidget(&dog);
}

TEST(Dialog, WithoutAManagerWaitReturnsAtOnce)
{
    // The dialog takes the fixture's application as its listener, so the fixture has to exist
    // first.
    Stock s;
    Dialog dialog(nullptr, nullptr, 3, false, L"", L"", L"", 1);
    EXPECT_EQ(dialog.mDialogListener, static_cast<Kite::DialogListener*>(&s.app));
    // With no manager there is no way for a click to arrive, so the wait must give up at once
    // instead of blocking the test.
    EXPECT_EQ(dialog.WaitForResult(true), Dialog::NoResult);
}

TEST(Dialog, ButtonsByModeAndTheirReports)
{
    // A null label means that the button must not exist. Mode 3 has a single button, which carries
    // the dialog's footer text in place of a fixed word.
    const struct {
        int mode;
        const wchar_t* first;
        const wchar_t* second;
    } modes[] = {{0, nullptr, nullptr}, {1, L"YES", L"NO"}, {2, L"OK", L"CANCEL"}, {3, L"Go on", nullptr}};
    for (const auto& m : modes) {
        Dialog d(nullptr, nullptr, 1, false, L"", L"", L"Go on", m.mode);
        ASSERT_EQ(d.mYesButton != nullptr, m.first != nullptr) << m.mode;
        ASSERT_EQ(d.mNoButton != nullptr, m.second != nullptr) << m.mode;
        if (m.first) {
            EXPECT_EQ(d.mYesButton->mLabel, m.first);
        }
        if (m.second) {
            EXPECT_EQ(d.mNoButton->mLabel, m.second);
        }
    }

    Stock s;
    DialogHeard heard;
    Dialog d(nullptr, nullptr, 9, false, L"", L"", L"", 1);
    // Set after construction, since the constructor makes the application the listener.
    d.mDialogListener = &heard;
    fixed_fonts(d);
    d.Resize(50, 50, 300, 200);
    s.wm.AddWidget(&d);
    s.click(d.mNoButton->mX + 2, d.mNoButton->mY + 2);
    EXPECT_EQ(d.mResult, Dialog::ButtonNo);
    // The no button has the id 1001, and a full click reports the press before the release. The
    // result is set along with these reports.
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"press 9 1001", "depress 9 1001"}));
    // Other ids are not the dialog's.
    d.OnRelease(5);
    EXPECT_EQ(d.mResult, Dialog::ButtonNo);
    // The dialog is destroyed before the fixture, so it is taken out of the manager first.
    s.wm.RemoveWidget(&d);
}

TEST(Dialog, ButtonsAreTopLevelAndStayInFront)
{
    Stock s;
    Dialog d(nullptr, nullptr, 1, false, L"", L"", L"", 1);
    Kite::Widget other;
    s.wm.AddWidget(&d);
    s.wm.AddWidget(&other);
    // The buttons are not children of the dialog but its neighbours in the manager's list. The
    // dialog therefore has to add, raise and remove them itself.
    EXPECT_EQ(d.mYesButton->mParent, &s.wm);
    s.wm.BringToFront(&d);
    std::vector<Kite::Widget*> order(s.wm.mWidgets.begin(), s.wm.mWidgets.end());
    // Four widgets: the other one, the dialog and its two buttons. Later entries are in front, so
    // the buttons must follow the dialog; which of the two comes first does not matter.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], &other);
    EXPECT_EQ(order[1], &d);
    EXPECT_TRUE((order[2] == d.mYesButton && order[3] == d.mNoButton) ||
                (order[2] == d.mNoButton && order[3] == d.mYesButton));
    s.wm.RemoveWidget(&d);
    // Removing the dialog takes both buttons with it and leaves just the other widget.
    EXPECT_EQ(s.wm.mWidgets.size(), 1u);
    EXPECT_EQ(d.mYesButton->mWidgetManager, nullptr);
}

TEST(Dialog, ButtonLayout)
{
    Dialog two(nullptr, nullptr, 1, false, L"", L"", L"", 1);
    two.Resize(100, 50, 300, 200);
    // The dialog keeps 24 pixels free at both sides and 8 between the buttons: (300 - 48 - 8) / 2
    // = 122. The second button starts at 124 + 122 + 8 = 254, and the top is 50 + 200 - 24 - 24 =
    // 202.
    EXPECT_EQ(two.mYesButton->GetRect(), Kite::Rect(124, 202, 122, 24));
    EXPECT_EQ(two.mNoButton->GetRect(), Kite::Rect(254, 202, 122, 24));

    auto button_image = stock_test::solid_image(9, 30, Color(255, 0, 0));
    Dialog one(nullptr, button_image, 2, false, L"", L"", L"Continue", 3);
    one.mBackgroundInsets = {4, 4, 6, 6};
    one.Resize(100, 50, 300, 200);
    // The button height comes from the image, 30, instead of the default 24.
    EXPECT_EQ(one.mButtonHeight, 30);
    // The background insets add to the fixed 24: x is 100 + 24 + 4 = 128, the width 300 - 48 - 4 -
    // 6 = 242 and the top 250 - 24 - 6 - 30 = 190. A single button takes the full width.
    EXPECT_EQ(one.mYesButton->GetRect(), Kite::Rect(128, 190, 242, 30));
}

TEST(Dialog, PreferredHeightWithFixedFonts)
{
    Dialog d(nullptr, nullptr, 1, false, L"Header", L"A body long enough to need two lines of text", L"", 1);
    fixed_fonts(d);
    Kite::Graphics measure;
    measure.SetFont(d.mLinesFont);
    // Measures the body with the dialog's own lines font and the width left after the insets and 4
    // more pixels. The assertion below makes sure that the text really wraps, or the sum would not
    // test the line spacing.
    const int body = measure.MeasureWrappedText(200 - 48 - 4, d.mDialogLines, 20);
    ASSERT_GT(body, 20); // two lines at a spacing of 20
    // insets 48, header 16 - 2, space after it 10, the body, 8 before the buttons, 24 + 8.
    EXPECT_EQ(d.GetPreferredHeight(200), 48 + 14 + 10 + body + 8 + 32);

    Dialog footer(nullptr, nullptr, 2, false, L"", L"", L"Footer", 0);
    fixed_fonts(footer);
    // The footer adds its full font height of 16; unlike the header, it does not lose the ascent
    // padding of 2, and there is no gap to add.
    EXPECT_EQ(footer.GetPreferredHeight(200), 48 + 16);
    Dialog empty(nullptr, nullptr, 3, false, L"", L"", L"", 0);
    fixed_fonts(empty);
    EXPECT_EQ(empty.GetPreferredHeight(200), 48);
}

TEST(Dialog, DragStaysEightPixelsBeyondTheEdgesAndNeedsASingleClick)
{
    Stock s;
    Dialog d(nullptr, nullptr, 1, false, L"", L"", L"", 0);
    d.Resize(50, 50, 100, 60);
    s.wm.AddWidget(&d);
    // The grab point is 10 pixels in from the dialog's corner, and dragging keeps that distance.
    // Moving to y 60 thus leaves the dialog at y 50.
    s.press(60, 60);
    EXPECT_TRUE(d.mDragging);
    EXPECT_EQ(s.app.CurrentCursor(), 2);
    s.wm.MouseMove(-500, 60);
    // Following the mouse would give x -510, so the limit holds it at -8. At the other end 990 is
    // cut to 308 across and 248 down in the 400 by 300 area.
    EXPECT_EQ(d.mX, -8);
    EXPECT_EQ(d.mY, 50);
    s.wm.MouseMove(1000, 1000);
    EXPECT_EQ(d.mX, 400 - 100 + 8);
    EXPECT_EQ(d.mY, 300 - 60 + 8);
    s.wm.MouseUp(1000, 1000, 1);
    EXPECT_FALSE(d.mDragging);
    EXPECT_EQ(s.app.CurrentCursor(), 0);

    d.Move(50, 50);
    // A press that counts as a double click does not start a drag, so the move after it leaves the
    // dialog at x 50.
    s.press(60, 60, 2);
    EXPECT_FALSE(d.mDragging);
    s.wm.MouseMove(100, 100);
    EXPECT_EQ(d.mX, 50);
    s.wm.MouseUp(100, 100, 1);
    s.wm.RemoveWidget(&d);
}

TEST(Dialog, DefaultLook)
{
    Dialog d(nullptr, nullptr, 1, false, L"", L"", L"", 0);
    fixed_fonts(d);
    d.Resize(0, 0, 300, 200);
    stock_test::Canvas c(300, 200);
    Kite::Graphics g(&c.image);
    d.Draw(&g);
    // Blue is the canvas background. The shadow is that blue at half strength, 255 / 2 = 127, so
    // it also shows that the background shines through.
    const Color blue(0, 0, 255), white(255, 255, 255), fill(80, 80, 80), shadow(0, 0, 127);
    // The outline of (12, 12, 275, 175) covers x 12 to 287 and y 12 to 187.
    for (auto [x, y] : {std::pair{12, 12}, {287, 12}, {12, 187}, {287, 187}, {150, 12}, {12, 100}})
        EXPECT_COLOR(c.at(x, y), white) << x << "," << y;
    EXPECT_COLOR(c.at(11, 12), blue);
    EXPECT_COLOR(c.at(12, 11), blue);
    EXPECT_COLOR(c.at(13, 13), fill);
    EXPECT_COLOR(c.at(286, 186), fill);
    // The shadow along the right edge from y 24 and along the bottom from x 24, black at half strength.
    EXPECT_COLOR(c.at(288, 24), shadow);
    EXPECT_COLOR(c.at(299, 187), shadow);
    EXPECT_COLOR(c.at(288, 23), blue);
    EXPECT_COLOR(c.at(24, 188), shadow);
    EXPECT_COLOR(c.at(299, 199), shadow);
    EXPECT_COLOR(c.at(23, 199), blue);

    // Colour 6 is the outline and colour 5 the fill. The second draw goes over the first on the
    // same canvas, so just points inside the box are checked.
    d.SetColor(6, Color(255, 0, 0));
    d.SetColor(5, Color(0, 255, 0));
    d.Draw(&g);
    EXPECT_COLOR(c.at(12, 12), Color(255, 0, 0));
    EXPECT_COLOR(c.at(100, 100), Color(0, 255, 0));
}

TEST(Dialog, TextLinesAreDrawnInTheirColours)
{
    Dialog d(nullptr, nullptr, 1, false, L"Head", L"Body", L"Foot", 1);
    auto header = stock_test::test_font(8, 16, 12, 2);
    auto lines = stock_test::test_font(8, 16, 12);
    d.SetHeaderFont(header);
    d.SetLinesFont(lines);
    d.Resize(0, 0, 300, 200);
    stock_test::Canvas c(300, 200);
    Kite::Graphics g(&c.image);
    d.Draw(&g);
    // The header font draws both the header and the footer, in that order, while the lines font
    // draws the body.
    ASSERT_EQ(header->drawn.size(), 2u);
    // The header centred with its baseline at content top + ascent - ascent padding.
    EXPECT_EQ(header->drawn[0].x, (300 - 32) / 2);
    EXPECT_EQ(header->drawn[0].y, 24 + 12 - 2);
    EXPECT_EQ(header->drawn[0].color, Color(255, 255, 255));
    ASSERT_EQ(lines->drawn.size(), 1u);
    EXPECT_EQ(lines->drawn[0].color, Color(255, 255, 0));
    EXPECT_EQ(header->drawn[1].text, L"Foot");
}

TEST(Dialog, ButtonColoursFollowTheDialogAndItsButtonImage)
{
    Dialog plain(nullptr, nullptr, 1, false, L"", L"", L"", 1);
    // Without a button image the labels are black, to be readable on the plain light face.
    EXPECT_EQ(plain.mYesButton->GetColor(0), Color(0, 0, 0));
    plain.SetColor(3, Color(255, 0, 0));
    plain.SetColor(4, Color(0, 255, 0));
    // Setting dialog colours 3 and 4 reaches both existing buttons as their colours 0 and 1.
    for (Kite::DialogButton* b : {plain.mYesButton, plain.mNoButton}) {
        EXPECT_EQ(b->GetColor(0), Color(255, 0, 0));
        EXPECT_EQ(b->GetColor(1), Color(0, 255, 0));
    }
    // A dialog made after one without a button image keeps the white labels of its own table.
    Dialog skinned(nullptr, stock_test::solid_image(9, 9, Color(0, 0, 0)), 2, false, L"", L"", L"", 1);
    EXPECT_EQ(skinned.GetColor(3), Color(255, 255, 255));
    EXPECT_EQ(skinned.mNoButton->GetColor(0), Color(255, 255, 255));
    EXPECT_EQ(skinned.mNoButton->GetColor(1), Color(255, 255, 255));
}

TEST(DialogButton, BoxLookAndLabelPressedIn)
{
    Kite::DialogButton button(stock_test::solid_image(9, 9, Color(255, 0, 0)), 1000, nullptr);
    EXPECT_TRUE(button.mDoFinger);
    auto font = stock_test::test_font(8, 16, 12, 2);
    button.SetFont(font);
    button.mLabel = L"OK";
    button.Resize(0, 0, 60, 24);
    // One pixel larger than the button each way, so that a box moved by one still lands on the
    // canvas and shows in the last pixel.
    stock_test::Canvas up(61, 25);
    Kite::Graphics g(&up.image);
    button.Draw(&g);
    EXPECT_COLOR(up.at(0, 0), Color(255, 0, 0));
    EXPECT_COLOR(up.at(60, 24), Color(0, 0, 255));
    ASSERT_EQ(font->drawn.size(), 1u);
    // x = (60 - 16) / 2, y = (ascent + height - ascent / 6 - ascent padding - 1) / 2.
    EXPECT_EQ(font->drawn[0].x, 22);
    // Works out as 31 / 2, rounded down to 15.
    EXPECT_EQ(font->drawn[0].y, (12 + 24 - 2 - 2 - 1) / 2);

    button.mIsDown = button.mIsOver = true;
    stock_test::Canvas down(61, 25);
    Kite::Graphics gd(&down.image);
    button.Draw(&gd);
    EXPECT_COLOR(down.at(0, 0), Color(0, 0, 255));
    EXPECT_COLOR(down.at(60, 24), Color(255, 0, 0));
    // Drawing pressed shifts the box by one pixel, and the caller's graphics must come back
    // without that shift, or later drawing would be off by one.
    EXPECT_EQ(gd.GetTransX(), 0.0f);
    EXPECT_EQ(font->drawn.back().color, Color(255, 255, 255));
}

} // namespace
