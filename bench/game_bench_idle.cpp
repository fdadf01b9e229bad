// The idle main menu case of the game benchmark.
#include "game_bench_child.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace game_bench {

namespace {

// The game on its main menu, left alone, against SDL_Renderer drawing the same layout at the rate the game may
// present (idle_peer), in two cases: the menu a returning player sees (a profile is there and was the last one
// used), and the first start's menu under the new player's box, which the widget manager veils (everything behind
// the box drawn into a picture, put on the window and darkened), the peer drawing the same veil and box. The CPU
// both use (user and system time over a measured window, as a share of one core), how often each presents (the
// game's swaps counted by bench/present_counter.c, preloaded; the peer counts its own), and the resident memory
// the game holds there. The game also runs on the null device, which draws
// nothing and holds no GL driver: the difference is what Mesa and the GL device hold, the rest is the program's
// own (its code, images and caches).
constexpr double idle_settle_s = 1.5;
constexpr double idle_window_s = 5.0;
constexpr double idle_memory_goal_mb = 135;
// The game idling on its menu at most 0.8 of the CPU of SDL_Renderer drawing the same layout at the same pace.
constexpr double idle_cpu_ratio_goal = 0.8;
constexpr double present_rate_limit = 60;
// The real main menu's GL draws a frame: its buttons' pictures and labels under their own scissors must batch.
constexpr double menu_draws_goal = 8;
// From outside, on an X server: the release program at most 1.2 times a bare SDL2 program's CPU per frame.
constexpr double outside_ratio_goal = 1.2;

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

// The preloaded counter's file: the presents so far, then the GL draws so far.
struct Counts {
    double presents = 0;
    double draws = 0;
};

Counts read_counts(const fs::path& file)
{
    const std::string text = read_file(file);
    char* end = nullptr;
    Counts counts;
    counts.presents = std::strtod(text.c_str(), &end);
    counts.draws = std::strtod(end, nullptr);
    return counts;
}

// A stored object file as the game writes it: the stream's magic, its flags word (object lengths recorded), the body.
std::string object_file(const std::string& body)
{
    std::string text = "oxlin::io::Stream";
    text += std::string("\x02\0\0\0", 4);
    return text + body;
}

std::string u32(std::uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    return std::string(bytes, 4);
}

bool write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

std::string chars(const std::string& text) { return u32(static_cast<std::uint32_t>(text.size())) + text; }

// One profile, "Player" in folder 1, named the last one used: the game then opens on its main menu with no box.
std::string make_returning_player(const fs::path& home)
{
    const fs::path profiles = home / "data" / "Oxlinworks" / "Brackenfold" / "oxlinworks" / "profiles";
    std::error_code error;
    fs::create_directories(profiles / "1", error);
    if (error)
        return "cannot make " + profiles.string() + ": " + error.message();
    const std::pair<fs::path, std::string> files[] = {
        {profiles / "users.id", object_file(u32(2) + u32(1) + chars("Player") + chars("1"))},
        {profiles / "last_logged_user.dat", object_file(chars("Player"))},
        {profiles / "1" / "user.dat", object_file(u32(0) + u32(0))},
    };
    for (const auto& [path, bytes] : files)
        if (!write_file(path, bytes))
            return "cannot write " + path.string();
    return {};
}

struct IdleFigures {
    double cpu_percent = 0;
    double presents_per_s = 0;
    double gl_draws_per_frame = 0;
    double resident_mb = 0;
    MemorySplit split;
};

// Settles, then measures the running child over the window.
WhileRunning measure_idle(IdleFigures& out, const fs::path& count_file, const fs::path& program_folder)
{
    return [&out, count_file, program_folder](Child& child) -> std::string {
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_settle_s));
        const auto from = Clock::now();
        const double cpu_from = cpu_seconds(child.pid());
        const Counts counts_from = read_counts(count_file);
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_window_s));
        const double cpu_to = cpu_seconds(child.pid());
        const Counts counts_to = read_counts(count_file);
        const double seconds = ms_since(from) / 1000.0;
        out.resident_mb = status_mb(child.pid(), "VmRSS");
        out.split = read_memory_split(child.pid(), program_folder);
        if (child.poll() || cpu_from < 0 || cpu_to < 0)
            return "the program ended while idle: " + child.how_it_ended();
        out.cpu_percent = 100.0 * (cpu_to - cpu_from) / seconds;
        const double presents = counts_to.presents - counts_from.presents;
        out.presents_per_s = presents / seconds;
        out.gl_draws_per_frame = presents > 0 ? (counts_to.draws - counts_from.draws) / presents : 0;
        return {};
    };
}

#ifdef OX_IDLE_PEER_PATH
enum class Idler { game_gl, game_null, peer };
enum class Menu { returning_player, first_start };
// Where the window lies: SDL's offscreen driver (no server at all), or a window of an X server, framed by a
// window manager as on a desktop, windowed or full screen.
enum class Screen { offscreen, x_window, x_full_screen };

