#pragma once
// Test hooks of the skill events: the counting step behind the dead-bug and gathered-product slots.
#include <string>

#include "game/towns/skill_events.h"

namespace oxlin::brackenfold {

struct SkillEventsAccess {
    static void count(SkillEvents& events, const Skills& skills, const std::string& key, const std::string& templ)
    {
        events.count(skills, key, templ);
    }
    static std::map<std::string, SkillEvents::Steps>& counters(SkillEvents& events) { return events.counters_; }
    static std::map<std::string, float>& gains(SkillEvents& events) { return events.gains_; }
};

namespace testing {
// A bug of that kind died.
inline void count_bug_kill(SkillEvents& events, const Skills& skills, const std::string& bug)
{
    SkillEventsAccess::count(events, skills, "attack_specific_" + bug, "kill_bugs_specific");
}
// A product of that plant was gathered from a plant on a ridge.
inline void count_harvest(SkillEvents& events, const Skills& skills, const std::string& plant)
{
    SkillEventsAccess::count(events, skills, "new_product_specific_" + plant, "gather_product");
}
inline std::map<std::string, SkillEvents::Steps>& counters(SkillEvents& events)
{
    return SkillEventsAccess::counters(events);
}
inline std::map<std::string, float>& gains(SkillEvents& events) { return SkillEventsAccess::gains(events); }
} // namespace testing

} // namespace oxlin::brackenfold
