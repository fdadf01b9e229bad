/*
 * Drives ButtonWidget and ScrollbuttonWidget in two ways. The behaviour tests send mouse input and
 * updates through a widget manager, then compare the ordered log kept by Heard or the fade value.
 * The drawing tests set the state flags by hand, draw into a small canvas and check single pixels
 * that tell one look from another; they need neither manager nor listener.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appframework/widgets/button_widget.h"
#include "tests/appframework/widgets/stock_fixture.h"

namespace {

using Kite::Color;
using stock_test::Canvas;
using stock_test::Stock;

// Logs callbacks as text in the order they arrive, so one comparison checks both what was reported
// and its order. OnPressClicks writes its own line before it hands on to the base version, so
// whatever that call leads to is logged after it.
struct Heard : Kite::ButtonListener {
    std::vector<std::string> calls;
    void OnPressClicks(int id, int clicks) override
    {
        calls.push_back("clicks " + std::to_string(id) + " " + std::to_string(clicks));
        ButtonListener::OnPressClicks(id, clicks);
    }
    void OnPress(int id) override { calls.push_back("press " + std::to_string(id)); }
    void OnRelease(int id) override { calls.push_back("release " + std::to_string(id)); }
    void OnHoldTick(int id) override { calls.push_back("tick " + std::to_string(id)); }
    void OnMouseEnter(int id) override { calls.push_back("enter " + std::to_string(id)); }
    void OnMouseLeave(int id) override { calls.push_back("leave " + std::to_string(id)); }
    std::vector<std::string> take()
    {
        // Swapping with an empty vector clears the log, so the next expectation sees just what
        // happened since this call.
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

// The button has id 7 and covers x 10 to 59 and y 10 to 29, so (20, 20) and (30, 15) lie on it and
// (100, 80) does not. The log is declared before the button because the button is given its
// address.
struct ButtonFixture : Stock {
    Heard heard;
    Kite::ButtonWidget button{7, &heard};

    ButtonFixture()
    {
        button.Resize(10, 10, 50, 20);
        wm.AddWidget(&button);
    }
};

TEST(ButtonWidget, OnlyAReleaseOverTheButtonActivatesIt)
{
    ButtonFixture f;
    f.press(20, 20);
    f.wm.MouseMove(100, 80);
    f.wm.MouseUp(100, 80, 1);
    // Letting go outside gives no release line: the press ends with the leave.
    EXPECT_EQ(f.heard.take(), (std::vector<std::string>{"enter 7", "clicks 7 1", "press 7", "leave 7"}));

    // Leaving while the mouse is held does not cancel the press. Coming back before letting go
    // gives a second enter and then the release.
    f.press(20, 20);
    f.wm.MouseMove(100, 80);
    f.wm.MouseMove(30, 15);
    f.wm.MouseUp(30, 15, 1);
    EXPECT_EQ(f.heard.take(),
              (std::vector<std::string>{"enter 7", "clicks 7 1", "press 7", "leave 7", "enter 7", "release 7"}));

    // Without the window's focus a release over the button does not activate it either.
    f.wm.mHasFocus = false;
    // No enter line is expected here, since the mouse was last at (30, 15), still over the button.
    f.click(20, 20);
    EXPECT_EQ(f.heard.take(), (std::vector<std::string>{"clicks 7 1", "press 7"}));
}

TEST(ButtonWidget, HoldTicksOncePerUpdateWhileDownAndOver)
{
    ButtonFixture f;
    f.press(20, 20);
    // Throws away the enter and press lines so that the counts below start from zero.
    f.heard.take();
    f.updates(3);
    EXPECT_EQ(f.heard.take(), (std::vector<std::string>{"tick 7", "tick 7", "tick 7"}));
    f.wm.MouseMove(100, 80);
    f.updates(2);
    // Two updates off the button add no tick although the mouse is still held. Going back over it
    // resumes the ticks without a new press.
    EXPECT_EQ(f.heard.take(), (std::vector<std::string>{"leave 7"}));
    f.wm.MouseMove(20, 20);
    f.updates(1);
    EXPECT_EQ(f.heard.take(), (std::vector<std::string>{"enter 7", "tick 7"}));
}

TEST(ButtonWidget, OverAlphaFadesOutAndInByItsSpeeds)
{
    ButtonFixture f;
    // Quarters and halves are exact in binary, so the fade values can be compared with plain
    // equality.
    f.button.mOverAlphaSpeed = 0.25;
    f.wm.MouseMove(20, 20);
    f.wm.MouseMove(100, 80);
    // Leaving does not change the alpha by itself when a fade-out speed is set; the first step
    // comes with the next update.
    EXPECT_EQ(f.button.mOverAlpha, 1.0);
    std::vector<double> seen;
    for (int i = 0; i < 5; ++i) {
        f.updates(1);
        seen.push_back(f.button.mOverAlpha);
    }
    // Four steps of 0.25 take 1.0 to 0.0, and the fifth update shows that the value stops at zero
    // instead of going negative.
    EXPECT_EQ(seen, (std::vector<double>{0.75, 0.5, 0.25, 0.0, 0.0}));

    f.button.mOverAlphaFadeInSpeed = 0.5;
    f.wm.MouseMove(20, 20);
    f.updates(1);
    EXPECT_EQ(f.button.mOverAlpha, 0.5);
    // The first of these two updates reaches 1.0 and the second must stay there.
    f.updates(2);
    EXPECT_EQ(f.button.mOverAlpha, 1.0);

    // With no fade-out speed the over look drops at once.
    f.button.mOverAlphaSpeed = 0;
    f.wm.MouseMove(100, 80);
    EXPECT_EQ(f.button.mOverAlpha, 0.0);
}

TEST(ButtonWidget, DefaultLookUpAndDown)
{
    Kite::ButtonWidget button(1, nullptr);
    auto font = stock_test::test_font(8, 16, 12);
    button.SetFont(font);
    button.mLabel = L"OK";
    button.Resize(0, 0, 40, 20);
    // Colour 1 is the label's colour while the mouse is over the button; the drawing with both
    // flags set below expects this red.
    button.SetColor(1, Color(255, 0, 0));
    const Color dark(0, 0, 0), light(255, 255, 255), medium(132, 132, 132), face(212, 212, 212);

    Canvas up(40, 20);
    Kite::Graphics g(&up.image);
    button.Draw(&g);
    EXPECT_COLOR(up.at(5, 5), face);
    EXPECT_COLOR(up.at(0, 0), light);
    EXPECT_COLOR(up.at(38, 0), light);
    EXPECT_COLOR(up.at(0, 18), light);
    EXPECT_COLOR(up.at(39, 0), dark);
    EXPECT_COLOR(up.at(0, 19), dark);
    EXPECT_COLOR(up.at(1, 18), medium);
    EXPECT_COLOR(up.at(38, 1), medium);
    // The label centred, its baseline at (height + ascent - ascent / 6 - 1) / 2 = 14.
    ASSERT_EQ(font->drawn.size(), 1u);
    // Two characters of 8 pixels make a label 16 wide, so x is (40 - 16) / 2 = 12. Pressed, the
    // label moves by one pixel both ways, to (13, 15).
    EXPECT_EQ(font->drawn[0].x, 12);
    EXPECT_EQ(font->drawn[0].y, 14);
    EXPECT_EQ(font->drawn[0].color, dark);

    button.mIsDown = true;
    button.mIsOver = true;
    Canvas down(40, 20);
    Kite::Graphics gd(&down.image);
    button.Draw(&gd);
    // The bevel is turned round when pressed: the top and left edges become dark and the bottom
    // and right edges light.
    EXPECT_COLOR(down.at(0, 0), dark);
    EXPECT_COLOR(down.at(0, 18), dark);
    EXPECT_COLOR(down.at(0, 19), light);
    EXPECT_COLOR(down.at(39, 0), light);
    EXPECT_COLOR(down.at(1, 1), medium);
    EXPECT_COLOR(down.at(1, 16), medium);
    EXPECT_COLOR(down.at(2, 2), face);
    ASSERT_EQ(font->drawn.size(), 2u);
    EXPECT_EQ(font->drawn[1].x, 13);
    EXPECT_EQ(font->drawn[1].y, 15);
    EXPECT_EQ(font->drawn[1].color, Color(255, 0, 0));

    // Inverted swaps the looks; frame no draw keeps only the label.
    button.mInverted = true;
    Canvas inverted(40, 20);
    Kite::Graphics gi(&inverted.image);
    button.Draw(&gi);
    // mIsDown and mIsOver are still set from above, so inverting a pressed button must give the
    // light corner of the raised look.
    EXPECT_COLOR(inverted.at(0, 0), light);
    button.mFrameNoDraw = true;
    Canvas bare(40, 20);
    Kite::Graphics gb(&bare.image);
    button.Draw(&gb);
    // The canvas keeps its blue background where the frame would have been. The count of four is
    // one label for each of the four draws in this test, so the label is still drawn without the
    // frame.
    EXPECT_COLOR(bare.at(5, 5), Color(0, 0, 255));
    EXPECT_EQ(font->drawn.size(), 4u);
}

TEST(ButtonWidget, ImagesByState)
{
    Kite::ButtonWidget button(1, nullptr);
    button.Resize(0, 0, 10, 10);
    button.mButtonImage = stock_test::solid_image(10, 10, Color(10, 0, 0));
    button.mOverImage = stock_test::solid_image(10, 10, Color(0, 20, 0));
    button.mDisabledImage = stock_test::solid_image(10, 10, Color(0, 0, 30));
    const auto look = [&button] {
        // The canvas is larger than the 10 by 10 button, so pixel (10, 10) lies just outside it.
        // An image drawn in place fills (0, 0) and leaves (10, 10) black; one moved by a pixel
        // does the opposite.
        Canvas c(12, 12, Color(0, 0, 0));
        Kite::Graphics g(&c.image);
        button.Draw(&g);
        return std::make_pair(c.at(0, 0), c.at(10, 10));
    };
    EXPECT_COLOR(look().first, Color(10, 0, 0));
    button.mIsOver = true;
    EXPECT_COLOR(look().first, Color(0, 20, 0));
    // Down without a down image: the over image moved in by one pixel.
    button.mIsDown = true;
    const auto pressed = look();
    EXPECT_COLOR(pressed.first, Color(0, 0, 0));
    EXPECT_COLOR(pressed.second, Color(0, 20, 0));
    button.mIsDown = false;
    button.mIsOver = false;
    button.mDisabled = true;
    EXPECT_COLOR(look().first, Color(0, 0, 30));
}

TEST(ScrollbuttonWidget, ArrowsAndBevel)
{
    const Color black(0, 0, 0), face(212, 212, 212), grey(132, 132, 132), white(255, 255, 255);
    // The rows (columns when horizontal) of the four arrow lines: line i has length 1 + 2i.
    const auto draw = [](Kite::ScrollbuttonWidget& b) {
        b.Resize(0, 0, 15, 15);
        // The canvas is held by pointer so that the caller can keep one variable and replace it
        // after each draw.
        auto canvas = std::make_unique<Canvas>(15, 15);
        Kite::Graphics g(&canvas->image);
        b.Draw(&g);
        return canvas;
    };

    Kite::ScrollbuttonWidget up(0, nullptr, 0);
    auto c = draw(up);
    EXPECT_COLOR(c->at(1, 1), white);
    EXPECT_COLOR(c->at(14, 0), black);
    EXPECT_COLOR(c->at(1, 13), grey);
    // The up arrow grows downwards from row 5 to row 8. The last line has i = 3 and so 1 + 2 * 3 =
    // 7 pixels, centred on x 6.
    EXPECT_COLOR(c->at(6, 5), black); // the tip
    EXPECT_COLOR(c->at(5, 5), face);
    EXPECT_COLOR(c->at(3, 8), black); // the widest line, x 3 to 9
    EXPECT_COLOR(c->at(9, 8), black);
    EXPECT_COLOR(c->at(10, 8), face);

    Kite::ScrollbuttonWidget down(1, nullptr, 0);
    c = draw(down);
    // The down arrow uses the same four rows the other way round, with its tip on row 8 and its
    // widest line on row 5.
    EXPECT_COLOR(c->at(6, 8), black);
    EXPECT_COLOR(c->at(5, 8), face);
    EXPECT_COLOR(c->at(3, 5), black);

    // Pressed: a grey outline and the arrow moved by one; disabled arrows are grey.
    up.mIsDown = up.mIsOver = true;
    c = draw(up);
    EXPECT_COLOR(c->at(0, 0), grey);
    EXPECT_COLOR(c->at(1, 1), face);
    // The tip has gone from (6, 5) to (7, 6).
    EXPECT_COLOR(c->at(7, 6), black);
    up.mIsDown = up.mIsOver = false;
    up.mDisabled = true;
    c = draw(up);
    EXPECT_COLOR(c->at(6, 5), grey);

    Kite::ScrollbuttonWidget left(0, nullptr, 0);
    left.mHorizontal = true;
    c = draw(left);
    // The left arrow is the up arrow with x and y exchanged: the tip is in column 5, and the
    // widest line fills column 8 from row 3 to row 9.
    EXPECT_COLOR(c->at(5, 6), black);
    EXPECT_COLOR(c->at(5, 5), face);
    EXPECT_COLOR(c->at(8, 3), black);
    EXPECT_COLOR(c->at(8, 9), black);
    // mHorizontal is not set here; the constructor arguments alone are enough for an arrow
    // pointing right.
    Kite::ScrollbuttonWidget right(5, nullptr, 4);
    c = draw(right);
    EXPECT_COLOR(c->at(8, 6), black);
    EXPECT_COLOR(c->at(5, 3), black);
}

} // namespace
