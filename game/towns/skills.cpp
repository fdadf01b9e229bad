/*
 * Moves named factors away from 1.0 as skill levels are taken, and holds the sum of each key's
 * changes to a limit. The constructor reads the level table and limits and sets the counts to
 * zero. make_choices turns these into one choice per skill, and level_up passes a choice's amounts
 * to apply, which changes factor and total together. The total is kept beside the factor because
 * it sums sizes without sign, while a factor may also go down. Only factors, totals and counts are
 * saved.
 */
#include "game/towns/skills.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "game/services/game_documents.h"
#include "game/towns/skill_records.h"
#include "oxlin/io/stream.h"
#include "kite_base/xml/pugi_xml_node_reader.h"

namespace oxlin::brackenfold {

namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Folds a key for one bug or plant into the key its limit is stored under, so
// "attack_specific_ant" becomes "attack_specific". Factors and totals stay under the exact key:
// each bug has its own total, measured against the same limit.
std::string generic_key(const std::string& key)
{
    if (starts_with(key, "new_product_specific"))
        return "new_product_specific";
    if (starts_with(key, "attack_specific"))
        return "attack_specific";
    return key;
}

// Keys where a smaller factor is the better one (a price paid, a production time).
bool is_lowered(const std::string& key)
{
    return key == "buy_goods" || key == "new_product" || starts_with(key, "new_product_specific");
}

// A document value that is not finite counts as 0, like a missing one.
float finite_amount_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

// Levels taken as an index into the skill's levels: a saved count outside 0..defined is held to that range.
std::size_t taken_index(std::int32_t taken, std::size_t defined)
{
    // Catches a negative count before the cast: -1 as a size_t would be huge, and min would then
    // report every level as taken.
    if (taken <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(taken), defined);
}

} // namespace

Skills::Skills()
{
    const kite::xml::PugiXmlNodeReader& document = skills_document();
    for (pugi::xml_node skill = document.node("character/skills").first_child(); skill; skill = skill.next_sibling()) {
        if (skill.type() != pugi::node_element)
            continue;
        // Makes the entry even for a skill without levels. A second element of the same name adds
        // its levels to the same list.
        std::vector<Level>& levels = level_table_[skill.name()];
        for (pugi::xml_node level = skill.first_child(); level; level = level.next_sibling()) {
            if (level.type() != pugi::node_element)
                continue;
            Level amounts;
            for (pugi::xml_node key = level.first_child(); key; key = key.next_sibling())
                if (const pugi::xml_attribute k = key.attribute("k"))
                    amounts[key.name()] = finite_amount_or_zero(k.as_float());
            // A level without amounts is stored too, so that a level's index still matches the
            // number of levels taken before it.
            levels.push_back(std::move(amounts));
        }
        levels_taken_[skill.name()] = 0;
    }
    for (const pugi::xml_attribute limit : document.node("character/skill_limits").attributes())
        limits_[limit.name()] = finite_amount_or_zero(limit.as_float());
}

float Skills::factor(const std::string& key) const
{
    const auto it = factors_.find(key);
    return it == factors_.end() ? 1.0f : it->second;
}

std::int32_t Skills::level(const std::string& name) const
{
    const auto it = levels_taken_.find(name);
    return it == levels_taken_.end() ? 0 : it->second;
}

float Skills::limit(const std::string& key) const
{
    const auto it = limits_.find(generic_key(key));
    return it == limits_.end() ? 0.0f : it->second;
}

bool Skills::is_at_limit(const std::string& key) const
{
    const auto it = totals_.find(key);
    // The tolerance is there because totals are float sums, which can end a hair beside the limit.
    return it != totals_.end() && std::fabs(it->second - limit(key)) < 0.0005f;
}

float Skills::progress(const std::string& key) const
{
    const auto it = totals_.find(key);
    if (it == totals_.end())
        return 0.0f;
    const float most = limit(key);
    // Avoids a division by zero for a key that has no limit.
    if (most == 0.0f)
        return 0.0f;
    return std::clamp(it->second / most, 0.0f, 1.0f);
}

