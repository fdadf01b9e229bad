// The farm's bugs walking: what one update of the farm costs per bug as their number grows (25, 100, 400, 800).
// Each bug's update is dominated by its path search, so the case is the farm's own grid (800 x 600 pixels in
// nodes of 25 x 15, with six ridge-sized obstacles) and its bugs, each holding its square on the grid: in one
// update every bug gives its square back, looks for a path to a random free node right of the eight leftmost
// columns (up to 20 tries, as a wandering bug does), and takes the square of its path's next node. Positions and
// goals come from a seeded generator, so every run does the same work.
//
// The update is linear in the bugs when the time per bug does not grow with them; tools/bench-table prints the
// time per bug at each count, the share of walkers that found a path, and the ratio of the time per bug at 400
// bugs to that at 25 beside its goal (1.5). At 800 the field is so crowded that most goals are walled in.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "game/vira/way_map.h"

namespace {

using oxlin::brackenfold::WayMap;

constexpr int field_w = 800, field_h = 600, node_w = 25, node_h = 15;

struct Farm {
    WayMap map;
    struct Walker {
        WayMap::NodeIndex at;
        int square = -1;
    };
    std::vector<Walker> walkers;
    std::mt19937 random{94};
    WayMap::Path path;

    explicit Farm(int bugs)
    {
        map.init(field_w, field_h, node_w, node_h);
        // Ridges as the farm lays them out: two rows of three.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                map.occupy({260 + col * 170, 150 + row * 220}, {120, 60});
        while (static_cast<int>(walkers.size()) < bugs) {
            const WayMap::NodeIndex n(random_column(0), random_row());
            if (!map.is_free(n))
                continue;
            const auto p = map.node_position(n.x, n.y);
            walkers.push_back({n, map.add_object(p, 1)});
        }
    }

    int random_column(int from)
    {
        return from + static_cast<int>(random() % static_cast<unsigned>(map.size_x() - from));
    }
    int random_row() { return static_cast<int>(random() % static_cast<unsigned>(map.size_y())); }

    // One update of every bug; the number of paths found.
    int update()
    {
        int found = 0;
        for (Walker& w : walkers) {
            map.release_object(w.square);
            for (int attempt = 0; attempt < 20; ++attempt) {
                const WayMap::NodeIndex goal(random_column(8), random_row());
                if (map.is_free(goal) && WayMap::find_path(path, map, w.at, goal)) {
                    ++found;
                    // The walk's next node (the path holds its start first).
                    if (path.size() > 1)
                        w.at = *std::next(path.begin());
                    break;
                }
            }
            const auto p = map.node_position(w.at.x, w.at.y);
            w.square = map.add_object(p, 1);
        }
        return found;
    }
};

void farm_update(benchmark::State& state, int bugs)
{
    Farm farm(bugs);
    int found = 0;
    for (auto _ : state) {
        found += farm.update();
        benchmark::ClobberMemory();
    }
    if (found == 0) {
        state.SkipWithError("no bug found a path: the case measures nothing");
        return;
    }
    state.SetItemsProcessed(state.iterations() * bugs);
    // Items are bugs updated: their rate gives the time per bug.
    state.counters["bugs"] = bugs;
    // A crowd in which walkers find no path measures failed searches, not walks: the share that found one is printed.
    state.counters["found_percent"] = 100.0 * found / (static_cast<double>(state.iterations()) * bugs);
}

const bool registered = [] {
    for (int bugs : {25, 100, 400, 800})
        benchmark::RegisterBenchmark(("farm update, " + std::to_string(bugs) + " bugs/ours").c_str(),
                                     [bugs](benchmark::State& s) { farm_update(s, bugs); })
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
