// The game benchmark: how long the program takes from being spawned to its first screen, and how much memory it
// holds at its peak, against a bare SDL2 program that opens the same window and presents once (start_peer).
//
// Every run is a process of its own, as a player starts it: the release build's `brackenfold` with
// SDL_VIDEODRIVER=offscreen, BRACKENFOLD_D3D=gl and BRACKENFOLD_AUDIO=null, in a program folder laid out like the
// build's (the data hard-linked) whose settings turn "debug/@show_load_progress" off, so that the logo and loading
// screens, which wait by design, are not timed. The per-user root, registry and temporary folder are fresh for
// each cold run; the warm runs share one that an untimed run has filled. The system's file cache is left alone:
// emptying it needs privileges and would slow the whole machine.
//
// A start-up ends when the program logs "first screen: main menu after N ms" on "Brackenfold.Main" (the peer: when
// it writes "presented"); the benchmark watches the log with inotify, so the time is taken as the line lands.
// Each case runs 5 times and reports the median and the worst (milliseconds), the in-process time the program
// logged, and the resident high-water mark of its runs (getrusage of the child); tools/bench-table prints them
// beside their goals: a start-up under 1 s, a peak under 200 MB.
//
// The frame case (in the benchmark build, which links game_frame_run) plays the first session's script once in
// the real program on GL under the script driver's manual clock and takes each farm-day frame's real time
// (update, draw and present): the median, goal under 4 ms, and the worst. It fails unless the script completes.
// While the script reaches no farm day it says so, and shows the median and worst of every frame of the session
// instead; its run counts towards the peak memory, and has a goal of its own (under 180 MB). The same run times
// each farm day's loading overlay in real time beside the bytes the picture readers read and decoded meanwhile
// (goal: under 1 s).
//
// The idle case leaves the game on its main menu and measures its CPU and presents against SDL_Renderer drawing
// a like frame at the same pace (idle_peer), and the memory it holds there (goal: under 140 MB), on GL and on the
// null device.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int runs_per_case = 5;
constexpr double start_goal_ms = 1000;
constexpr double memory_goal_mb = 200;
// A bound on every wait for a child: a hung start fails its case instead of the whole benchmark.
constexpr auto child_bound = std::chrono::seconds(60);

constexpr const char* first_screen_line = "first screen: main menu after ";
constexpr const char* logos_line = "first screen: logos";
constexpr const char* loop_line = "screen shown: ";

