#include "game/towns/skills.h"

namespace oxlin::brackenfold {

float Skills::factor(const std::string& key) const
{
    const auto it = factors_.find(key);
    return it == factors_.end() ? 1.0f : it->second;
}

} // namespace oxlin::brackenfold
