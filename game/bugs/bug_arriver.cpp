#include "game/bugs/bug_arriver.h"

namespace oxlin::brackenfold {

void BugArriver::set_pests_key(const std::string& key) { pests_key_ = key; }

} // namespace oxlin::brackenfold