// An X server of the benchmark's own (Xvfb, at the size of a small desktop) with a window manager (openbox), so
// that both programs' frames go the whole way a player's do: through the X server, and at the display's size when
// full screen. Started once, for the outside cases, and ended with the benchmark.
class XDesktop {
public:
    XDesktop(const fs::path& dir)
    {
        fs::create_directories(dir);
        server_ = std::make_unique<Child>(
            "/usr/bin/Xvfb", dir, dir / "xvfb.log",
            std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
        if (!server_->started()) {
            error = "cannot start Xvfb";
            return;
        }
        // The server picks a free display number itself and writes it once it listens.
        std::string number;
        const auto end = Clock::now() + std::chrono::seconds(20);
        char c = 0;
        while (Clock::now() < end && !server_->poll()) {
            pollfd p{server_->stdout_fd(), POLLIN, 0};
            if (::poll(&p, 1, 100) == 1 && read(server_->stdout_fd(), &c, 1) == 1) {
                if (c == '\n')
                    break;
                number.push_back(c);
            }
        }
        if (number.empty() || c != '\n') {
            error = "Xvfb did not start: " + tail(read_file(dir / "xvfb.log"));
            return;
        }
        display = ":" + number;
        manager_ = std::make_unique<Child>("/usr/bin/openbox", dir, dir / "openbox.log",
                                           std::vector<std::string>{"--sm-disable"},
                                           std::vector<std::string>{"DISPLAY=" + display});
        if (!manager_->started()) {
            error = "cannot start openbox";
            return;
        }
        // Openbox takes the screen within a moment; the cases settle for longer than that before they measure.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    std::string display;
    std::string error;

private:
    std::unique_ptr<Child> server_;
    std::unique_ptr<Child> manager_;
};

XDesktop& x_desktop()
{
    static XDesktop desktop(setup().scratch.path() / "x");
    return desktop;
}

// The game's options with full screen on or off, as the options screen stores them. Both cases write it: a first
// run's default is full screen, so the windowed case left alone would measure the game full screen against a
// windowed peer.
std::string set_full_screen(const fs::path& home, bool on)
{
    const fs::path config = home / "data" / "Oxlinworks" / "Brackenfold" / "oxlinworks" / "config";
    std::error_code error;
    fs::create_directories(config, error);
    const fs::path file = config / "config_user.cfg.xml";
    const std::string text = std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n") +
                             "<root>\n  <options full_screen=\"" + (on ? "1" : "0") + "\"/>\n</root>\n";
    if (error || !write_file(file, text))
        return "cannot write " + file.string();
    return {};
}

// One idle run of one side on fresh folders; empty when done, else what went wrong.
std::string idle_once(Setup& s, Idler who, Menu menu, IdleFigures& figures, double& peak,
                      Screen screen = Screen::offscreen)
{
    const fs::path home = s.new_home();
    const fs::path count_file = home / "presents.txt";
    std::vector<std::string> env = {"OX_PRESENT_COUNT_FILE=" + count_file.string()};
    if (menu == Menu::returning_player && who != Idler::peer) {
        const std::string error = make_returning_player(home);
        if (!error.empty())
            return error;
    }
    if (screen != Screen::offscreen) {
        const XDesktop& desktop = x_desktop();
        if (!desktop.error.empty())
            return desktop.error;
        env.push_back("DISPLAY=" + desktop.display);
        env.push_back("SDL_VIDEODRIVER=x11");
        if (screen == Screen::x_full_screen)
            env.push_back("OX_IDLE_PEER_FULL_SCREEN=1");
        if (who != Idler::peer) {
            const std::string error = set_full_screen(home, screen == Screen::x_full_screen);
            if (!error.empty())
                return error;
        }
    }
    Start run;
    if (who == Idler::peer) {
        if (menu == Menu::first_start)
            env.push_back("OX_IDLE_PEER_BOX=1");
        const fs::path peer_folder = fs::path(OX_IDLE_PEER_PATH).parent_path();
        run = start_peer(home, OX_IDLE_PEER_PATH, measure_idle(figures, count_file, peer_folder), env);
    } else {
        env.push_back(std::string("LD_PRELOAD=") + OX_PRESENT_COUNTER_PATH);
        if (who == Idler::game_null)
            env.push_back("BRACKENFOLD_D3D=null");
        run = start_game(s.folder, home, measure_idle(figures, count_file, s.folder), env);
    }
    peak = std::max(peak, run.peak_mb);
    return run.error;
}

void put_figures(benchmark::State& state, const std::string& prefix, const IdleFigures& figures)
{
    state.counters[prefix + "idle_cpu_percent"] = figures.cpu_percent;
    state.counters[prefix + "presents_per_s"] = figures.presents_per_s;
    state.counters[prefix + "resident_mb"] = figures.resident_mb;
    add_memory_split(state, prefix + "resident", figures.split);
}

// The game's run whose CPU is the median of its runs stands for them all (its presents, draws and memory).
const IdleFigures& median_run(std::vector<IdleFigures>& runs)
{
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.cpu_percent < b.cpu_percent; });
    return runs[runs.size() / 2];
}

