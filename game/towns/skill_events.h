#pragma once
// The counters of the special skills: killing bugs of one kind raises "attack_specific_" + the bug's name and
// gathering the products of one plant raises "new_product_specific_" + the plant's name. Each counted kind runs
// through a copy of a step table (the templates "kill_bugs_specific" and "gather_product" from "character/events"
// of the skills document); a step pays its rewards once its count of events is reached. Gains wait until the game
// screen takes them and applies them to the skills; a kind whose skill is at its limit starts no new table.
//
// The listener's slots for a dead bug and a gathered product come with the bugs and plants themselves: each finds
// the game of the farm it happened on and calls the counting step with its key and template.
#include <map>
#include <string>
#include <vector>

#include "game/vira/game_events.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class Skills;

class SkillEvents : public GameEventsListener {
public:
    struct Step {
        // Events still to count before the step pays.
        float remaining = 0.0f;
        std::map<std::string, float> rewards;
        bool operator==(const Step& other) const = default;
    };
    using Steps = std::vector<Step>;

    SkillEvents() = default;
    ~SkillEvents() override;

    // A new game's counters: the templates of "character/events", nothing else.
    void load_events();
    // False when nothing was gained; else moves the gains into the map (replacing what it held).
    bool take_gains(std::map<std::string, float>& gains);

    // u32 0, the gains, the counters. Loading clears each map first; a value that is not finite fails the stream.
    void save(io::OStream& stream) const;
    void load(io::IStream& stream);

    const std::map<std::string, float>& gains() const { return gains_; }
    const std::map<std::string, Steps>& counters() const { return counters_; }

private:
    friend struct SkillEventsAccess;

    // One event of the kind key, started from the template's steps when the kind has no counter yet.
    void count(const Skills& skills, const std::string& key, const std::string& template_key);

    std::map<std::string, float> gains_;
    std::map<std::string, Steps> counters_;
};

} // namespace oxlin::brackenfold
