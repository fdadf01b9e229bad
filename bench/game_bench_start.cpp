// The start-up cases of the game benchmark: how long the program takes from being spawned to its first screen,
// cold (each run on a fresh per-user root) and warm (on one an untimed run filled), against a bare SDL2 program
// that opens the same window and presents once (start_peer), and the resident high-water mark of the runs.
#include "game_bench_child.h"

#include <algorithm>

namespace game_bench {

namespace {

constexpr double start_goal_ms = 1000;

enum class Who { game, peer };

// One start-up case: 5 timed starts, cold (each on a fresh per-user root) or warm (all on one root that an untimed
// start filled first).
void start_up(benchmark::State& state, Who who, bool warm)
{
    Setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    auto once = [&](const fs::path& home) { return who == Who::game ? start_game(s.folder, home) : start_peer(home); };
    fs::path home = s.new_home();
    std::vector<double> times;
    std::vector<double> logged;
    double peak = 0;
    if (warm) {
        const Start first = once(home);
        if (!first.error.empty()) {
            state.SkipWithError(first.error.c_str());
            return;
        }
        peak = first.peak_mb;
    }
    for (auto _ : state) {
        if (!warm && !times.empty())
            home = s.new_home();
        const Start run = once(home);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.ms / 1000.0);
        times.push_back(run.ms);
        logged.push_back(run.in_process_ms);
        peak = std::max(peak, run.peak_mb);
    }
    state.counters["median_ms"] = median(times);
    state.counters["worst_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["peak_rss_mb"] = peak;
    if (who == Who::game) {
        state.counters["in_process_ms"] = median(logged);
        state.counters["goal_ms"] = start_goal_ms;
        state.counters["goal_peak_rss_mb"] = memory_goal_mb;
    }
}

void add_start_up(const char* name, Who who, bool warm)
{
    benchmark::RegisterBenchmark(name, [who, warm](benchmark::State& s) { start_up(s, who, warm); })
        ->Iterations(runs_per_case)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void add_start_up_cases()
{
    add_start_up("start-up cold/ours", Who::game, false);
    add_start_up("start-up cold/sdl_peer", Who::peer, false);
    add_start_up("start-up warm/ours", Who::game, true);
    add_start_up("start-up warm/sdl_peer", Who::peer, true);
}

} // namespace game_bench
