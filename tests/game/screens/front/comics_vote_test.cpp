// The first comic and the tablet's vote screen: their texts and pictures, and what closes them.
#include <gtest/gtest.h>

#include "game/screens/front/comics_screen.h"
#include "game/screens/front/vote_screen.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "platform/win32.h"
#include "tests/game/screens/front/overlay_fixture.h"

namespace {

using oxlin::brackenfold::ComicsScreen;
using oxlin::brackenfold::VoteScreen;

// The texts and the picture are registered in SetUp, before a test opens the screen that looks
// them up.
class ComicsTest : public overlay_test::OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        tables().set_text("root/first_comics/@description", L"Once upon a farm");
        tables().set_text("root/button/continue_game/@label", L"Go on");
        tables().path_images["data/main_menu/first_comics"] = overlay_test::solid(800, 600, 0xFF6080A0u);
    }
    // The pass after the push lets the screen stack act on it. The returned pointer keeps the
    // screen alive, so tests can still compare it with the top after it was popped.
    std::shared_ptr<ComicsScreen> open()
    {
        auto screen = std::make_shared<ComicsScreen>(session.get());
        screens().push(screen);
        pass();
        return screen;
    }
};

TEST_F(ComicsTest, ShowsItsDescriptionAndButtonAndHoldsThePictureOnlyWhileShown)
{
    auto screen = open();
    EXPECT_EQ(screen->description().text_spot().text(), L"Once upon a farm");
    EXPECT_EQ(screen->continue_button().text(), L"Go on");
    EXPECT_EQ(screen->control().dimensions().width, 800);
    screenshot("first_comics");
    ASSERT_NE(screen->picture(), nullptr);
    EXPECT_EQ(screen->control().background_image(), screen->picture());
    // Called directly, with the screen still on the stack, to test the release apart from popping.
    // The control's background is checked as well, since it must not go on referring to the
    // dropped picture.
    screen->on_hidden();
    EXPECT_EQ(screen->picture(), nullptr);
    EXPECT_EQ(screen->control().background_image(), nullptr);
}

TEST_F(ComicsTest, TheButtonEscapeAndEnterPop)
{
    // Each way of closing needs a screen of its own, as the one before has already popped.
    for (int how = 0; how < 3; ++how) {
        auto screen = open();
        ASSERT_EQ(screens().top(), screen);
        if (how == 0)
            screen->continue_button().set_pressed(true);
        else if (how == 1)
            screen->on_escape();
        else
            screen->on_enter();
        pass();
        EXPECT_NE(screens().top(), screen) << how;
    }
}

// Unlike the comic, this screen is made from the screen system instead of the session and is
// pushed as an overlay.
class VoteTest : public overlay_test::OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        tables().set_text("root/vote_screen/@text", L"Do you like it?");
    }
    std::shared_ptr<VoteScreen> open()
    {
        auto screen = std::make_shared<VoteScreen>(&system());
        screens().push_overlay(screen);
        pass();
        return screen;
    }
};

TEST_F(VoteTest, EnterPopsAndThenShowsTheVoteBoxEscapeOnlyPops)
{
    auto screen = open();
    screen->on_escape();
    pass();
    EXPECT_NE(screens().top(), screen);
    EXPECT_TRUE(platform::testing::shown_message_boxes().empty());

    auto voted = open();
    voted->vote_button().set_pressed(true);
    pass();
    EXPECT_NE(screens().top(), voted);
    const auto boxes = platform::testing::shown_message_boxes();
    // Asserted rather than expected, because the lines below index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ipad");
    EXPECT_EQ(boxes[0].text, "This is vote");
    // MB_OK is a signed constant in the Windows headers; the cast keeps the comparison between
    // unsigned values.
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));

    auto entered = open();
    entered->on_enter();
    pass();
    EXPECT_NE(screens().top(), entered);
    // The list of boxes keeps growing within a test, so 2 means that Enter added exactly one to
    // the button's.
    EXPECT_EQ(platform::testing::shown_message_boxes().size(), 2u);
}

TEST_F(VoteTest, TheBackgroundSizesTheScreenAndWithoutItTheWindowDoes)
{
    // No vote screen pictures have been written yet, so the control takes the 800 by 600 of the
    // window.
    auto bare = open();
    EXPECT_EQ(bare->control().background_image(), nullptr);
    EXPECT_EQ(bare->control().dimensions().width, 800);
    EXPECT_EQ(bare->control().dimensions().height, 600);
    bare->on_escape();
    pass();

    // The pictures are written only after the first screen was closed, and the second one must
    // find them. 300 by 200 differs from the window in both directions, so the size shows where it
    // came from.
    write_png("data/ipad/vote_screen/vote_screen.png", 300, 200, 0xFF804020u);
    write_png("data/ipad/vote_screen/vote_normal.png", 80, 30, 0xFF20C020u);
    write_png("data/ipad/vote_screen/close.png", 30, 30, 0xFFC02020u);
    auto screen = open();
    ASSERT_NE(screen->control().background_image(), nullptr);
    EXPECT_EQ(screen->control().dimensions().width, 300);
    EXPECT_EQ(screen->control().dimensions().height, 200);
    EXPECT_NE(screen->vote_button().normal_image(), nullptr);
    // No separate active picture is written, and the button uses the normal one for both states.
    EXPECT_EQ(screen->vote_button().active_image(), screen->vote_button().normal_image());
    EXPECT_NE(screen->close_button().normal_image(), nullptr);
    steps(10); // the fade in over
    screenshot("vote_screen");
}

// There is no fixture here, so the test clears the shared list of boxes itself, before it counts
// them and again for whatever test runs next.
TEST(TabletPlaceholders, EachShowsItsBoxCaptionedIpad)
{
    platform::testing::clear_shown_message_boxes();
    struct Case {
        int (*show)();
        const char* text;
    };
    // The order matters: box number i is compared with row i. Both news functions show the same
    // text.
    const Case cases[] = {{oxlin::brackenfold::show_support_message, "This is support"},
                          {oxlin::brackenfold::show_vote_message, "This is vote"},
                          {oxlin::brackenfold::show_news_message, "This is news"},
                          {oxlin::brackenfold::show_news_message_2, "This is news"},
                          {oxlin::brackenfold::show_tell_a_friend_message, "This is tell a friend"}};
    for (const Case& c : cases) {
        // One answer is scripted for each call, and the function must hand that answer back to its
        // caller.
        platform::testing::script_message_box_answers({IDOK});
        EXPECT_EQ(c.show(), IDOK);
    }
    const auto boxes = platform::testing::shown_message_boxes();
    // A new row in the table needs this count and the loop's limit raised with it.
    ASSERT_EQ(boxes.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(boxes[i].caption, "ipad");
        EXPECT_EQ(boxes[i].text, cases[i].text);
    }
    platform::testing::clear_shown_message_boxes();
}

} // namespace
