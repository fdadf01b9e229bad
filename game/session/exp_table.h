#pragma once
// The experience thresholds of the character's levels, from "exp_levels" of the skills document: each child's "l"
// is what one level costs, and the table holds their running totals. Beyond the table every level costs the last
// step again.
#include <cstdint>
#include <vector>

namespace oxlin::brackenfold {

class ExpTable {
public:
    // Reads the table from the skills document; a missing node leaves it empty.
    ExpTable();

    std::int32_t level_for(std::int32_t exp) const;
    // The experience at which the level begins.
    std::int32_t threshold(std::int32_t level) const;

    const std::vector<std::int32_t>& thresholds() const { return thresholds_; }

private:
    // The last level's cost; 0 or less when the data has no usable step.
    std::int64_t last_step() const;

    std::vector<std::int32_t> thresholds_;
};

} // namespace oxlin::brackenfold