// The game on GL against the peer in five alternating pairs (the game, then the peer), each pair's CPU ratio kept
// and the goal read by their median; the game on the null device once, for the split of its memory.
void idle_main_menu(benchmark::State& state, Idler who, Menu menu)
{
    Setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    std::vector<IdleFigures> ours, peers;
    std::vector<double> ratios;
    double peak = 0;
    for (auto _ : state) {
        IdleFigures game, peer;
        std::string error = idle_once(s, who, menu, game, peak);
        if (error.empty() && who == Idler::game_gl)
            error = idle_once(s, Idler::peer, menu, peer, peak);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(game.cpu_percent / 100.0);
        ours.push_back(game);
        if (who == Idler::game_gl) {
            peers.push_back(peer);
            if (peer.cpu_percent > 0)
                ratios.push_back(game.cpu_percent / peer.cpu_percent);
        }
    }
    const IdleFigures& figures = median_run(ours);
    put_figures(state, "", figures);
    // Only the game's GL run counts its draws (the peer counts nothing but its presents, the null device draws none).
    if (who == Idler::game_gl) {
        state.counters["gl_draws_per_frame"] = figures.gl_draws_per_frame;
        put_figures(state, "peer_", median_run(peers));
        for (std::size_t i = 0; i < ratios.size(); ++i)
            state.counters["pair_ratio_" + std::to_string(i)] = ratios[i];
        state.counters["goal_pair_ratio"] = idle_cpu_ratio_goal;
    }
    state.counters["idle_peak_rss_mb"] = peak;
    state.counters["goal_presents_per_s"] = present_rate_limit;
    if (menu == Menu::returning_player) {
        state.counters["goal_resident_mb"] = idle_memory_goal_mb;
        if (who == Idler::game_gl)
            state.counters["goal_gl_draws_per_frame"] = menu_draws_goal;
    }
}

// The release program on the returning player's menu on an X server, against idle_peer drawing its like frame
// there at the same size, in five alternating pairs: the CPU each spends per presented frame.
void outside(benchmark::State& state, Screen screen)
{
    Setup& s = setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    std::vector<IdleFigures> ours, peers;
    std::vector<double> ratios;
    double peak = 0;
    const auto per_frame_ms = [](const IdleFigures& f) {
        return f.presents_per_s > 0 ? 10.0 * f.cpu_percent / f.presents_per_s : 0.0;
    };
    for (auto _ : state) {
        IdleFigures game, peer;
        std::string error = idle_once(s, Idler::game_gl, Menu::returning_player, game, peak, screen);
        if (error.empty())
            error = idle_once(s, Idler::peer, Menu::returning_player, peer, peak, screen);
        if (error.empty() && (game.presents_per_s <= 0 || peer.presents_per_s <= 0))
            error = "a program presented nothing on the X server";
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(per_frame_ms(game) / 1000.0);
        ours.push_back(game);
        peers.push_back(peer);
        ratios.push_back(per_frame_ms(game) / per_frame_ms(peer));
    }
    const IdleFigures& figures = median_run(ours);
    const IdleFigures& peer = median_run(peers);
    put_figures(state, "", figures);
    put_figures(state, "peer_", peer);
    state.counters["cpu_ms_per_frame"] = per_frame_ms(figures);
    state.counters["peer_cpu_ms_per_frame"] = per_frame_ms(peer);
    for (std::size_t i = 0; i < ratios.size(); ++i)
        state.counters["pair_ratio_" + std::to_string(i)] = ratios[i];
    state.counters["goal_pair_ratio"] = outside_ratio_goal;
    state.counters["idle_peak_rss_mb"] = peak;
    state.counters["goal_presents_per_s"] = present_rate_limit;
}

void add_idle(const char* name, Idler who, Menu menu, int runs)
{
    benchmark::RegisterBenchmark(name, [who, menu](benchmark::State& s) { idle_main_menu(s, who, menu); })
        ->Iterations(runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
#endif

} // namespace

void add_idle_cases()
{
#ifdef OX_IDLE_PEER_PATH
    add_idle("idle main menu/ours", Idler::game_gl, Menu::returning_player, runs_per_case);
    add_idle("idle main menu (null device)/ours", Idler::game_null, Menu::returning_player, 1);
    add_idle("idle first start, new player's box/ours", Idler::game_gl, Menu::first_start, runs_per_case);
    for (const auto& [name, screen] : {std::pair{"outside, on an X server, windowed/ours", Screen::x_window},
                                       std::pair{"outside, on an X server, full screen/ours", Screen::x_full_screen}})
        benchmark::RegisterBenchmark(name, [screen = screen](benchmark::State& s) { outside(s, screen); })
            ->Iterations(runs_per_case)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
#endif
}

} // namespace game_bench