double ms_since(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last lines of a text, for error messages.
std::string tail(const std::string& text, std::size_t lines = 8)
{
    std::size_t at = text.size();
    for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

// A fresh folder under the temporary folder, removed with the object.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "game_bench.XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool ok() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The program's folder as the build lays it out, in a folder of the benchmark's own: what a run writes beside
// itself (its log, the publisher settings) never touches the build. The data are hard links where the file
// system allows, copies elsewhere; the settings are a copy, for a quick start with the load progress turned off.
// Empty when done, else what went wrong.
std::string lay_out_program_folder(const fs::path& program, const fs::path& to, bool quick_start)
{
    const fs::path from = program.parent_path();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(from, error)) {
        const std::string name = entry.path().filename().string();
        if (name == "mem_leaks.txt" || name.find(".log") != std::string::npos || name == "config")
            continue;
        std::error_code linked;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
        if (linked)
            fs::copy(entry.path(), to / name, fs::copy_options::recursive, error);
        if (error)
            return "cannot copy " + entry.path().string() + ": " + error.message();
    }
    if (error)
        return "cannot list " + from.string() + ": " + error.message();
    fs::copy(from / "config", to / "config", fs::copy_options::recursive, error);
    if (error)
        return "cannot copy " + (from / "config").string() + ": " + error.message();
    if (!quick_start)
        return {};
    const fs::path settings = to / "config" / "config.cfg.xml";
    std::string text = read_file(settings);
    const std::string on = "show_load_progress=\"true\"";
    const std::size_t at = text.find(on);
    if (at == std::string::npos)
        return settings.string() + " has no " + on;
    text.replace(at, on.size(), "show_load_progress=\"false\"");
    fs::remove(settings, error); // a fresh file: never write through a link into the build
    std::ofstream(settings, std::ios::binary) << text;
    // The log opens only where a ".log.ini" beside the executable says so; the first screen is all we read.
    std::ofstream(to / (program.filename().string() + ".log.ini")) << "[!]\n=+*\n[Brackenfold.Main]\n=+*\n";
    return {};
}

// One spawned program: its environment points every per-user folder at `home`; its standard output is a pipe
// the benchmark reads, its standard error a file kept for error messages.
class Child {
public:
    // `extra_env` comes before the benchmark's own settings and overrides them (the device, a preloaded counter).
    Child(const fs::path& program, const fs::path& home, const fs::path& errors,
          const std::vector<std::string>& arguments = {}, const std::vector<std::string>& extra_env = {})
    {
        const std::string h = home.string();
        std::vector<std::string> env = extra_env;
        auto add = [&env](const std::string& entry) {
            const std::string key = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(env.begin(), env.end(), [&](const std::string& s) { return s.rfind(key, 0) == 0; }))
                env.push_back(entry);
        };
        for (const std::string& entry : {"XDG_DATA_HOME=" + h + "/data", "XDG_CONFIG_HOME=" + h + "/config",
                                         "TMPDIR=" + h + "/tmp", "HOME=" + h, std::string("SDL_VIDEODRIVER=offscreen"),
                                         std::string("BRACKENFOLD_D3D=gl"), std::string("BRACKENFOLD_AUDIO=null")})
            add(entry);
        for (const char* name : {"tmp", "data", "config"})
            fs::create_directories(home / name);
        // Everything else of the benchmark's own environment (PATH, the GL driver's settings) passes through.
        for (char** e = environ; *e != nullptr; ++e)
            add(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<std::string> args = {program.string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string file = program.string();
        // Spawned from its own folder, as a player's launcher starts it.
        const fs::path previous = fs::current_path();
        fs::current_path(program.parent_path());
        if (posix_spawn(&pid_, file.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        fs::current_path(previous);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        stdout_ = out[0];
    }
    ~Child()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0)
            close(stdout_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int stdout_fd() const { return stdout_; }

    // True once the child has ended; its status and resource use are then kept.
    bool poll()
    {
        if (!exited_ && pid_ > 0 && wait4(pid_, &status_, WNOHANG, &usage_) == pid_)
            exited_ = true;
        return exited_;
    }

    // Asks the child to end (SIGTERM, the program's orderly shutdown) and waits a bounded time; killed past it.
    // A request that finds the program before its own handler is in place can be lost (SDL's handler takes it
    // then), so one that has no effect for a while is sent once more.
    bool stop()
    {
        if (!poll())
            kill(pid_, SIGTERM);
        const auto resend = Clock::now() + std::chrono::seconds(10);
        const auto end = Clock::now() + child_bound;
        while (!poll() && Clock::now() < end) {
            if (!resent_ && Clock::now() > resend) {
                kill(pid_, SIGTERM);
                resent_ = true;
            }
            usleep(5000);
        }
        if (!exited_) {
            kill(pid_, SIGKILL);
            exited_ = wait4(pid_, &status_, 0, &usage_) == pid_;
            return false;
        }
        return true;
    }

    // Status 0, or the second request's default action when the first was lost.
    bool ended_cleanly() const
    {
        return exited_ && ((WIFEXITED(status_) && WEXITSTATUS(status_) == 0) ||
                           (resent_ && WIFSIGNALED(status_) && WTERMSIG(status_) == SIGTERM));
    }
    std::string how_it_ended() const
    {
        if (!exited_)
            return "still running";
        if (WIFSIGNALED(status_))
            return "ended by signal " + std::to_string(WTERMSIG(status_));
        return "ended with status " + std::to_string(WEXITSTATUS(status_));
    }
    // The resident high-water mark in megabytes (Linux reports ru_maxrss in kilobytes).
    double peak_mb() const { return exited_ ? static_cast<double>(usage_.ru_maxrss) / 1024.0 : 0; }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    int status_ = 0;
    bool exited_ = false;
    bool resent_ = false;
    struct rusage usage_ {};
};

// What one start gave.
struct Start {
    std::string error; // empty when it reached its first frame and ended cleanly
    double ms = 0;          // from the spawn to the first frame, as the benchmark saw it
    double in_process_ms = 0; // what the program itself logged (from its entry), 0 for the peer
    double peak_mb = 0;
};

// Waits, with a bound, until `ready` says the start is done; `fd` is polled so the check runs as output lands.
template <class Ready>
std::string wait_until(Child& child, int fd, Ready ready, const fs::path& errors)
{
    const auto end = Clock::now() + child_bound;
    for (;;) {
        if (ready())
            return {};
        if (child.poll())
            return "the program " + child.how_it_ended() + " before its first frame:\n" + tail(read_file(errors));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return "no first frame within " + std::to_string(child_bound.count()) + " s";
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
}

// Shuts the child down and takes its figures; the error of the start itself wins.
void finish(Child& child, Start& start, const fs::path& errors)
{
    const bool stopped = child.stop();
    start.peak_mb = child.peak_mb();
    if (start.error.empty() && !stopped)
        start.error = "the program did not end within " + std::to_string(child_bound.count()) + " s of SIGTERM";
    else if (start.error.empty() && !child.ended_cleanly())
        start.error = "the program " + child.how_it_ended() + " at shutdown:\n" + tail(read_file(errors));
}

// What a case does with a started program before it is stopped (the idle case measures it); may set an error.
using WhileRunning = std::function<std::string(Child&)>;

// The game, once, in `folder` (laid out) with the per-user root `home`.
Start start_game(const fs::path& folder, const fs::path& home, const WhileRunning& while_running = {},
                 const std::vector<std::string>& extra_env = {})
{
    Start start;
    const fs::path program = folder / "brackenfold";
    const fs::path log = folder / "brackenfold.log";
    const fs::path errors = home / "stderr.txt";
    std::error_code ignored;
    fs::remove(log, ignored);
    fs::create_directories(home);

    // Watching the folder before the spawn: the log is made by the program itself.
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CREATE) < 0) {
        if (watch >= 0)
            close(watch);
        start.error = std::string("inotify: ") + std::strerror(errno);
        return start;
    }
    const auto spawned = Clock::now();
    Child child(program, home, errors, {}, extra_env);
    if (!child.started()) {
        close(watch);
        start.error = "cannot spawn " + program.string();
        return start;
    }
    std::string text;
    std::size_t line_at = std::string::npos;
    start.error = wait_until(
        child, watch,
        [&] {
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
            text = read_file(log);
            line_at = text.find(first_screen_line);
            // Only a whole line counts: the number may still be on its way.
            if (line_at != std::string::npos && text.find('\n', line_at) == std::string::npos)
                line_at = std::string::npos;
            if (line_at != std::string::npos && start.ms == 0)
                start.ms = ms_since(spawned);
            // The program is stopped once its main loop runs (it logs the screens it shows from there): only then
            // is its own SIGTERM handler sure to be in place. That wait is not timed.
            if (start.ms > 0)
                return text.find(loop_line) != std::string::npos;
            return text.find(logos_line) != std::string::npos;
        },
        errors);
    close(watch);
    if (start.error.empty() && line_at == std::string::npos)
        start.error = "the program showed its logos first: the settings' show_load_progress was not turned off";
    if (start.error.empty())
        start.in_process_ms = std::strtod(text.c_str() + line_at + std::strlen(first_screen_line), nullptr);
    if (start.error.empty() && while_running)
        start.error = while_running(child);
    finish(child, start, errors);
    return start;
}

// A peer, once (the start-up peer unless another is named): it says "presented" on its standard output.
Start start_peer(const fs::path& home, const fs::path& program = OX_START_PEER_PATH,
                 const WhileRunning& while_running = {}, const std::vector<std::string>& extra_env = {})
{
    Start start;
    const fs::path errors = home / "stderr.txt";
    fs::create_directories(home);
    const auto spawned = Clock::now();
    Child child(program, home, errors, {}, extra_env);
    if (!child.started()) {
        start.error = "cannot spawn " + program.string();
        return start;
    }
    std::string out;
    start.error = wait_until(
        child, child.stdout_fd(),
        [&] {
            pollfd p{child.stdout_fd(), POLLIN, 0};
            char buffer[256];
            ssize_t n = 0;
            if (::poll(&p, 1, 0) > 0 && (n = read(child.stdout_fd(), buffer, sizeof buffer)) > 0)
                out.append(buffer, static_cast<std::size_t>(n));
            if (out.find("presented\n") == std::string::npos)
                return false;
            start.ms = ms_since(spawned);
            return true;
        },
        errors);
    if (start.error.empty() && while_running)
        start.error = while_running(child);
    finish(child, start, errors);
    return start;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The scratch folder and the laid-out program folder every game case shares.
struct Setup {
    Scratch scratch;
    fs::path folder;
    std::string error;
    int homes = 0;

    Setup()
    {
        if (!scratch.ok()) {
            error = "cannot make a scratch folder";
            return;
        }
        folder = scratch.path() / "program";
        fs::create_directories(folder);
        error = lay_out_program_folder(OX_BRACKENFOLD_PATH, folder, true);
    }
    // A fresh per-user root.
    fs::path new_home() { return scratch.path() / ("home" + std::to_string(++homes)); }
};

Setup& setup()
{
    static Setup s;
    return s;
}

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
    auto once = [&](const fs::path& home) {
        return who == Who::game ? start_game(s.folder, home) : start_peer(home);
    };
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

// ---- the idle main menu -----------------------------------------------------------------------------------------

// The game on its main menu, left alone, against SDL_Renderer drawing a frame like it at the rate the game may
// present (idle_peer): the CPU both use (user and system time over a measured window, as a share of one core),
// how often each presents (the game's swaps counted by bench/present_counter.c, preloaded; the peer counts its
// own), and the resident memory the game holds there. The game also runs on the null device, which draws
// nothing and holds no GL driver: the difference is what Mesa and the GL device hold, the rest is the program's
// own (its code, images and caches).
constexpr double idle_settle_s = 1.5;
constexpr double idle_window_s = 5.0;
constexpr double idle_memory_goal_mb = 140;
constexpr double present_rate_limit = 60;

// User and system time of a running process in seconds, from /proc/<pid>/stat (fields 14 and 15, in ticks).
double cpu_seconds(pid_t pid)
{
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(end_of_name + 2));
    std::string field;
    // Fields from the third (state) on: utime and stime are the 12th and 13th of them.
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    unsigned long long utime = 0, stime = 0;
    fields >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A "VmRSS:"-style line of /proc/<pid>/status in megabytes.
double status_mb(pid_t pid, const std::string& key)
{
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find(key + ":");
    return at == std::string::npos ? -1 : std::strtod(status.c_str() + at + key.size() + 1, nullptr) / 1024.0;
}

double read_count(const fs::path& file) { return std::strtod(read_file(file).c_str(), nullptr); }

struct IdleFigures {
    double cpu_percent = 0;
    double presents_per_s = 0;
    double resident_mb = 0;
};

// Settles, then measures the running child over the window.
WhileRunning measure_idle(IdleFigures& out, const fs::path& count_file)
{
    return [&out, count_file](Child& child) -> std::string {
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_settle_s));
        const auto from = Clock::now();
        const double cpu_from = cpu_seconds(child.pid());
        const double presents_from = read_count(count_file);
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_window_s));
        const double cpu_to = cpu_seconds(child.pid());
        const double presents_to = read_count(count_file);
        const double seconds = ms_since(from) / 1000.0;
        out.resident_mb = status_mb(child.pid(), "VmRSS");
        if (child.poll() || cpu_from < 0 || cpu_to < 0)
            return "the program ended while idle: " + child.how_it_ended();
        out.cpu_percent = 100.0 * (cpu_to - cpu_from) / seconds;
        out.presents_per_s = (presents_to - presents_from) / seconds;
        return {};
    };
}

