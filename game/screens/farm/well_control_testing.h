#pragma once
// Test hooks of the well: its rest and level set as a saved well would have them, and whether it has switched the
// hand cursor on.
#include "game/screens/farm/well_control.h"

namespace oxlin::brackenfold {

struct WellControlAccess {
    static void set_state(WellControl& well, float delay_left, float level)
    {
        well.delay_left_ = delay_left;
        well.level_ = level;
    }
    static bool hovering(const WellControl& well) { return well.hovering_; }
};

namespace testing {
inline void set_well_state(WellControl& well, float delay_left, float level)
{
    WellControlAccess::set_state(well, delay_left, level);
}
inline bool well_hovering(const WellControl& well) { return WellControlAccess::hovering(well); }
} // namespace testing

} // namespace oxlin::brackenfold
