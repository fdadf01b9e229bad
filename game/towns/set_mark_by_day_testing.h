#pragma once
// Test hooks of the marks by day: forgets the days applied.
#include "game/towns/set_mark_by_day.h"

namespace oxlin::brackenfold {

struct SetMarkByDayAccess {
    static void forget(SetMarkByDay& marks) { marks.applied_.clear(); }
};

namespace testing {
inline void forget_applied_days(SetMarkByDay& marks) { SetMarkByDayAccess::forget(marks); }
} // namespace testing

} // namespace oxlin::brackenfold