#ifdef OX_IDLE_PEER_PATH
enum class Idler { game_gl, game_null, peer };

void idle_main_menu(benchmark::State& state, Idler who)
{
    Setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    IdleFigures figures;
    double peak = 0;
    for (auto _ : state) {
        const fs::path home = s.new_home();
        const fs::path count_file = home / "presents.txt";
        std::vector<std::string> env = {"OX_PRESENT_COUNT_FILE=" + count_file.string()};
        Start run;
        if (who == Idler::peer) {
            run = start_peer(home, OX_IDLE_PEER_PATH, measure_idle(figures, count_file), env);
        } else {
            env.push_back(std::string("LD_PRELOAD=") + OX_PRESENT_COUNTER_PATH);
            if (who == Idler::game_null)
                env.push_back("BRACKENFOLD_D3D=null");
            run = start_game(s.folder, home, measure_idle(figures, count_file), env);
        }
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        peak = run.peak_mb;
        state.SetIterationTime(figures.cpu_percent / 100.0);
    }
    state.counters["idle_cpu_percent"] = figures.cpu_percent;
    state.counters["presents_per_s"] = figures.presents_per_s;
    state.counters["resident_mb"] = figures.resident_mb;
    state.counters["idle_peak_rss_mb"] = peak;
    if (who != Idler::peer) {
        state.counters["goal_presents_per_s"] = present_rate_limit;
        state.counters["goal_resident_mb"] = idle_memory_goal_mb;
    }
}

