#pragma once
// The character's skills: named factors, 1.0 unless changed, that the farm, the helper and the shops multiply into
// their values (prices, attack, growth, hunger, production, helper speeds). Between farm days the player takes the
// next level of one skill, and each level adds its amounts to its keys; special skills ("attack_specific_<bug>",
// "new_product_specific_<plant>") grow by use through the skill events. Every key is capped: the sum of the amounts
// applied to it never exceeds its limit.
//
// The level table and the limits come from the skills document ("character/skills", "character/skill_limits");
// the factors, totals and levels taken are saved with the game.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

// One entry of the level-up dialog's choices.
struct SkillChoice {
    std::string name;
    // The number of levels taken.
    std::int32_t level = 0;
    // The amounts of the next level; empty when every level is taken.
    std::map<std::string, float> next_amounts;
    // The part of the skill learned so far, and the part the next level adds (0 without limits).
    float learned_share = 0.0f;
    float next_share = 0.0f;
};

class Skills {
public:
    using Level = std::map<std::string, float>;

    // Reads the level table and the limits from the skills document; every skill starts with no level taken.
    Skills();

    // The factor of the exact key; 1.0 for a key never changed.
    float factor(const std::string& key) const;
    // The number of levels taken; 0 for a name not in the table.
    std::int32_t level(const std::string& name) const;
    // The limit of the key's generic key ("attack_specific_ant" has the limit of "attack_specific"); 0 without one.
    float limit(const std::string& key) const;
    // The key's total lies within 0.0005 of its limit; false for a key never changed.
    bool is_at_limit(const std::string& key) const;
    // The key's total over its limit, clamped to 0..1; 0 for a key never changed or without a limit.
    float progress(const std::string& key) const;

    // Applies one change. Lower is better for "buy_goods", "new_product" and "new_product_specific*", whose
    // amounts are negated; the total is capped at the limit, and the factor with it.
    void apply(const std::string& key, float amount);
    // Applies the choice's next amounts in ascending key order and counts the level as taken.
    void level_up(const SkillChoice& choice);
    // Some skill has a level left to take.
    bool can_level_up() const;
    // Clears the map and fills it with one choice per skill of the table, by name.
    void make_choices(std::map<std::string, SkillChoice>& choices) const;

    // u32 0, the factors, the totals, the levels taken. Loading clears each map first; a value that is not
    // finite fails the stream.
    void save(io::OStream& stream) const;
    void load(io::IStream& stream);

    const std::map<std::string, float>& factors() const { return factors_; }
    const std::map<std::string, float>& totals() const { return totals_; }
    const std::map<std::string, std::vector<Level>>& level_table() const { return level_table_; }
    const std::map<std::string, std::int32_t>& levels_taken() const { return levels_taken_; }
    const std::map<std::string, float>& limits() const { return limits_; }

private:
    friend struct SkillsAccess;

    std::map<std::string, float> factors_;
    std::map<std::string, std::vector<Level>> level_table_;
    std::map<std::string, std::int32_t> levels_taken_;
    std::map<std::string, float> limits_;
    std::map<std::string, float> totals_;
};

} // namespace oxlin::brackenfold
