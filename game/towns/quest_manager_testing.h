#pragma once
// Test hooks of the quest manager: the names of its two tables, the conditions it answers and the actions it
// carries out, so that a test can check that every name a quest file uses is known.
#include <string>
#include <vector>

#include "game/towns/quest_manager.h"

namespace oxlin::brackenfold::testing {

std::vector<std::string> quest_condition_names();
std::vector<std::string> quest_action_names();

} // namespace oxlin::brackenfold::testing
