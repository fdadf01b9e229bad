#pragma once
// Test hooks of the well control: the time it was advanced by and the nights it was filled up.
#include "game/screens/well_control.h"

namespace oxlin::brackenfold {

struct WellControlAccess {
    static float advanced(const WellControl& well) { return well.advanced_; }
    static int fill_ups(const WellControl& well) { return well.fill_ups_; }
};

namespace testing {
inline float advanced(const WellControl& well) { return WellControlAccess::advanced(well); }
inline int fill_ups(const WellControl& well) { return WellControlAccess::fill_ups(well); }
} // namespace testing

} // namespace oxlin::brackenfold
