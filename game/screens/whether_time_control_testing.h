#pragma once
// Test hooks of the weather and time dial: the redraws the farm asked for.
#include "game/screens/whether_time_control.h"

namespace oxlin::brackenfold {

struct WhetherTimeControlAccess {
    static int redraw_requests(const WhetherTimeControl& control) { return control.redraw_requests_; }
};

namespace testing {
inline int redraw_requests(const WhetherTimeControl& control)
{
    return WhetherTimeControlAccess::redraw_requests(control);
}
} // namespace testing

} // namespace oxlin::brackenfold
