/*
 * Checks number grouping, the cheats switch and the blink timing without opening a screen. The
 * skin's texts and the separator remembered by format_number outlive a single call, so the fixture
 * clears both around each test that uses it. The number tests write a separator into the skin and
 * then format with its key. The blink tests register property files first, since the control is
 * built from a property path, and then step it by hand with fixed time steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/common/blink_control.h"
#include "game/screens/common/number_format.h"
#include "game/screens/common/number_format_testing.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/kite_base/properties/property_test_support.h"

namespace {

using oxlin::brackenfold::BlinkControl;
using oxlin::brackenfold::format_number;

// Clean-up mirrors set-up: the base is set up first and torn down last, with the skin and number
// format resets in between.
class TextHelpers : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        oxlin::kite::testing::reset_skins();
        oxlin::brackenfold::testing::reset_number_format();
    }
    void TearDown() override
    {
        oxlin::brackenfold::testing::reset_number_format();
        oxlin::kite::testing::reset_skins();
        SelecterTest::TearDown();
    }
    // Changes only the skin's table; a separator that format_number has already looked up stays in
    // use until another key is asked for or the format is reset.
    void text(const std::string& path, const std::wstring& value)
    {
        oxlin::kite::testing_tables(oxlin::kite::get_skin()).set_text(path, value);
    }
};

TEST_F(TextHelpers, NumbersAreGroupedByThreesWithTheSkinsSeparator)
{
    text("root/delimiter/@text", L",");
    const struct {
        int value;
        const wchar_t* expected;
    } cases[] = {
        {0, L"0"},
        {7, L"7"},
        {999, L"999"},
        {1000, L"1,000"},
        {100000, L"100,000"},
        {1234567, L"1,234,567"},
        {1000000000, L"1,000,000,000"},
        {2147483647, L"2,147,483,647"},
        // Negatives count one digit and stay ungrouped.
        {-1234, L"-1234"},
        {-5, L"-5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_number(c.value, "root/delimiter/@text"), c.expected) << c.value;
}

TEST_F(TextHelpers, SeparatorTextsAndKeys)
{
    // An existing text set to nothing (a new one would be written with its own name).
    text("root/delimiter/@text", L"x");
    text("root/delimiter/@text", L"");
    text("root/space/@text", L" .");
    text("root/dot/@text", L".");
    EXPECT_EQ(format_number(1234567, "root/delimiter/@text"), L"1234567");
    // Only the first character of a longer text separates.
    EXPECT_EQ(format_number(1234567, "root/space/@text"), L"1 234 567");
    EXPECT_EQ(format_number(1234567, "root/dot/@text"), L"1.234.567");
    // The key changes on each of these calls, so every one makes a fresh lookup.
    EXPECT_EQ(format_number(1234567, "root/space/@text"), L"1 234 567");
}

TEST_F(TextHelpers, TheSeparatorIsLookedUpOncePerKey)
{
    text("root/delimiter/@text", L",");
    EXPECT_EQ(format_number(1000, "root/delimiter/@text"), L"1,000");
    text("root/delimiter/@text", L".");
    // Same key as the call before, so the remembered comma is used although the skin now holds a
    // dot.
    EXPECT_EQ(format_number(1000, "root/delimiter/@text"), L"1,000");
    text("root/other/@text", L"'");
    EXPECT_EQ(format_number(1000, "root/other/@text"), L"1'000");
    // Back to the first key: looked up again, so the new text shows.
    EXPECT_EQ(format_number(1000, "root/delimiter/@text"), L"1.000");
}

TEST(CheatsSwitch, FollowsTheApplicationSetting)
{
    using namespace oxlin::kite;
    for (bool on : {true, false}) {
        app_config().set_bool("debug/@cheats_enabled", on);
        // Run after the setting is written, so that the switch takes up the new value on each
        // pass.
        settings::cheats_enabled.register_default();
        EXPECT_EQ(oxlin::brackenfold::cheats_enabled(), on);
    }
}

class Blink : public TextHelpers {
protected:
    // shown after each of n steps of dt.
    static std::vector<bool> run(BlinkControl& blink, int n, float dt)
    {
        std::vector<bool> shown;
        for (int i = 0; i < n; ++i) {
            blink.on_update(dt);
            // Sampled after the update, so entry i is the state at (i + 1) * dt.
            shown.push_back(blink.is_shown());
        }
        return shown;
    }
};

TEST_F(Blink, CountsItsPhasesAfterARestartAndThenRests)
{
    register_files("<root><tutorial blink_count=\"3\" blink_delay=\"0.25\"/></root>", "<root/>");
    BlinkControl blink("root/tutorial");
    EXPECT_EQ(blink.blink_count(), 3);
    EXPECT_FLOAT_EQ(blink.blink_delay(), 0.25f);
    EXPECT_EQ(run(blink, 4, 0.125f), std::vector<bool>(4, true)) << "resting before any restart";

    blink.restart();
    std::vector<bool> expected;
    // A delay of 0.25 is two steps of 0.125, so each blink is two hidden samples and two shown;
    // three blinks fill 12 of the 16 samples and the rest stay shown. Both times are exact in
    // binary, so no phase edge drifts.
    for (int phase = 0; phase < 3; ++phase)
        expected.insert(expected.end(), {false, false, true, true});
    expected.insert(expected.end(), {true, true, true, true});
    EXPECT_EQ(run(blink, 16, 0.125f), expected);

    // A restart in the middle of a blink starts the count over.
    blink.restart();
    // Four steps finish the first blink; the fifth stops in the hidden half of the second.
    run(blink, 5, 0.125f);
    blink.restart();
    EXPECT_EQ(run(blink, 16, 0.125f), expected);
}

TEST_F(Blink, DefaultsWithoutProperties)
{
    register_files("<root/>", "<root/>");
    BlinkControl blink("root/nothing");
    EXPECT_EQ(blink.blink_count(), 3);
    EXPECT_FLOAT_EQ(blink.blink_delay(), 0.3f);
    blink.restart();
    // Three blinks of 2 * 0.3 s last 1.8 s, well within these 4 s. Only the ends are checked, as
    // steps of 0.1 are not exact in binary.
    const std::vector<bool> shown = run(blink, 40, 0.1f);
    EXPECT_FALSE(shown.front());
    EXPECT_TRUE(shown.back());
}

} // namespace
