// The farm day's frames case of the game benchmark.
#include "game_bench_child.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace game_bench {

namespace {

// The frame run's program, where the build links it (the benchmark build; the test build only compiles it).
#ifdef OX_GAME_FRAME_RUN_PATH
constexpr bool have_frame_run = true;
constexpr const char* frame_run_path = OX_GAME_FRAME_RUN_PATH;
#else
constexpr bool have_frame_run = false;
constexpr const char* frame_run_path = "";
#endif

constexpr double frame_goal_ms = 4;
// The resident high-water mark of the frame run.
constexpr double frame_memory_goal_mb = 175;
// A farm day's loading overlay in the release build on a quiet machine.
constexpr double loading_goal_ms = 1000;
// The whole first session on the manual clock: a few minutes of a release build at most.
constexpr auto frame_run_bound = std::chrono::minutes(10);

// What a frame run wrote: its frames in milliseconds, all of them and the farm day's, or why it failed.
struct FrameRun {
    std::vector<double> all_ms;
    std::vector<double> farm_day_ms;
    // Each farm day's loading overlay: how long it stood, and what the picture readers read and decoded meanwhile.
    struct Loading {
        double ms = 0;
        int frames = 0;
        double read_mb = 0;
        double decoded_mb = 0;
        double packing_ms = 0; // the GL device's packing of uploaded textures' CPU copies meanwhile
    };
    std::vector<Loading> loadings;
    // Where the memory lay at the run's largest resident set, in MB, by the frame run's own count (its "memory"
    // line): empty when it wrote none.
    std::vector<std::pair<std::string, double>> memory;
    std::string error;
};

FrameRun read_frame_run(const fs::path& file)
{
    FrameRun run;
    std::istringstream in(read_file(file));
    std::string word;
    bool steps_seen = false;
    while (in >> word) {
        if (word == "frame") {
            double us = 0;
            int farm_day = 0;
            in >> us >> farm_day;
            run.all_ms.push_back(us / 1000.0);
            if (farm_day != 0)
                run.farm_day_ms.push_back(us / 1000.0);
        } else if (word == "loading") {
            double us = 0, read = 0, decoded = 0, packing_us = 0;
            FrameRun::Loading loading;
            in >> us >> loading.frames >> read >> decoded >> packing_us;
            loading.ms = us / 1000.0;
            loading.packing_ms = packing_us / 1000.0;
            loading.read_mb = read / (1024.0 * 1024.0);
            loading.decoded_mb = decoded / (1024.0 * 1024.0);
            run.loadings.push_back(loading);
        } else if (word == "memory") {
            for (const char* what :
                 {"rss", "heap", "image_bits", "image_packed", "image_textures", "gl_copies", "gl_textures"}) {
                double bytes = 0;
                in >> bytes;
                run.memory.emplace_back(what, bytes / (1024.0 * 1024.0));
            }
        } else if (word == "steps") {
            std::size_t done = 0, of = 0;
            in >> done >> of;
            steps_seen = true;
            if (done != of && run.error.empty())
                run.error = "the script stopped after " + std::to_string(done) + " of " + std::to_string(of) + " steps";
        } else if (word == "failure") {
            std::string why;
            std::getline(in, why, '\0');
            run.error = "the script failed:" + why;
        }
    }
    if (!steps_seen && run.error.empty())
        run.error = "the frame run wrote no result";
    else if (run.error.empty() && run.all_ms.empty())
        run.error = "the frame run timed no frame";
    return run;
}

// The resident high-water mark of a run (getrusage) and where its memory lay at the sampled moment nearest it.
struct Peak {
    double rss_mb = 0;
    MemorySplit split;
};

// Session 1's script once in the laid-out `runner`, with `extra_env` over the benchmark's settings; empty when it
// played to its end, else why not.
std::string play_session(const fs::path& runner, const fs::path& scratch, const std::vector<std::string>& extra_env,
                         FrameRun& run, Peak& peak)
{
    const fs::path home = scratch / ("home" + std::to_string(extra_env.size()));
    const fs::path out = scratch / "frames.txt";
    const fs::path errors = scratch / "stderr.txt";
    fs::create_directories(home);
    Child child(runner, home, errors, {"--out=" + out.string()}, extra_env);
    if (!child.started())
        return "cannot spawn " + runner.string();
    // Its standard output is drained as it comes, so that the run never waits on a full pipe; its memory is
    // sampled a few times a second.
    const auto end = Clock::now() + frame_run_bound;
    auto next_sample = Clock::now();
    while (!child.poll() && Clock::now() < end) {
        pollfd p{child.stdout_fd(), POLLIN, 0};
        char drained[4096];
        if (::poll(&p, 1, 20) > 0 && read(child.stdout_fd(), drained, sizeof drained) <= 0)
            usleep(20000); // the pipe closed early: the child still runs, so wait as before
        if (Clock::now() >= next_sample) {
            const MemorySplit split = read_memory_split(child.pid(), runner.parent_path());
            if (split.total > peak.split.total)
                peak.split = split;
            next_sample = Clock::now() + std::chrono::milliseconds(200);
        }
    }
    if (!child.poll()) {
        child.stop();
        return "the frame run did not end within its bound";
    }
    run = read_frame_run(out);
    if (run.error.empty() && !child.ended_cleanly())
        run.error = "the frame run " + child.how_it_ended() + ":\n" + tail(read_file(errors));
    peak.rss_mb = child.peak_mb();
    return run.error;
}

// Session 1's script once, on GL under the manual clock, in a program folder of its own with the stock settings
// (the script goes through the logos and the loading screen as a player does).
void farm_day_frames(benchmark::State& state)
{
    Scratch scratch;
    const fs::path folder = scratch.path() / "program";
    const fs::path runner = folder / "game_frame_run";
    std::string error = scratch.ok() ? std::string() : "cannot make a scratch folder";
    if (error.empty()) {
        fs::create_directories(folder);
        error = lay_out_program_folder(OX_BRACKENFOLD_PATH, folder, false);
    }
    std::error_code linked;
    if (error.empty()) {
        fs::create_hard_link(frame_run_path, runner, linked);
        if (linked && !fs::copy_file(frame_run_path, runner, linked))
            error = "cannot copy " + std::string(frame_run_path) + ": " + linked.message();
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    FrameRun run;
    FrameRun null_run;
    Peak peak;
    Peak null_peak;
    for (auto _ : state) {
        std::string failed = play_session(runner, scratch.path(), {}, run, peak);
        // The same session on the null device, which draws nothing and loads no GL driver: the program's own.
        if (failed.empty())
            failed = play_session(runner, scratch.path(), {"BRACKENFOLD_D3D=null"}, null_run, null_peak);
        if (!failed.empty()) {
            state.SkipWithError(failed.c_str());
            return;
        }
        const std::vector<double>& timed = run.farm_day_ms.empty() ? run.all_ms : run.farm_day_ms;
        state.SetIterationTime(median(timed) / 1000.0);
    }
    // A script that does not reach the farm day yet still shows what its frames cost, under its own name, and
    // says that the farm day was not measured.
    state.counters["farm_day_frames"] = static_cast<double>(run.farm_day_ms.size());
    if (!run.farm_day_ms.empty()) {
        state.counters["median_ms"] = median(run.farm_day_ms);
        state.counters["worst_ms"] = *std::max_element(run.farm_day_ms.begin(), run.farm_day_ms.end());
    }
    state.counters["session_frames"] = static_cast<double>(run.all_ms.size());
    state.counters["session_median_ms"] = median(run.all_ms);
    state.counters["session_worst_ms"] = *std::max_element(run.all_ms.begin(), run.all_ms.end());
    // The longest farm day's loading overlay, with what it read and decoded.
    if (!run.loadings.empty()) {
        const auto longest = std::max_element(run.loadings.begin(), run.loadings.end(),
                                              [](const auto& a, const auto& b) { return a.ms < b.ms; });
        state.counters["loadings"] = static_cast<double>(run.loadings.size());
        state.counters["loading_ms"] = longest->ms;
        state.counters["loading_frames"] = longest->frames;
        state.counters["loading_read_mb"] = longest->read_mb;
        state.counters["loading_decoded_mb"] = longest->decoded_mb;
        state.counters["loading_packing_ms"] = longest->packing_ms;
        state.counters["goal_loading_ms"] = loading_goal_ms;
    }
    state.counters["peak_rss_mb"] = peak.rss_mb;
    state.counters["frame_peak_rss_mb"] = peak.rss_mb;
    add_memory_split(state, "frame_peak", peak.split);
    for (const auto& [what, mb] : run.memory)
        state.counters["frame_own_" + what + "_mb"] = mb;
    for (const auto& [what, mb] : null_run.memory)
        state.counters["frame_null_own_" + what + "_mb"] = mb;
    state.counters["frame_null_peak_rss_mb"] = null_peak.rss_mb;
    add_memory_split(state, "frame_null_peak", null_peak.split);
    state.counters["goal_frame_peak_rss_mb"] = frame_memory_goal_mb;
    state.counters["goal_ms"] = frame_goal_ms;
    state.counters["goal_peak_rss_mb"] = memory_goal_mb;
}

} // namespace

void add_frame_cases()
{
    if (have_frame_run)
        benchmark::RegisterBenchmark("frame (farm day)/ours", farm_day_frames)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

} // namespace game_bench
