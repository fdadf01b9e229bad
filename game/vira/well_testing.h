#pragma once
// Test hook of the well: its rest and level set as a saved well would have them.
#include "game/vira/well.h"

namespace oxlin::brackenfold {

struct WellAccess {
    static void set_state(Well& well, float delay_left, float level)
    {
        well.delay_left_ = delay_left;
        well.level_ = level;
    }
};

namespace testing {
inline void set_well_state(Well& well, float delay_left, float level)
{
    WellAccess::set_state(well, delay_left, level);
}
} // namespace testing

} // namespace oxlin::brackenfold
