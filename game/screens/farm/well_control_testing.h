#pragma once
// Test hooks of the well's control: whether it has switched the hand cursor on (and the well's own hooks).
#include "game/screens/farm/well_control.h"
#include "game/vira/well_testing.h"

namespace oxlin::brackenfold {

struct WellControlAccess {
    static bool hovering(const WellControl& control) { return control.hovering_; }
};

namespace testing {
inline bool well_hovering(const WellControl& control) { return WellControlAccess::hovering(control); }
} // namespace testing

} // namespace oxlin::brackenfold
