#include "game/towns/simple_town.h"

namespace oxlin::brackenfold {

bool SimpleTown::all_quests_done() const { return quests_done_; }

} // namespace oxlin::brackenfold
