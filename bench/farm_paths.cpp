// The farm's bugs walking: what one update of the farm's bugs costs per bug as their number grows (25, 100, 400,
// 800), in the game's own code: a farm of the first location (its three ridges, unplanted, so that every bug
// wanders), its bugs made and updated as the farm makes and updates them, each walking its path on the farm's grid
// and, at its path's end or when another bug steps into its way, looking for a new one (up to 20 goals). Bugs start
// on free nodes drawn from a seeded generator and the game's generator is seeded too, so every run does the same
// work.
//
// The update is linear in the bugs when the time per bug does not grow with them; tools/bench-table prints the
// time per bug at each count, how many walkers looked for a path and the share of them that found one, and the
// ratio of the time per bug at 400 bugs to that at 25 beside its goal (1.5). Of the walkers that found no path it
// prints the share that the bugs round them had shut into a corner of the field (a twentieth of its free nodes at
// most) and the share walled in on every side (no free neighbour: no goal at all can be reached), and the longest
// any walker stood without a path, counted over twenty seconds more of the farm outside the timing. At 800 the
// field is so crowded that most walkers are shut in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/game/bugs/bug_support.h"
#include "tests/support/temp_dir.h"

namespace {

using oxlin::brackenfold::Bug;
using oxlin::brackenfold::WayMap;

// The first location's ridges as the game's data lays them out.
const char* const location_1_ridges = R"(<locations><location_1><vira><ridges><at_start ridges_count="3">
<ridge_1 position="250; 250" dimensions="64; 40"/><ridge_2 position="350; 250" dimensions="64; 40"/>
<ridge_3 position="450; 250" dimensions="64; 40"/></at_start></ridges></vira></location_1></locations>)";

// The folder of this run, which the farms' data folders are made in (the test programs' entry makes it for them).
struct RunFolders {
    RunFolders() { ox_test::prepare_run_folders(); }
    ~RunFolders() { ox_test::remove_run_folders(); }
};

// The bug tests' data folder and farm, used here outside a test.
class Farm : public bug_test::BugField {
public:
    explicit Farm(int bugs)
    {
        SetUp();
        start(location_1_ridges);
        const WayMap& map = farm_->way_map();
        std::mt19937 random(94);
        while (static_cast<int>(farm_->bugs().size()) < bugs) {
            const int x = static_cast<int>(random() % static_cast<unsigned>(map.size_x()));
            const int y = static_cast<int>(random() % static_cast<unsigned>(map.size_y()));
            if (!map.is_free(x, y))
                continue;
            const auto p = map.node_position(x, y);
            add("beetle", static_cast<float>(p.x), static_cast<float>(p.y));
        }
    }
    ~Farm() override { TearDown(); }
    Farm(const Farm&) = delete;
    Farm& operator=(const Farm&) = delete;

    // Of the walkers left without a path: those the bugs round them had shut into a corner of the field (see
    // shut_in_reach), those with no free neighbour, and how long each has stood without one.
    struct Census {
        long shut_in = 0;
        long walled = 0;
        std::unordered_map<const Bug*, int> standing;
        int longest = 0;
    };

    // One update of every bug, as the farm's update makes it (a frame at 60 per second); counts the walkers that
    // stood without a path before their update and those of them that had one after it, and with a census, why
    // the others had none.
    void update(long& looked, long& found, Census* census = nullptr)
    {
        oxlin::brackenfold::update_bugs_in_turn(farm_->bugs(), [&](Bug& bug) {
            const bool searches = bug.walker().path().empty();
            bug.update(1.0f / 60.0f);
            if (!searches)
                return;
            ++looked;
            const bool has_path = !bug.walker().path().empty();
            found += has_path ? 1 : 0;
            if (census == nullptr)
                return;
            int& standing = census->standing[&bug];
            standing = has_path ? 0 : standing + 1;
            census->longest = std::max(census->longest, standing);
            if (has_path)
                return;
            const long reached = reach(bug);
            census->shut_in += reached <= shut_in_reach() ? 1 : 0;
            census->walled += reached == 0 ? 1 : 0;
        });
    }

private:
    void TestBody() override {}

    // A walker shut in: the nodes it can walk to are at most a twentieth of the free ones, so that its twenty
    // goals drawn over the field nearly all lie beyond the bugs round it (walled in, it reaches none).
    long shut_in_reach() const
    {
        const WayMap& map = farm_->way_map();
        long free = 0;
        for (int x = 0; x < map.size_x(); ++x)
            for (int y = 0; y < map.size_y(); ++y)
                free += map.is_free(x, y) ? 1 : 0;
        return free / 20;
    }

    // The free nodes a walker can walk to from the node it stands on.
    long reach(const Bug& bug) const
    {
        const WayMap& map = farm_->way_map();
        const WayMap::NodeIndex at =
            map.node_at(static_cast<int>(bug.walker().x()), static_cast<int>(bug.walker().y()));
        std::vector<char> seen(static_cast<std::size_t>(map.size_x() * map.size_y()), 0);
        std::vector<WayMap::NodeIndex> wave{at};
        seen[static_cast<std::size_t>(at.x * map.size_y() + at.y)] = 1;
        long reached = 0;
        while (!wave.empty()) {
            const WayMap::NodeIndex n = wave.back();
            wave.pop_back();
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const int x = n.x + dx, y = n.y + dy;
                    if (!map.is_free(x, y) || seen[static_cast<std::size_t>(x * map.size_y() + y)])
                        continue;
                    seen[static_cast<std::size_t>(x * map.size_y() + y)] = 1;
                    wave.emplace_back(x, y);
                    ++reached;
                }
        }
        return reached;
    }
};

void farm_update(benchmark::State& state, int bugs)
{
    static const RunFolders folders;
    Farm farm(bugs);
    long looked = 0, found = 0;
    for (auto _ : state) {
        farm.update(looked, found);
        benchmark::ClobberMemory();
    }
    // Why the others found none, looked at over twenty more seconds of the same farm, outside the timing.
    long census_looked = 0, census_found = 0;
    Farm::Census census;
    for (int frame = 0; frame < 1200; ++frame)
        farm.update(census_looked, census_found, &census);
    if (looked == 0) {
        state.SkipWithError("no bug looked for a path: the case measures walking alone");
        return;
    }
    state.SetItemsProcessed(state.iterations() * bugs);
    // Items are bugs updated: their rate gives the time per bug.
    state.counters["bugs"] = bugs;
    // Walkers in a crowd that find no path measure failed searches, not walks: how many looked and the share that
    // found one are printed.
    state.counters["looked_per_update"] = static_cast<double>(looked) / static_cast<double>(state.iterations());
    state.counters["found_percent"] = 100.0 * static_cast<double>(found) / static_cast<double>(looked);
    // Of the walkers that found none (when any did not), the share the bugs round them had shut in, the share
    // walled in on every side, and the longest a walker stood without a path (frames of 1/60 s): a walker waits
    // while the bugs round it stand in its way, and looks again every frame.
    const long failed = census_looked - census_found;
    if (failed > 0) {
        state.counters["shut_in_percent"] = 100.0 * static_cast<double>(census.shut_in) / static_cast<double>(failed);
        state.counters["walled_percent"] = 100.0 * static_cast<double>(census.walled) / static_cast<double>(failed);
        state.counters["longest_stand_frames"] = census.longest;
    }
}

const bool registered = [] {
    for (int bugs : {25, 100, 400, 800})
        benchmark::RegisterBenchmark(("farm update, " + std::to_string(bugs) + " bugs/ours").c_str(),
                                     [bugs](benchmark::State& s) { farm_update(s, bugs); })
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
