// The credits roll: which lines it reads, when each line starts and where, how the lines and their bugs move and
// leave, the start over, the fixed texts, and what closes it.
#include <gtest/gtest.h>

#include "game/services/resource_manager.h"
#include "game/screens/front/credits_screen.h"
#include "game/screens/front/credits_screen_testing.h"
#include "platform/win32.h"
#include "tests/game/screens/front/overlay_fixture.h"

namespace {

namespace credits = oxlin::brackenfold::testing;
using oxlin::brackenfold::ResourceManager;

class CreditsTest : public overlay_test::OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        write_png("data/bugs/snail/move/right.png", 40, 20, 0xFF20A020u);
        tables().set_text("root/credits/@back", L"Press Escape");
        tables().set_text("root/publisher/@text", L"Brackenfold");
    }
    void lines(int count)
    {
        for (int i = 0; i < count; ++i)
            tables().set_text("root/credits/@t" + std::to_string(i), L"Line " + std::to_wstring(i + 1));
        tables().set_text("root/credits/@t" + std::to_string(count), L"%end%");
    }
    oxlin::kite::BasicScreen& open()
    {
        oxlin::brackenfold::show_credits(session.get());
        pass();
        return dynamic_cast<oxlin::kite::BasicScreen&>(*credits::current_credits_screen());
    }
    // One frame: the clock moves on by the frame time, then the stack is calculated.
    void frame()
    {
        advance_ms(32);
        pass();
    }
};

TEST_F(CreditsTest, LinesAreReadUpToTheEndMarkerSkippingMissingKeys)
{
    tables().set_text("root/credits/@t0", L"Alpha");
    tables().set_text("root/credits/@t1", L"Beta");
    tables().set_text("root/credits/@t3", L"Delta");
    tables().set_text("root/credits/@t4", L"%end%");
    tables().set_text("root/credits/@t5", L"Never");
    open();
    EXPECT_EQ(credits::credits_lines(), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Delta"}));
    EXPECT_EQ(tables().loaded_groups(), (std::vector<std::string>{"credits"}));
}

TEST_F(CreditsTest, LinesStartOneASecondInBatchesOfFiveAndTheListStartsOver)
{
    lines(7);
    open();
    struct Start {
        int frame;
        int direction;
        float y;
        std::size_t under_way;
        bool others_finished;
    };
    std::vector<Start> starts;
    int last_next = 0;
    bool started_over = false;
    for (int f = 0; f < 5000 && !started_over; ++f) {
        if (f > 0)
            frame();
        const int next = credits::credits_next_line();
        if (next == last_next)
            continue;
        if (next < last_next) {
            started_over = true;
            break;
        }
        const auto chunks = credits::credits_chunks();
        bool finished = true;
        for (std::size_t i = 0; i + 1 < chunks.size(); ++i)
            finished = finished && chunks[i].finished;
        starts.push_back({f, chunks.back().direction, chunks.back().y, chunks.size(), finished});
        last_next = next;
    }
    ASSERT_EQ(starts.size(), 7u);
    EXPECT_TRUE(started_over);
    const float ys[5] = {50, 140, 230, 320, 410};
    EXPECT_EQ(starts[0].frame, 0) << "the first line starts at the first calculation";
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(starts[i].direction, i % 2 == 0 ? 0 : 1);
        EXPECT_EQ(starts[i].y, ys[i]);
        EXPECT_EQ(starts[i].under_way, static_cast<std::size_t>(i + 1));
        // The first frame more than a second after the previous start: 32 frames of 32 ms.
        if (i > 0) {
            EXPECT_EQ(starts[i].frame - starts[i - 1].frame, 32);
        }
    }
    // The sixth waits for the whole batch to leave and starts a batch of its own.
    EXPECT_GT(starts[5].frame - starts[4].frame, 32);
    EXPECT_EQ(starts[5].under_way, 1u);
    EXPECT_EQ(starts[5].direction, 0);
    EXPECT_EQ(starts[5].y, 50);
    EXPECT_EQ(starts[6].direction, 1);
    EXPECT_EQ(starts[6].y, 140);
    EXPECT_EQ(credits::credits_next_line(), 0);
    EXPECT_TRUE(credits::credits_chunks().empty());
    frame();
    EXPECT_EQ(credits::credits_next_line(), 1);
    EXPECT_EQ(credits::credits_chunks().at(0).text, L"Line 1");
}

