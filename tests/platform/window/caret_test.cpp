// The system caret has no input panel to follow here: every call succeeds and changes nothing.
#include <gtest/gtest.h>

#include "platform/win32.h"

TEST(WindowCaret, EveryCallSucceedsAndTheTabletMetricIsOff)
{
    EXPECT_TRUE(CreateCaret(nullptr, nullptr, 2, 16));
    EXPECT_TRUE(SetCaretPos(10, 10));
    EXPECT_TRUE(ShowCaret(nullptr));
    EXPECT_TRUE(HideCaret(nullptr));
    EXPECT_TRUE(DestroyCaret());
    EXPECT_EQ(GetSystemMetrics(SM_TABLETPC), 0);
}
