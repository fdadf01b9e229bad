#pragma once
// Test hooks of the skills: a factor for a key, as a raised skill would give it, and a limit for a key.
#include <string>

#include "game/towns/skills.h"

namespace oxlin::brackenfold {

struct SkillsAccess {
    static void set_factor(Skills& skills, const std::string& key, float factor) { skills.factors_[key] = factor; }
    static void set_limit(Skills& skills, const std::string& key, float limit) { skills.limits_[key] = limit; }
};

namespace testing {
inline void set_factor(Skills& skills, const std::string& key, float factor)
{
    SkillsAccess::set_factor(skills, key, factor);
}
inline void set_limit(Skills& skills, const std::string& key, float limit)
{
    SkillsAccess::set_limit(skills, key, limit);
}
} // namespace testing

} // namespace oxlin::brackenfold