TEST_F(CreditsTest, BugsWalkAtAHundredPixelsASecondWithTheirLineBesideThem)
{
    lines(2);
    open();
    auto chunks = credits::credits_chunks();
    ASSERT_EQ(chunks.size(), 1u);
    // Left-moving: from 900, mirrored (the picture faces right), one step taken at the first calculation.
    EXPECT_FLOAT_EQ(chunks[0].x, 900.0f - 3.2f);
    EXPECT_TRUE(chunks[0].has_bug);
    EXPECT_TRUE(chunks[0].bug_mirrored);
    for (int i = 0; i < 32; ++i)
        frame();
    chunks = credits::credits_chunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_FLOAT_EQ(chunks[1].x, -100.0f + 3.2f);
    EXPECT_FALSE(chunks[1].bug_mirrored);
    EXPECT_NEAR(chunks[0].x, 900.0f - 33 * 3.2f, 0.01f);

    const auto before = credits::credits_chunks();
    frame();
    const auto after = credits::credits_chunks();
    // The text follows where the bug stood before this step: right of a left-moving bug, left of a right-moving
    // one, centred on the 20-pixel frame.
    const int text_width = 6 * 8;
    EXPECT_EQ(after[0].text_rect.left, before[0].bug_rect.left + 40);
    EXPECT_EQ(after[1].text_rect.left, before[1].bug_rect.left - text_width);
    EXPECT_EQ(after[0].text_rect.top, before[0].bug_rect.top + (20 - 16) / 2);
    EXPECT_EQ(after[1].bug_rect.left, static_cast<int>(after[1].x));
}

TEST_F(CreditsTest, ALineWithoutABugPictureStillRollsAndFinishes)
{
    std::filesystem::remove(dir.path() / "data/bugs/snail/move/right.png");
    lines(1);
    open();
    ASSERT_EQ(credits::credits_chunks().size(), 1u);
    EXPECT_FALSE(credits::credits_chunks()[0].has_bug);
    bool finished = false;
    for (int f = 0; f < 1000 && !finished; ++f) {
        frame();
        const auto chunks = credits::credits_chunks();
        finished = chunks.empty() || chunks[0].finished;
    }
    EXPECT_TRUE(finished);
}

TEST_F(CreditsTest, TheHintAndPublisherAreCentredAtTheBottom)
{
    lines(3);
    open();
    for (int i = 0; i < 100; ++i)
        frame();
    // A string spot is its text's width plus a margin of 10 on each side.
    const auto back = credits::credits_back_rect();
    EXPECT_EQ(back.left, 400 - (12 * 8 + 20) / 2);
    EXPECT_EQ(back.top, 550);
    const auto publisher = credits::credits_publisher_rect();
    EXPECT_EQ(publisher.left, 400 - (11 * 8 + 20) / 2);
    EXPECT_EQ(publisher.top, 580);
    screenshot("credits_mid_roll");
}

TEST_F(CreditsTest, OnlyEscapeClosesAndLeavingDropsTheGroup)
{
    lines(2);
    open();
    const auto held = ResourceManager::instance().get_image("credits", "data/bugs/snail/move/right");
    ASSERT_NE(held, nullptr);
    key(VK_RETURN);
    click(400, 300);
    pass();
    EXPECT_EQ(screens().top(), credits::current_credits_screen());
    key(VK_ESCAPE);
    pass();
    EXPECT_EQ(credits::current_credits_screen(), nullptr);
    EXPECT_TRUE(screens().is_empty());
    EXPECT_NE(ResourceManager::instance().get_image("credits", "data/bugs/snail/move/right"), held);
}

TEST_F(CreditsTest, AMissingCreditsFontFailsWhileTheScreenIsMade)
{
    oxlin::kite::testing::reset_skins();
    tables().add_font("root/font/default", recording_font);
    EXPECT_ANY_THROW(oxlin::brackenfold::show_credits(session.get()));
    EXPECT_EQ(credits::current_credits_screen(), nullptr);
}

} // namespace
