/*
 * Puts recording widgets under a window-system-backed manager or calls them directly, then
 * compares sibling order, flags, hit results, pixels or log lines with exact expectations. The
 * widgets are locals that the manager knows by address, so the tree tests detach them before
 * returning, except the last one, which lets attached widgets be destroyed. Fixture is declared
 * first in the tests, so its log outlives the widgets that write to it. Where the log matters,
 * take() empties it, so a comparison sees just the lines written since the previous call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "appframework/image/memory_image.h"
#include "tests/appframework/widgets/widget_fixture.h"
#include "tests/support/test_font.h"

using namespace widget_test;
using Kite::Color;
using Kite::Rect;
using Kite::Widget;

namespace {

TEST(WidgetTree, ZOrderDecidesOverReferencesAndCalls)
{
    Fixture f;
    Rec a(&f.log, "A"), b(&f.log, "B"), c(&f.log, "C"), stranger(&f.log, "S");
    b.mZOrder = 5;
    f.wm.AddWidget(&a);
    f.wm.AddWidget(&b);
    f.wm.AddWidget(&c);
    // The list runs from back to front. C was added after B but lands before it, because B's
    // z-order of 5 is higher.
    EXPECT_EQ(order(f.wm), (std::vector<Widget*>{&a, &c, &b}));
    f.wm.BringToBack(&c);
    EXPECT_EQ(order(f.wm), (std::vector<Widget*>{&c, &a, &b}));
    // Front here means the front of C's own z-order group, so C passes A and still stays behind B.
    f.wm.BringToFront(&c);
    EXPECT_EQ(order(f.wm), (std::vector<Widget*>{&a, &c, &b}));
    f.wm.PutInFront(&c, &b); // B's higher z-order wins over the reference
    EXPECT_EQ(order(f.wm), (std::vector<Widget*>{&a, &c, &b}));
    // A and C share a z-order, so here the reference does decide: C moves to the place just before
    // A.
    f.wm.PutBehind(&c, &a);
    EXPECT_EQ(order(f.wm), (std::vector<Widget*>{&c, &a, &b}));
    // The stranger was never added. Moving it must neither insert it nor disturb the others.
    f.wm.BringToFront(&stranger);
    f.wm.PutBehind(&stranger, &a);
    EXPECT_EQ(order(f.wm), (std::vector<Widget*>{&c, &a, &b}));
    f.wm.AddWidget(&a); // twice: ignored
    EXPECT_EQ(f.wm.mWidgets.size(), 3u);
    f.wm.RemoveAllWidgets();
}

TEST(WidgetTree, UpdatePassSurvivesRemovalsAndRunsOncePerFrame)
{
    Fixture f;
    Rec a(&f.log, "A"), b(&f.log, "B"), c(&f.log, "C"), d(&f.log, "D"), e(&f.log, "E");
    for (Rec* w : {&a, &b, &c, &d, &e})
        f.wm.AddWidget(w);
    e.SetVisible(false);
    // on_update runs inside the manager's update pass, so the sibling list changes while it is
    // being walked. B is gone before its turn and stays at 0 updates. C has already been counted
    // when it removes itself, and D must still be reached after it.
    a.on_update = [&] { f.wm.RemoveWidget(&b); }; // its next sibling
    c.on_update = [&] { f.wm.RemoveWidget(&c); }; // itself
    f.wm.UpdateFrame();
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 0);
    EXPECT_EQ(c.updates, 1);
    EXPECT_EQ(d.updates, 1);
    EXPECT_EQ(e.updates, 1); // invisible widgets are updated too

    // A widget reached twice in one frame updates once.
    a.on_update = nullptr;
    f.wm.UpdateFrame();
    {
        // UpdateAll is called directly here, with the manager's modal flags, to reach A a second
        // time within the frame that UpdateFrame has just run.
        Kite::ModalFlags flags;
        f.wm.GetModalFlags(&flags);
        a.UpdateAll(&flags);
    }
    // One update came from each of the two frames. A value of 3 would mean the direct UpdateAll
    // had run Update again.
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(d.updates, 2);
    f.wm.RemoveAllWidgets();
}

TEST(WidgetTree, DrawPassGoesBackToFrontParentsFirstInTranslatedCopies)
{
    Fixture f;
    Kite::MemoryImage screen;
    screen.Create(200, 100);
    f.wm.mImage = &screen;
    Rec back(&f.log, "back", 10, 20, 50, 40), front(&f.log, "front", 100, 0, 30, 30);
    Rec child(&f.log, "child", 5, 6, 100, 100), hidden(&f.log, "hidden");
    f.wm.AddWidget(&back);
    f.wm.AddWidget(&front);
    back.AddWidget(&child);
    f.wm.AddWidget(&hidden);
    hidden.SetVisible(false);
    // The child sits at (15,26) on screen and is larger than its parent. With its own clipping off
    // it keeps the parent's clip (10,20)(50,40) instead of narrowing it to (15,26)(45,34).
    child.mClip = false;
    f.take();

    f.wm.DrawScreen();
    EXPECT_EQ(f.take(),
              (Log{"back start", "back draw (10,20) clip (10,20)(50,40)", "child start",
                   "child draw (15,26) clip (10,20)(50,40)", "front start", "front draw (100,0) clip (100,0)(30,30)"}));

    // Without the clip flag nothing is clipped, whatever the widgets' clip fields say.
    f.wm.mWidgetFlags &= ~Kite::WIDGETFLAGS_CLIP;
    // No start lines are expected this time, since Rec logs its start once. The hidden widget
    // appears in neither pass.
    f.wm.DrawScreen();
    EXPECT_EQ(f.take(), (Log{"back draw (10,20) clip (0,0)(200,100)", "child draw (15,26) clip (0,0)(200,100)",
                             "front draw (100,0) clip (0,0)(200,100)"}));
    f.wm.RemoveAllWidgets(false, true);
}

TEST(WidgetTree, DirtyMarksSpreadAmongTopLevelSiblings)
{
    Fixture f;
    Rec under(&f.log, "under", 0, 0, 100, 100), cover(&f.log, "cover", 10, 10, 50, 50);
    Rec glass(&f.log, "glass", 20, 20, 10, 10), over(&f.log, "over", 25, 25, 10, 10), apart(&f.log, "apart", 150, 0);
    for (Rec* w : {&under, &cover, &glass, &over, &apart})
        f.wm.AddWidget(w);
    glass.mHasAlpha = true;
    // Clears the flags after the tree is built, so that those found set below come from MarkDirty
    // alone.
    for (Rec* w : {&under, &cover, &glass, &over, &apart})
        w->mDirty = false;
    f.wm.mDirty = false;

    // Glass has alpha, so what lies behind it must be redrawn too. Cover spans 10 to 60 on both
    // axes and encloses glass at 20 to 30, so the walk stops there and under stays clean. Over, at
    // 25 to 35, overlaps glass; apart starts at x 150 and does not.
    glass.MarkDirty();
    EXPECT_TRUE(glass.mDirty);
    EXPECT_TRUE(over.mDirty);  // in front of it
    EXPECT_TRUE(cover.mDirty); // the opaque sibling behind that covers it ends the walk
    EXPECT_FALSE(under.mDirty);
    EXPECT_FALSE(apart.mDirty);
    EXPECT_TRUE(f.wm.mDirty);

    // Marked again: nothing more happens.
    cover.mDirty = false;
    // Glass is still dirty, so the call ends early and cover keeps the false just written to it.
    glass.MarkDirty();
    EXPECT_FALSE(cover.mDirty);

    // The frame reports it; drawing does not clear it.
    EXPECT_TRUE(f.wm.UpdateFrame());
    Kite::MemoryImage screen;
    screen.Create(200, 100);
    f.wm.mImage = &screen;
    f.wm.DrawScreen();
    EXPECT_TRUE(f.wm.UpdateFrame());
    f.wm.RemoveAllWidgets();
}

TEST(WidgetTree, HitTest)
{
    Fixture f;
    Rec back(&f.log, "back", 0, 0, 100, 100), half(&f.log, "half", 0, 0, 40, 40);
    Rec shell(&f.log, "shell", 50, 50, 50, 50), inner(&f.log, "inner", 10, 10, 10, 10);
    f.wm.AddWidget(&back);
    f.wm.AddWidget(&half);
    f.wm.AddWidget(&shell);
    shell.AddWidget(&inner);
    half.solid_only_left = true;
    shell.mMouseVisible = false;
    bool found = false;
    int x = 0, y = 0;
    auto hit = [&](int px, int py) { return Kite::FindWidgetAt(&f.wm, px, py, f.wm.mWidgetFlags, &found, &x, &y); };

    // Half is 40 wide and solid for x below 20, so (5,5) hits it while (30,5) passes through to
    // back.
    EXPECT_EQ(hit(5, 5), &half);
    EXPECT_EQ(hit(30, 5), &back); // IsPointVisible false falls through
    // Inner starts at 50 + 10 = 60 on both axes, so (62,63) is (2,3) in its own coordinates. The
    // shell's mMouseVisible of false does not hide its children.
    EXPECT_EQ(hit(62, 63), &inner);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(hit(55, 55), &back); // the shell itself is never hit
    back.mMouseInsetLeft = 10;
    EXPECT_EQ(hit(45, 5), &back);
    // The left inset of 10 takes x 5 away from back, and half ends at y 40, so nothing is left to
    // hit.
    EXPECT_EQ(hit(5, 50), nullptr);
    EXPECT_FALSE(found);

    // Below the modal widget the below-modal modifier applies.
    f.wm.PushModal(&half);
    EXPECT_EQ(hit(62, 63), &inner); // in front of the modal widget
    // The point (45,45) lies outside half and before shell, on back alone, which is now behind the
    // modal widget.
    EXPECT_EQ(hit(45, 45), nullptr);
    f.wm.PopModal(&half);

    // The manager counts a disabled result as none.
    inner.SetDisabled(true);
    // Back also covers this point, but it does not step in for the disabled widget in front of it.
    f.wm.MouseMove(62, 63);
    EXPECT_EQ(f.wm.mOverWidget, nullptr);
    f.wm.RemoveAllWidgets(false, true);
}

TEST(Widget, ClickCodesBecomeButtonsAndClicks)
{
    Fixture f;
    Rec w(&f.log, "w");
    // The size of the code is the click count and a negative sign selects button 1, so -2 gives
    // button 1 with 2 clicks. The code 3 stands apart: it means button 2 with a single click. On
    // release, MouseUpAt comes before MouseUp.
    w.MouseDownClicks(1, 2, -2);
    w.MouseDownClicks(1, 2, 3);
    w.MouseDownClicks(1, 2, 2);
    w.MouseUpClicks(3, 4, 3);
    w.MouseUpClicks(3, 4, -1);
    EXPECT_EQ(f.take(), (Log{"w down (1,2) 1 2", "w down (1,2) 2 1", "w down (1,2) 0 2", "w upat (3,4)",
                             "w up (3,4) 2 1", "w upat (3,4)", "w up (3,4) 1 1"}));
}

TEST(Widget, ColourTableAndDigits)
{
    Fixture f;
    Rec w(&f.log, "w");
    const int two[][3] = {{1, 2, 3}, {4, 5, 6}};
    w.SetColorsRGB(two, 2);
    EXPECT_EQ(w.GetColor(1), Color(4, 5, 6, 255));
    // Reading past the end of the table gives opaque black, or the caller's colour with
    // GetColorOrDefault, and does not grow it.
    EXPECT_EQ(w.GetColor(7), Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColorOrDefault(7, Color(9, 9, 9)), Color(9, 9, 9));
    // Writing index 7 grows the table from 2 to 8 entries and fills the gap, 2 to 6, with opaque
    // black.
    w.SetColor(7, Color(7, 7, 7, 7));
    ASSERT_EQ(w.mColors.size(), 8u);
    EXPECT_EQ(w.mColors[5], Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColor(7), Color(7, 7, 7, 7));
    // Zero counts as one digit. The largest 32-bit int is included because a power of ten raised
    // past it would overflow.
    for (auto [n, digits] : std::vector<std::pair<int, int>>{{0, 1}, {9, 1}, {10, 2}, {99999, 5}, {2147483647, 10}})
        EXPECT_EQ(w.GetNumDigits(n), digits) << n;
}

TEST(Widget, CenteredLineWithShadowCoversBoth)
{
    Fixture f;
    Rec w(&f.log, "w", 0, 0, 100, 30);
    Kite::MemoryImage screen;
    screen.Create(100, 30);
    Kite::Graphics g(&screen);
    auto font = std::make_shared<test_support::TestFont>();
    g.SetFont(font);
    const Rect r = w.WriteCenteredLineShadow(&g, 20, L"abcd", Color(255, 0, 0), Color(0, 0, 0), Kite::Point(-2, 3));
    // The text is 32 wide, so it starts at (100 - 32) / 2 = 34, and the shadow at 34 - 2 = 32. The
    // rectangle is the union of both: 32 + 2 wide and 16 + 3 high, with its top 12 above the
    // baseline at 20.
    EXPECT_EQ(r, Rect(32, 8, 34, 19));
    ASSERT_EQ(font->drawn.size(), 2u);
    EXPECT_EQ(font->drawn[0].x, 32);
    EXPECT_EQ(font->drawn[0].y, 23);
    EXPECT_EQ(font->drawn[0].color, Color(0, 0, 0));
    EXPECT_EQ(font->drawn[1].x, 34);
    EXPECT_EQ(font->drawn[1].color, Color(255, 0, 0));
    EXPECT_EQ(w.WriteCenteredLine(&g, 20, L"ab"), Rect(42, 8, 16, 16));
}

TEST(Widget, NumberFromStripDrawsOneClippedCellPerDigit)
{
    Fixture f;
    Rec w(&f.log, "w");
    // Ten cells of 2 x 1 pixels: cell d is blue d + 1.
    std::vector<std::uint32_t> strip_px;
    for (int d = 0; d < 10; ++d)
        strip_px.insert(strip_px.end(), 2, 0xFF000000u | static_cast<std::uint32_t>(d + 1));
    Kite::MemoryImage strip;
    strip.SetBits(strip_px.data(), 20, 1, true);
    Kite::MemoryImage screen;
    screen.Create(12, 1);
    Kite::Graphics g(&screen);
    // Cells are 2 wide with 1 pixel between them, so from x 1 the digits 4, 0 and 7 start at 1, 4
    // and 7.
    w.WriteNumberFromStrip(&g, 407, 1, 0, &strip, 1);
    const std::uint32_t* px = screen.GetBits();
    const std::vector<std::uint32_t> got(px, px + 12);
    // The cells as the same blit puts them down unclipped.
    Kite::MemoryImage reference;
    // The expected pixels come from the same blit, so rounding in its blend cannot fail the
    // comparison. Digit d starts at pixel 2 * d, which puts 4 at index 8 and 7 at index 14.
    reference.Create(20, 1);
    Kite::Graphics(&reference).DrawImage(&strip, 0, 0);
    const std::uint32_t* ref = reference.GetBits();
    const std::uint32_t o = 0, d4 = ref[8], d0 = ref[0], d7 = ref[14];
    // If the cells came out alike, the comparison below could not tell the digits apart.
    ASSERT_NE(d4, d0);
    EXPECT_EQ(got, (std::vector<std::uint32_t>{o, d4, d4, o, d0, d0, o, d7, d7, o, o, o}));
}

TEST(Widget, DestroyedWhileAttachedLeavesTheTree)
{
    Fixture f;
    Rec keep(&f.log, "keep");
    f.wm.AddWidget(&keep);
    {
        Rec gone(&f.log, "gone", 0, 0, 50, 50);
        Rec child(&f.log, "child");
        f.wm.AddWidget(&gone);
        gone.AddWidget(&child);
        // Leaves the manager pointing at both doomed widgets, the child through mOverWidget and
        // its parent through mFocusWidget, so each destructor has a pointer to clear.
        f.wm.MouseMove(5, 5);
        f.wm.SetFocus(&gone);
        EXPECT_EQ(f.wm.mOverWidget, &child);
    } // the child goes first, then its parent, both still attached

    EXPECT_EQ(order(f.wm), (std::vector<Widget*>{&keep}));
    EXPECT_EQ(f.wm.mFocusWidget, nullptr);
    EXPECT_EQ(f.wm.mOverWidget, nullptr);
    // Walks the tree once more, which would reach a destroyed widget if one were still linked.
    f.wm.UpdateFrame();
    f.wm.RemoveAllWidgets();
}

} // namespace