void add_idle(const char* name, Idler who)
{
    benchmark::RegisterBenchmark(name, [who](benchmark::State& s) { idle_main_menu(s, who); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
#endif

// ---- the farm day's frames -------------------------------------------------------------------------------------

// The frame run's program, where the build links it (the benchmark build; the test build only compiles it).
#ifdef OX_GAME_FRAME_RUN_PATH
constexpr const char* frame_run_path = OX_GAME_FRAME_RUN_PATH;
#else
constexpr const char* frame_run_path = nullptr;
#endif

constexpr double frame_goal_ms = 4;
// The resident high-water mark of the frame run.
constexpr double frame_memory_goal_mb = 180;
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
    };
    std::vector<Loading> loadings;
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
            double us = 0, read = 0, decoded = 0;
            FrameRun::Loading loading;
            in >> us >> loading.frames >> read >> decoded;
            loading.ms = us / 1000.0;
            loading.read_mb = read / (1024.0 * 1024.0);
            loading.decoded_mb = decoded / (1024.0 * 1024.0);
            run.loadings.push_back(loading);
        } else if (word == "steps") {
            std::size_t done = 0, of = 0;
            in >> done >> of;
            steps_seen = true;
            if (done != of && run.error.empty())
                run.error = "the script stopped after " + std::to_string(done) + " of " + std::to_string(of) +
                            " steps";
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

// Session 1's script once, on GL under the manual clock, in a program folder of its own with the stock settings
// (the script goes through the logos and the loading screen as a player does).
void farm_day_frames(benchmark::State& state)
{
    Scratch scratch;
    const fs::path folder = scratch.path() / "program";
    const fs::path home = scratch.path() / "home";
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
    double peak = 0;
    for (auto _ : state) {
        const fs::path out = scratch.path() / "frames.txt";
        const fs::path errors = scratch.path() / "stderr.txt";
        fs::create_directories(home);
        Child child(runner, home, errors, {"--out=" + out.string()});
        if (!child.started()) {
            state.SkipWithError(("cannot spawn " + runner.string()).c_str());
            return;
        }
        // Its standard output is drained as it comes, so that the run never waits on a full pipe.
        const auto end = Clock::now() + frame_run_bound;
        while (!child.poll() && Clock::now() < end) {
            pollfd p{child.stdout_fd(), POLLIN, 0};
            char drained[4096];
            if (::poll(&p, 1, 20) > 0 && read(child.stdout_fd(), drained, sizeof drained) <= 0)
                usleep(20000); // the pipe closed early: the child still runs, so wait as before
        }
        if (!child.poll()) {
            child.stop();
            state.SkipWithError("the frame run did not end within its bound");
            return;
        }
        run = read_frame_run(out);
        if (run.error.empty() && !child.ended_cleanly())
            run.error = "the frame run " + child.how_it_ended() + ":\n" + tail(read_file(errors));
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        peak = child.peak_mb();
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
        state.counters["goal_loading_ms"] = loading_goal_ms;
    }
    state.counters["peak_rss_mb"] = peak;
    state.counters["frame_peak_rss_mb"] = peak;
    state.counters["goal_frame_peak_rss_mb"] = frame_memory_goal_mb;
    state.counters["goal_ms"] = frame_goal_ms;
    state.counters["goal_peak_rss_mb"] = memory_goal_mb;
}

} // namespace

int main(int argc, char** argv)
{
    add_start_up("start-up cold/ours", Who::game, false);
    add_start_up("start-up cold/sdl_peer", Who::peer, false);
    add_start_up("start-up warm/ours", Who::game, true);
    add_start_up("start-up warm/sdl_peer", Who::peer, true);
#ifdef OX_IDLE_PEER_PATH
    add_idle("idle main menu/ours", Idler::game_gl);
    add_idle("idle main menu/sdl_peer", Idler::peer);
    add_idle("idle main menu (null device)/ours", Idler::game_null);
#endif
    if (frame_run_path != nullptr)
        benchmark::RegisterBenchmark("frame (farm day)/ours", farm_day_frames)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
