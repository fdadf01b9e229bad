#include "game/vira/vira.h"

namespace oxlin::brackenfold {

Vira::Vira(Game* game) : game_(game) {}

} // namespace oxlin::brackenfold
