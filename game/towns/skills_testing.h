#pragma once
// Test hooks of the skills: a factor for a key, as a raised skill would give it.
#include <string>

#include "game/towns/skills.h"

namespace oxlin::brackenfold {

struct SkillsAccess {
    static void set_factor(Skills& skills, const std::string& key, float factor) { skills.factors_[key] = factor; }
};

namespace testing {
inline void set_factor(Skills& skills, const std::string& key, float factor)
{
    SkillsAccess::set_factor(skills, key, factor);
}
} // namespace testing

} // namespace oxlin::brackenfold
