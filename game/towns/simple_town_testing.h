#pragma once
// Test hooks of the towns: the answer of a town's quests.
#include "game/towns/simple_town.h"

namespace oxlin::brackenfold {

struct SimpleTownAccess {
    static void set_quests_done(SimpleTown& town, bool done) { town.quests_done_ = done; }
};

namespace testing {
inline void set_quests_done(SimpleTown& town, bool done) { SimpleTownAccess::set_quests_done(town, done); }
} // namespace testing

} // namespace oxlin::brackenfold
