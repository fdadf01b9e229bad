/*
 * Checks the scrollbar's and the slider's values, geometry, input handling and drawing. Each
 * fixture puts one widget into the stock window manager, at a size that gives a scrollbar track or
 * a slider travel of 100 pixels, so positions turn into values with simple sums. Listeners keep
 * the reported values in order, repeats included, which shows when a change is heard as well as
 * what it was. Held presses are tested by counting updates, while the drawing tests call Draw
 * directly and read single pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "appframework/widgets/scrollbar_widget.h"
#include "appframework/widgets/slider.h"
#include "tests/appframework/widgets/stock_fixture.h"

namespace {

using Kite::Color;
using stock_test::Stock;

struct Positions : Kite::ScrollListener {
    std::vector<double> heard;
    void ScrollPosition(int, double position) override { heard.push_back(position); }
};

struct BarFixture : Stock {
    Positions positions;
    Kite::ScrollbarWidget bar{3, &positions};

    // A vertical bar of 10 x 120: buttons of 10 x 10 and a track of 100 pixels.
    BarFixture()
    {
        bar.ResizeScrollbar(0, 0, 10, 120);
        wm.AddWidget(&bar);
    }
};

TEST(ScrollbarWidget, ValueClampsReportsAndDisables)
{
    BarFixture f;
    f.bar.SetMaxValue(100);
    f.bar.SetPageSize(20);
    EXPECT_FALSE(f.bar.mDisabled);
    EXPECT_FALSE(f.bar.mDownButton->mDisabled);
    f.positions.heard.clear();
    // The largest value is the maximum less the page, 100 - 20 = 80. The single call is heard
    // twice, both times with the clamped value.
    f.bar.SetValue(95);
    EXPECT_EQ(f.bar.mValue, 80);
    EXPECT_EQ(f.positions.heard, (std::vector<double>{80, 80}));
    EXPECT_TRUE(f.bar.AtBottom());

    f.positions.heard.clear();
    // A page as large as the extent leaves nothing to scroll, so the bar and both buttons are
    // disabled and the value falls back to 0.
    f.bar.SetPageSize(100);
    EXPECT_TRUE(f.bar.mDisabled);
    EXPECT_TRUE(f.bar.mUpButton->mDisabled);
    EXPECT_TRUE(f.bar.mDownButton->mDisabled);
    EXPECT_EQ(f.bar.mValue, 0);
    EXPECT_EQ(f.positions.heard, (std::vector<double>{0}));

    f.bar.SetPageSize(20);
    f.bar.GoToBottom();
    EXPECT_EQ(f.bar.mValue, 80);
}

TEST(ScrollbarWidget, ThumbGeometry)
{
    BarFixture f;
    EXPECT_EQ(f.bar.GetTrackSize(), 100);
    f.bar.SetMaxValue(1000);
    f.bar.SetPageSize(1);
    EXPECT_EQ(f.bar.GetThumbSize(), 8); // 0.1 pixels, raised to the smallest thumb
    f.bar.SetMaxValue(100);
    f.bar.SetPageSize(10);
    EXPECT_EQ(f.bar.GetThumbSize(), 10);
    f.bar.SetValue(45);
    // The thumb has 100 - 10 = 90 pixels of travel for values 0 to 90, so 45 puts it 45 pixels
    // below the 10-pixel up button. It covers 55 to 64, which the comparisons below check at both
    // ends.
    EXPECT_EQ(f.bar.GetThumbPosition(), 10 + 45);
    EXPECT_EQ(f.bar.ThumbCompare(0, 54), -1);
    EXPECT_EQ(f.bar.ThumbCompare(0, 55), 0);
    EXPECT_EQ(f.bar.ThumbCompare(0, 65), 1);

    // No extent at all: no thumb, resting at the up button.
    f.bar.SetMaxValue(0);
    f.bar.SetPageSize(0);
    EXPECT_EQ(f.bar.GetThumbSize(), 0);
    EXPECT_EQ(f.bar.GetThumbPosition(), 10);
    f.bar.SetThumbPosition(40);
    EXPECT_EQ(f.bar.mValue, 0);
    // A page larger than the extent rests the thumb at the up button too.
    f.bar.SetMaxValue(10);
    f.bar.SetPageSize(20);
    EXPECT_EQ(f.bar.GetThumbSize(), 0);
    EXPECT_EQ(f.bar.GetThumbPosition(), 10);

    // A thumb as long as the track cannot be moved.
    f.bar.ResizeScrollbar(0, 0, 10, 28);
    f.bar.SetMaxValue(1000);
    f.bar.SetPageSize(1);
    // A length of 28 less two 10-pixel buttons leaves a track of 8, the same as the smallest
    // thumb. With no travel, a thumb position cannot be turned into a value, so the request is
    // dropped without a report.
    EXPECT_EQ(f.bar.GetThumbSize(), 8);
    f.positions.heard.clear();
    f.bar.SetThumbPosition(14);
    EXPECT_TRUE(f.positions.heard.empty());
    EXPECT_EQ(f.bar.mValue, 0);
}

TEST(ScrollbarWidget, ResizeMakesSquareButtonsAndInvisibleHidesAllThree)
{
    BarFixture f;
    EXPECT_EQ(f.bar.mUpButton->GetRect(), Kite::Rect(0, 0, 10, 10));
    EXPECT_EQ(f.bar.mDownButton->GetRect(), Kite::Rect(0, 110, 10, 10));
    Kite::ScrollbarWidget across(4, nullptr);
    across.SetHorizontal(true);
    EXPECT_TRUE(across.mDownButton->mHorizontal);
    // The buttons take the bar's short side, 12, and their positions are relative to the bar: the
    // first is at 0 although the bar is at 5, the second at 120 - 12 = 108.
    across.ResizeScrollbar(5, 5, 120, 12);
    EXPECT_EQ(across.mUpButton->GetRect(), Kite::Rect(0, 0, 12, 12));
    EXPECT_EQ(across.mDownButton->GetRect(), Kite::Rect(108, 0, 12, 12));

    // No range has been set yet, so turning the option on hides the bar at once.
    f.bar.SetInvisIfNoScroll(true);
    EXPECT_FALSE(f.bar.mVisible);
    EXPECT_FALSE(f.bar.mUpButton->mVisible);
    EXPECT_FALSE(f.bar.mDownButton->mVisible);
    f.bar.SetMaxValue(100);
    f.bar.SetPageSize(10);
    EXPECT_TRUE(f.bar.mVisible && f.bar.mUpButton->mVisible && f.bar.mDownButton->mVisible);
    f.bar.SetPageSize(200);
    EXPECT_FALSE(f.bar.mVisible || f.bar.mUpButton->mVisible || f.bar.mDownButton->mVisible);
}

// The update numbers (from 1) after which the value had changed.
template <class F>
std::vector<int> changes_over(F& f, int count)
{
    std::vector<int> at;
    double last = f.bar.mValue;
    for (int i = 1; i <= count; ++i) {
        // One update per pass, so that i is the exact count since the call and a change is tied to
        // its own update.
        f.updates(1);
        if (f.bar.mValue != last)
            at.push_back(i);
        last = f.bar.mValue;
    }
    return at;
}

TEST(ScrollbarWidget, TrackPressPagesAtOnceThenAfter25UpdatesThenEvery5)
{
    BarFixture f;
    f.bar.SetMaxValue(100);
    f.bar.SetPageSize(10);
    // The thumb covers 10 to 19, so this presses the track below it. One page of 10 at the press
    // and six more within 50 updates make 70. The thumb then covers 80 to 89, still short of the
    // pointer.
    f.press(5, 105);
    EXPECT_EQ(f.bar.mValue, 10);
    EXPECT_EQ(f.bar.mUpdateMode, 2);
    EXPECT_EQ(changes_over(f, 50), (std::vector<int>{25, 30, 35, 40, 45, 50}));
    EXPECT_EQ(f.bar.mValue, 70);
    f.wm.MouseUp(5, 105, 1);
    EXPECT_EQ(f.bar.mUpdateMode, 0);

    // Paging stops once the thumb has reached the pointer.
    f.bar.SetValue(0);
    // One page moves the thumb to 20 to 29, which contains 25, so the next update ends the paging
    // with the button still down.
    f.press(5, 25);
    EXPECT_EQ(f.bar.mValue, 10);
    f.updates(1);
    EXPECT_EQ(f.bar.mUpdateMode, 0);
    f.wm.MouseUp(5, 25, 1);
}

TEST(ScrollbarWidget, HeldArrowStepsAtThePressThenEveryUpdateFromThe25th)
{
    BarFixture f;
    f.bar.SetMaxValue(100);
    f.bar.SetPageSize(10);
    // The down button covers 110 to 119. One step at the press and six from updates 25 to 30 make
    // 7.
    f.press(5, 115);
    EXPECT_EQ(f.bar.mValue, 1);
    EXPECT_EQ(changes_over(f, 30), (std::vector<int>{25, 26, 27, 28, 29, 30}));
    EXPECT_EQ(f.bar.mValue, 7);
    f.wm.MouseUp(5, 115, 1);
    f.click(5, 5);
    EXPECT_EQ(f.bar.mValue, 6);
}

TEST(ScrollbarWidget, ThumbDragFollowsThePointer)
{
    BarFixture f;
    f.bar.SetMaxValue(100);
    f.bar.SetPageSize(10);
    // This takes hold of the thumb 5 pixels below its top, and the offset is kept: the pointer at
    // 60 puts the top at 55, which is value 45. At 400 the value stops at 100 - 10 = 90.
    f.press(5, 15);
    EXPECT_TRUE(f.bar.mPressedOnThumb);
    f.wm.MouseMove(5, 60);
    EXPECT_EQ(f.bar.mValue, 45);
    f.wm.MouseMove(5, 400);
    EXPECT_EQ(f.bar.mValue, 90);
    f.wm.MouseUp(5, 400, 1);
    EXPECT_FALSE(f.bar.mPressedOnThumb);
}

TEST(ScrollbarWidget, DrawsTrackAndRaisedThumb)
{
    Kite::ScrollbarWidget bar(1, nullptr);
    bar.ResizeScrollbar(0, 0, 10, 120);
    bar.SetMaxValue(100);
    bar.SetPageSize(10);
    bar.SetValue(45);
    stock_test::Canvas c(10, 120);
    Kite::Graphics g(&c.image);
    bar.Draw(&g);
    EXPECT_COLOR(c.at(5, 30), Color(232, 232, 232));
    EXPECT_COLOR(c.at(5, 60), Color(212, 212, 212));
    // The thumb covers 55 to 64, with white near its top left corner and a dark grey row just
    // inside the black bottom one.
    EXPECT_COLOR(c.at(1, 56), Color(255, 255, 255));
    EXPECT_COLOR(c.at(5, 64), Color(0, 0, 0));
    EXPECT_COLOR(c.at(5, 63), Color(132, 132, 132));
    EXPECT_COLOR(c.at(5, 80), Color(232, 232, 232));
    // Mode 2 is what a press below the thumb sets. It darkens the track on that side only.
    bar.mUpdateMode = 2;
    bar.Draw(&g);
    EXPECT_COLOR(c.at(5, 80), Color(48, 48, 48));
    EXPECT_COLOR(c.at(5, 30), Color(232, 232, 232));
}

struct Values : Kite::SliderListener {
    std::vector<double> heard;
    void SliderValueChanged(int, double value) override { heard.push_back(value); }
};

struct SliderFixture : Stock {
    Values values;
    // A track of three 10-pixel cells and a 10 x 10 thumb on a slider of 110: 100 pixels of travel.
    Kite::Slider slider{stock_test::solid_image(30, 10, Color(0, 0, 0)),
                        stock_test::solid_image(10, 10, Color(255, 255, 255)), 2, &values};

    SliderFixture()
    {
        slider.Resize(0, 0, 110, 10);
        wm.AddWidget(&slider);
    }
};

TEST(Slider, TrackClickJumpsSilentlyAndReportsAtTheRelease)
{
    SliderFixture f;
    // The 10-pixel thumb is centred on the pointer, so the value is (55 - 5) / 100 = 0.5.
    f.press(55, 5);
    EXPECT_DOUBLE_EQ(f.slider.mVal, 0.5);
    EXPECT_TRUE(f.values.heard.empty());
    f.wm.MouseUp(55, 5, 1);
    EXPECT_EQ(f.values.heard, (std::vector<double>{0.5}));
}

TEST(Slider, ThumbDragClampsAndSetsTheCursor)
{
    SliderFixture f;
    // Setting the value from code is not reported: 0.5 is absent from the values heard below.
    f.slider.SetValue(0.5); // the thumb at 50 to 59
    f.wm.MouseMove(30, 5);
    EXPECT_EQ(f.app.CurrentCursor(), 0);
    f.wm.MouseMove(52, 5);
    EXPECT_EQ(f.app.CurrentCursor(), 2);
    // The thumb is held 2 pixels from its left edge, so the pointer at 72 puts it at 70, or 0.7.
    // At 300 and -40 the value stops at 1 and 0.
    f.wm.MouseDown(52, 5, 1);
    EXPECT_TRUE(f.slider.mDragging);
    f.wm.MouseMove(72, 5);
    f.wm.MouseMove(300, 5);
    f.wm.MouseMove(300, 8); // no change: not heard again
    f.wm.MouseMove(-40, 5);
    EXPECT_EQ(f.values.heard, (std::vector<double>{0.7, 1.0, 0.0}));
    f.wm.MouseUp(-40, 5, 1);
    EXPECT_FALSE(f.slider.mDragging);
    EXPECT_EQ(f.app.CurrentCursor(), 0);
    EXPECT_EQ(f.values.heard.back(), 0.0);
    f.slider.SetValue(7);
    EXPECT_EQ(f.slider.mVal, 1.0);
}

TEST(Slider, NoRoomIgnoresDragsAndNoLengthIgnoresTrackClicks)
{
    SliderFixture f;
    // A slider as wide as its thumb has no travel, so moving the pointer by 4 pixels cannot be
    // turned into a value and nothing is reported.
    f.slider.Resize(0, 0, 10, 10);
    f.press(5, 5);
    f.wm.MouseMove(9, 5);
    EXPECT_TRUE(f.values.heard.empty());
    EXPECT_EQ(f.slider.mVal, 0.0);
    f.wm.MouseUp(9, 5, 1);

    Kite::Slider empty(nullptr, nullptr, 3, nullptr);
    // With no images and no size there is no length to divide by, so the click leaves the value as
    // it was.
    empty.MouseDownClicks(0, 0, 1);
    EXPECT_EQ(empty.mVal, 0.0);
}

TEST(Slider, DrawsCapsTiledMiddleAndThumb)
{
    auto track = std::make_shared<Kite::MemoryImage>();
    track->Create(30, 4);
    Kite::Graphics tg(track.get());
    const Color cells[] = {Color(255, 0, 0), Color(0, 255, 0), Color(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        tg.SetColor(cells[i]);
        tg.FillRect(i * 10, 0, 10, 4);
    }
    Kite::Slider slider(track, stock_test::solid_image(6, 6, Color(255, 255, 255)), 1, nullptr);
    // The first and last cells are drawn once, at 0 to 9 and 45 to 54, and the middle cell is
    // repeated over the 35 pixels between them, three and a half times. At value 1 the thumb lies
    // over the right end, leaving 45 to 48 of the last cell in view.
    slider.Resize(0, 0, 55, 10);
    slider.SetValue(1);
    stock_test::Canvas c(55, 10, Color(0, 0, 0));
    Kite::Graphics g(&c.image);
    slider.Draw(&g);
    EXPECT_COLOR(c.at(0, 3), Color(255, 0, 0));
    EXPECT_COLOR(c.at(9, 6), Color(255, 0, 0));
    EXPECT_COLOR(c.at(10, 3), Color(0, 255, 0));
    EXPECT_COLOR(c.at(44, 3), Color(0, 255, 0));
    EXPECT_COLOR(c.at(45, 3), Color(0, 0, 255));
    EXPECT_COLOR(c.at(10, 2), Color(0, 0, 0));       // the track is centred: rows 3 to 6
    EXPECT_COLOR(c.at(49, 2), Color(255, 255, 255)); // the thumb at 55 - 6 = 49
    EXPECT_COLOR(c.at(48, 2), Color(0, 0, 0));
}

} // namespace
