/*
 * Counts events by kind and turns finished steps into skill gains. One map holds both the
 * templates read from the document and the running counters copied from them, so the templates
 * must be loaded before a new kind can start. Gains add up by kind until take_gains hands them
 * over, and both maps go into the save.
 */
#include "game/towns/skill_events.h"

#include <cmath>

#include "game/services/game_documents.h"
#include "game/towns/skill_records.h"
#include "game/towns/skills.h"
#include "oxlin/io/stream.h"
#include "kite_base/xml/pugi_xml_node_reader.h"

namespace oxlin::brackenfold {

SkillEvents::~SkillEvents() = default;

void SkillEvents::load_events()
{
    counters_.clear();
    for (pugi::xml_node counter = skills_document().node("character/events").first_child(); counter;
         counter = counter.next_sibling()) {
        if (counter.type() != pugi::node_element)
            continue;
        // Elements of the same name add their steps to one list, in document order.
        Steps& steps = counters_[counter.name()];
        for (pugi::xml_node node = counter.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element)
                continue;
            Step step;
            const float value = node.attribute("value").as_float(0.0f);
            // A missing or non-finite value becomes 0, so the step pays at its first event.
            step.remaining = std::isfinite(value) ? value : 0.0f;
            for (pugi::xml_node reward = node.first_child(); reward; reward = reward.next_sibling()) {
                const pugi::xml_attribute k = reward.attribute("k");
                if (!k)
                    continue;
                const float amount = k.as_float();
                // Rewards of the same name within a step add up.
                if (std::isfinite(amount))
                    step.rewards[reward.name()] += amount;
            }
            steps.push_back(std::move(step));
        }
    }
}

bool SkillEvents::take_gains(std::map<std::string, float>& gains)
{
    if (gains_.empty())
        return false;
    // Cleared after the copy so that no gain is handed out twice.
    gains = gains_;
    gains_.clear();
    return true;
}

// Only the front step counts down. With steps of 2 and 3 events, the second event pays the first
// step and removes it, and the fifth pays the last and erases the counter; the sixth copies the
// template again unless the skill is at its limit.
void SkillEvents::count(const Skills& skills, const std::string& key, const std::string& template_key)
{
    auto entry = counters_.find(key);
    if (entry == counters_.end()) {
        // The limit is checked only when a table starts; one already running goes on to its end.
        if (skills.is_at_limit(key))
            return;
        const auto templ = counters_.find(template_key);
        if (templ == counters_.end())
            return;
        entry = counters_.emplace(key, templ->second).first;
    }
    Steps& steps = entry->second;
    // A template without steps gives an empty copy, on which front() would be undefined.
    if (steps.empty()) {
        counters_.erase(entry);
        return;
    }
    Step& first = steps.front();
    first.remaining -= 1.0f;
    // A fraction rounds up: 2.5 falls to 1.5, 0.5 and -0.5, paying at the third event, and the
    // excess is not carried over.
    if (first.remaining <= 0.0f) {
        // The reward's own key only names it in the document: every reward raises the counted kind.
        for (const auto& reward : first.rewards)
            gains_[key] += reward.second;
        steps.erase(steps.begin());
    }
    if (steps.empty())
        counters_.erase(entry);
}

void SkillEvents::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    skill_records::write_float_map(stream, gains_);
    stream.write_pod(static_cast<std::uint32_t>(counters_.size()));
    for (const auto& [key, steps] : counters_) {
        if (!stream.good())
            return;
        io::write_chars(stream, key);
        stream.write_pod(static_cast<std::uint32_t>(steps.size()));
        for (const Step& step : steps) {
            stream.write_pod(std::uint32_t{0});
            skill_records::write_float(stream, step.remaining);
            skill_records::write_float_map(stream, step.rewards);
        }
    }
}

void SkillEvents::load(io::IStream& stream)
{
    std::uint32_t version = 0;
    stream.read_pod(version);
    skill_records::read_float_map(stream, gains_);
    counters_.clear();
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::string key;
        io::read_string(stream, key);
        Steps steps;
        std::uint32_t step_count = 0;
        if (!io::read_count(stream, step_count))
            return;
        for (std::uint32_t j = 0; j < step_count && stream.good(); ++j) {
            Step step;
            stream.read_pod(version);
            step.remaining = skill_records::read_float(stream);
            skill_records::read_float_map(stream, step.rewards);
            // A step cut short by a failed read is dropped, and its whole kind with it below;
            // kinds read before it stay, so the state of the stream tells whether the load
            // succeeded.
            if (stream.good())
                steps.push_back(std::move(step));
        }
        if (stream.good())
            counters_[key] = std::move(steps);
    }
}

} // namespace oxlin::brackenfold