// With limit 0.5, factor 1.4 and total 0.4, an amount of 0.2 gives 1.6 and 0.6, which are then
// held to 1.5 and 0.5. For "buy_goods" the same steps go downwards, from 0.6 to 0.4, held to 0.5.
// A key without a limit has limit 0, so its factor goes back to 1.0.
void Skills::apply(const std::string& key, float amount)
{
    if (is_lowered(key))
        amount = -amount;
    factors_[key] = factor(key) + amount;
    float& total = totals_[key];
    total += std::fabs(amount);
    const float most = limit(key);
    // A zero amount has no sign to pick a side by. Without this test, a loaded total above the
    // limit would turn a raised factor into 1.0 - most.
    if (most < total && amount != 0.0f) {
        total = most;
        factors_[key] = amount > 0.0f ? 1.0f + most : 1.0f - most;
    }
}

// Does not check that a level is left: a choice with no next amounts still raises the count. The
// choice must therefore be made from the present state of the skills.
void Skills::level_up(const SkillChoice& choice)
{
    for (const auto& [key, amount] : choice.next_amounts)
        apply(key, amount);
    ++levels_taken_[choice.name];
}

bool Skills::can_level_up() const
{
    for (const auto& [name, taken] : levels_taken_) {
        const auto it = level_table_.find(name);
        // Compared as signed 64-bit numbers, since a comparison with size_t would turn a negative
        // count into a huge one.
        if (it != level_table_.end() && taken < static_cast<std::int64_t>(it->second.size()))
            return true;
    }
    return false;
}

void Skills::make_choices(std::map<std::string, SkillChoice>& choices) const
{
    choices.clear();
    for (const auto& [name, taken] : levels_taken_) {
        const auto it = level_table_.find(name);
        if (it == level_table_.end())
            continue;
        const std::vector<Level>& levels = it->second;
        // A set, so that a key raised by several levels adds its limit to the total only once.
        std::set<std::string> keys;
        for (const Level& level : levels)
            for (const auto& entry : level)
                keys.insert(entry.first);
        const std::size_t done = taken_index(taken, levels.size());
        float learned = 0.0f;
        for (std::size_t i = 0; i < done; ++i)
            for (const auto& entry : levels[i])
                learned += entry.second;
        SkillChoice choice;
        choice.name = name;
        choice.level = taken;
        float next = 0.0f;
        // taken_index gives 0 for a negative count, so the sign is tested here as well, and such a
        // skill gets no next amounts.
        if (taken >= 0 && done < levels.size()) {
            choice.next_amounts = levels[done];
            for (const auto& entry : levels[done])
                next += entry.second;
        }
        float total = 0.0f;
        for (const std::string& key : keys) {
            const auto limit_it = limits_.find(key);
            if (limit_it != limits_.end())
                total += limit_it->second;
        }
        // Without limits there is nothing to share: 0 rather than NaN or infinity in the dialog.
        if (total != 0.0f) {
            // If the limits add up to 0.5, a taken level of 0.1 gives a learned share of 0.2, and
            // a next level of 0.2 gives a next share of 0.4.
            choice.learned_share = learned / total;
            choice.next_share = next / total;
        }
        choices[name] = std::move(choice);
    }
}

void Skills::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    skill_records::write_float_map(stream, factors_);
    skill_records::write_float_map(stream, totals_);
    io::write_string_int_map(stream, levels_taken_);
}

// Reads in the order save writes. Limits are not applied here, so a total above its limit stays
// until the next nonzero apply on that key.
void Skills::load(io::IStream& stream)
{
    std::uint32_t version = 0;
    stream.read_pod(version);
    skill_records::read_float_map(stream, factors_, skill_records::max_factor);
    skill_records::read_float_map(stream, totals_, skill_records::max_factor);
    io::read_string_int_map(stream, levels_taken_);
}

} // namespace oxlin::brackenfold
