// The start-up cases of the game benchmark: how long the program takes from being spawned to its first screen,
// cold (each run on fresh per-user folders, the shader cache included) and warm (the second start on folders an
// untimed run filled), against a bare SDL2 program that opens the same window and presents once (start_peer), and
// the resident high-water mark of the runs.
//
// Ours and the peer run in five alternating pairs (ours, then the peer), so that whatever else the machine does
// at a moment weighs on both sides of a pair; each pair's ratio is kept, and the goal is read by their median.
#include "game_bench_child.h"

#include <algorithm>

namespace game_bench {

namespace {

constexpr double start_goal_ms = 1000;
// A cold start at most twice a bare SDL2 window's.
constexpr double cold_ratio_goal = 2.0;

void start_up(benchmark::State& state, bool warm)
{
    Setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    fs::path ours_home = s.new_home();
    fs::path peer_home = s.new_home();
    std::vector<double> ours, peers, logged, ratios;
    double peak = 0;
    auto check = [&](const Start& run) {
        if (!run.error.empty())
            state.SkipWithError(run.error.c_str());
        return run.error.empty();
    };
    if (warm) {
        const Start first = start_game(s.folder, ours_home);
        if (!check(first) || !check(start_peer(peer_home)))
            return;
        peak = first.peak_mb;
    }
    for (auto _ : state) {
        if (!warm && !ours.empty()) {
            ours_home = s.new_home();
            peer_home = s.new_home();
        }
        const Start game = start_game(s.folder, ours_home);
        if (!check(game))
            return;
        const Start peer = start_peer(peer_home);
        if (!check(peer))
            return;
        state.SetIterationTime(game.ms / 1000.0);
        ours.push_back(game.ms);
        peers.push_back(peer.ms);
        logged.push_back(game.in_process_ms);
        if (peer.ms > 0)
            ratios.push_back(game.ms / peer.ms);
        peak = std::max(peak, game.peak_mb);
    }
    state.counters["median_ms"] = median(ours);
    state.counters["worst_ms"] = *std::max_element(ours.begin(), ours.end());
    state.counters["peer_median_ms"] = median(peers);
    for (std::size_t i = 0; i < ratios.size(); ++i)
        state.counters["pair_ratio_" + std::to_string(i)] = ratios[i];
    state.counters["peak_rss_mb"] = peak;
    state.counters["in_process_ms"] = median(logged);
    state.counters["goal_ms"] = start_goal_ms;
    if (!warm)
        state.counters["goal_pair_ratio"] = cold_ratio_goal;
    state.counters["goal_peak_rss_mb"] = memory_goal_mb;
}

void add_start_up(const char* name, bool warm)
{
    benchmark::RegisterBenchmark(name, [warm](benchmark::State& s) { start_up(s, warm); })
        ->Iterations(runs_per_case)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void add_start_up_cases()
{
    add_start_up("start-up cold/ours", false);
    add_start_up("start-up warm/ours", true);
}

} // namespace game_bench
