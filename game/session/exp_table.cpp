/*
 * Turns the experience steps of the skills document into running totals and converts both ways
 * between experience and level. Past the end of the table both directions repeat the last step, so
 * further levels are evenly spaced. Arithmetic runs in 64 bits and is clamped to 32.
 */
#include "game/session/exp_table.h"

#include <cstdlib>
#include <limits>

#include "game/services/game_documents.h"
#include "kite_base/xml/pugi_xml_node_reader.h"

namespace oxlin::brackenfold {

namespace {

std::int32_t clamp32(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

} // namespace

ExpTable::ExpTable()
{
    const pugi::xml_node levels = skills_document().node("exp_levels");
    std::int64_t sum = 0;
    for (pugi::xml_node child = levels.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const pugi::xml_attribute l = child.attribute("l");
        if (!l)
            continue;
        // Text without a leading number adds 0, which repeats the previous threshold.
        sum += std::strtol(l.value(), nullptr, 10);
        thresholds_.push_back(clamp32(sum));
    }
}

// Needs at least one threshold; both callers return earlier for an empty table. A single entry is
// measured from 0.
std::int64_t ExpTable::last_step() const
{
    const std::size_t n = thresholds_.size();
    const std::int64_t before = n >= 2 ? thresholds_[n - 2] : 0;
    return static_cast<std::int64_t>(thresholds_[n - 1]) - before;
}

// Steps of 100 and 200 give thresholds 100 and 300. Experience 100 is level 1, as reaching a
// threshold is enough, and 750 is 2 + 450 / 200 = 4.
std::int32_t ExpTable::level_for(std::int32_t exp) const
{
    const std::size_t n = thresholds_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (exp < thresholds_[i])
            return static_cast<std::int32_t>(i);
    if (n == 0)
        return 0;
    // A table whose last step is not positive has no levels beyond its end.
    const std::int64_t step = last_step();
    if (step <= 0)
        return static_cast<std::int32_t>(n);
    return clamp32(static_cast<std::int64_t>(n) + (static_cast<std::int64_t>(exp) - thresholds_[n - 1]) / step);
}

std::int32_t ExpTable::threshold(std::int32_t level) const
{
    const std::size_t n = thresholds_.size();
    if (level <= 0)
        return 0;
    if (static_cast<std::size_t>(level - 1) < n)
        return thresholds_[level - 1];
    if (n == 0)
        return 0;
    const std::int64_t step = last_step();
    if (step <= 0)
        return thresholds_[n - 1];
    // With the same thresholds, level 4 starts at 300 + (4 - 2) * 200 = 700.
    return clamp32(thresholds_[n - 1] + (static_cast<std::int64_t>(level) - static_cast<std::int64_t>(n)) * step);
}

} // namespace oxlin::brackenfold
