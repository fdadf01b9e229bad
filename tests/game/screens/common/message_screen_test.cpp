#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/screens/common/message_screen.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "tests/game/screens/support/screen_harness.h"

namespace {

using oxlin::brackenfold::MessageScreen;

// The dialog roll is 300 x 200, centred: its corner lies at (250, 200).
using Harness = oxlin::brackenfold::testing::ScreenHarness;
const std::string message_layout = R"(<message_screen>
  <text position="20; 20" dimensions="260; 100" font="font" color="255; 255; 255"/>)" +
                                   Harness::button("ok", 100, 140, 100, 40) + Harness::button("yes", 20, 140, 100, 40) +
                                   Harness::button("no", 180, 140, 100, 40) + "</message_screen>";

class MessageBox : public Harness {
protected:
    void SetUp() override
    {
        Harness::SetUp();
        properties("", message_layout);
        picture("data/main_menu/dialog_roll", 300, 200, 0xFF806040u);
        text("root/button/ok/@label", L"OK");
        text("root/button/yes/@label", L"Yes");
        text("root/button/no/@label", L"No");
        push_test_screen();
    }

    // The box with a callback that notes each answer and whether the box was on top at that moment.
    std::shared_ptr<MessageScreen> open(int set, const std::wstring& message = L"Sure?")
    {
        std::shared_ptr<MessageScreen> box;
        box = std::make_shared<MessageScreen>(&app, set, message, [this](MessageScreen::ButtonType answer) {
            answers.push_back(answer);
            on_top_when_answered.push_back(system().top() == shown);
        });
        shown = box;
        system().push_overlay(box);
        steps(10); // past the fade, which takes all input
        return box;
    }

    std::vector<int> answers;
    std::vector<bool> on_top_when_answered;
    std::shared_ptr<MessageScreen> shown;
};

TEST_F(MessageBox, ButtonSetsKeysAndClicks)
{
    const struct {
        const char* name;
        int set;
        std::function<void(MessageBox&)> act;
        int answer;
    } cases[] = {
        {"ok clicked", 0, [](MessageBox& t) { t.click(400, 360); }, 0},
        {"escape with OK", 0, [](MessageBox& t) { t.key(VK_ESCAPE); }, 0},
        {"enter with OK", 0, [](MessageBox& t) { t.key(VK_RETURN); }, 0},
        {"yes clicked", 1, [](MessageBox& t) { t.click(320, 360); }, 1},
        {"no clicked", 1, [](MessageBox& t) { t.click(480, 360); }, 2},
        {"enter with yes and no", 1, [](MessageBox& t) { t.key(VK_RETURN); }, 1},
        {"escape with yes and no", 1, [](MessageBox& t) { t.key(VK_ESCAPE); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        on_top_when_answered.clear();
        auto box = open(c.set);
        EXPECT_EQ(box->ok_button().is_visible(), c.set == 0);
        EXPECT_EQ(box->yes_button().is_visible(), c.set == 1);
        EXPECT_EQ(box->no_button().is_visible(), c.set == 1);
        c.act(*this);
        steps(2);
        EXPECT_EQ(answers, std::vector<int>{c.answer});
        EXPECT_EQ(on_top_when_answered, std::vector<bool>{true}) << "the callback runs before the pop";
        EXPECT_EQ(system().top(), test_screen);
    }
}

TEST_F(MessageBox, AnUnknownSetFailsTheConstruction)
{
    try {
        MessageScreen box(&app, 2, L"?", {});
        FAIL() << "constructed";
    } catch (const char* error) {
        EXPECT_STREQ(error, "unknown button set type");
    }
}

TEST_F(MessageBox, WithoutACallbackItOnlyCloses)
{
    auto box = std::make_shared<MessageScreen>(&app, 1, L"Sure?", MessageScreen::Callback());
    system().push_overlay(box);
    steps(10);
    key(VK_RETURN);
    steps(2);
    EXPECT_EQ(system().top(), test_screen);
}

TEST_F(MessageBox, AnswersOnceSoTheCallersScreenStays)
{
    auto box = open(1);
    // Straight at the handlers, as two presses of one update reach them: one answer, one pop.
    box->on_enter();
    box->on_escape();
    steps(2);
    EXPECT_EQ(answers, std::vector<int>{1});
    EXPECT_EQ(system().top(), test_screen);
    EXPECT_TRUE(test_screen->is_visible());

    answers.clear();
    box = open(1);
    // Two presses before the pop is applied: one answer, one pop.
    click(320, 360);
    click(320, 360);
    key(VK_RETURN);
    steps(3);
    EXPECT_EQ(answers, std::vector<int>{1});
    EXPECT_EQ(system().top(), test_screen);
    EXPECT_TRUE(test_screen->is_visible());
}

TEST_F(MessageBox, TakesTheRollsSizeAndCentresItsText)
{
    auto box = open(0, L"A rather long message");
    EXPECT_EQ(box->control().dimensions(), oxlin::math::Dimensions2<int>(300, 200));
    EXPECT_EQ(box->control().absolute_position(), oxlin::math::Point2<int>(250, 200));
    const auto& spot = *box->text().spot();
    EXPECT_EQ(spot.text(), L"A rather long message");
    auto image = screenshot("message_box_ok");
    // The text's boxes lie centred in the spot's rectangle (20, 20)-(280, 120) of the box.
    const std::uint32_t roll = image->GetBits()[260 + 800 * 210];
    int left = 800, right = -1, top = 600, bottom = -1;
    for (int y = 220; y < 320; ++y)
        for (int x = 270; x < 530; ++x)
            if (image->GetBits()[x + 800 * y] != roll) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_LE(left, right) << "no text drawn";
    EXPECT_NEAR((left + right) / 2.0, 400, 3);
    EXPECT_NEAR((top + bottom) / 2.0, 270, 4);
}

// The yes/no box as the game shows it; the picture is kept for the eye, and it shows the two labels with
// nothing in the OK button's place between them.
TEST_F(MessageBox, Screenshots)
{
    open(1, L"Replace the saved game?");
    const auto image = screenshot("message_box_yes_no");
    const std::uint32_t roll = image->GetBits()[260 + 800 * 210];
    // Pixels other than the roll's in the button row (y 340 to 380) between the two x bounds.
    const auto drawn = [&](int from, int to) {
        int n = 0;
        for (int y = 340; y < 380; ++y)
            for (int x = from; x < to; ++x)
                n += image->GetBits()[x + 800 * y] != roll;
        return n;
    };
    EXPECT_GT(drawn(270, 370), 0) << "Yes";
    EXPECT_GT(drawn(430, 530), 0) << "No";
    EXPECT_EQ(drawn(372, 428), 0) << "no OK between them";
}

} // namespace
