#pragma once
// Test hooks of the farm: what a farm read from its location's data or a saved game would have set.
#include <string>

#include "game/vira/vira.h"

namespace oxlin::brackenfold::testing {

struct ViraAccess {
    static void set_name(Vira& vira, const std::string& name) { vira.name_ = name; }
};

inline void set_name(Vira& vira, const std::string& name) { ViraAccess::set_name(vira, name); }

} // namespace oxlin::brackenfold::testing
