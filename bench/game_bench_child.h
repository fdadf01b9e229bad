// The game benchmark's child-process plumbing, shared by its cases (start-up, the idle main menu, the farm day's
// frames): a scratch folder, the program folder laid out like the build's, one spawned program with its own
// per-user root, and one start of the game or of a peer up to its first frame and on to an orderly shutdown.
//
// Every case spawns real processes, as a player starts the program, so that the figures include what a start
// costs the system (linking, the driver, the first frame) and the resident memory is the process's own.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace game_bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int runs_per_case = 5;
constexpr double memory_goal_mb = 200;
// A bound on every wait for a child: a hung start fails its case instead of the whole benchmark.
constexpr auto child_bound = std::chrono::seconds(60);

double ms_since(Clock::time_point from);
std::string read_file(const fs::path& path);
// The last lines of a text, for error messages.
std::string tail(const std::string& text, std::size_t lines = 8);
double median(std::vector<double> v);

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
std::string lay_out_program_folder(const fs::path& program, const fs::path& to, bool quick_start);

// One spawned program: its environment points every per-user folder at `home`; its standard output is a pipe
// the benchmark reads, its standard error a file kept for error messages.
class Child {
public:
    // `extra_env` comes before the benchmark's own settings and overrides them (the device, a preloaded counter).
    Child(const fs::path& program, const fs::path& home, const fs::path& errors,
          const std::vector<std::string>& arguments = {}, const std::vector<std::string>& extra_env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int stdout_fd() const { return stdout_; }

    // True once the child has ended; its status and resource use are then kept.
    bool poll();

    // Asks the child to end (SIGTERM, the program's orderly shutdown) and waits a bounded time; killed past it.
    // A request that finds the program before its own handler is in place can be lost (SDL's handler takes it
    // then), so one that has no effect for a while is sent once more.
    bool stop();

    // Status 0, or the second request's default action when the first was lost.
    bool ended_cleanly() const;
    std::string how_it_ended() const;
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
    std::string error;        // empty when it reached its first frame and ended cleanly
    double ms = 0;            // from the spawn to the first frame, as the benchmark saw it
    double in_process_ms = 0; // what the program itself logged (from its entry), 0 for the peer
    double peak_mb = 0;
};

// What a case does with a started program before it is stopped (the idle case measures it); may set an error.
using WhileRunning = std::function<std::string(Child&)>;

// The game, once, in `folder` (laid out) with the per-user root `home`.
Start start_game(const fs::path& folder, const fs::path& home, const WhileRunning& while_running = {},
                 const std::vector<std::string>& extra_env = {});

// A peer, once (the start-up peer unless another is named): it says "presented" on its standard output.
Start start_peer(const fs::path& home, const fs::path& program = OX_START_PEER_PATH,
                 const WhileRunning& while_running = {}, const std::vector<std::string>& extra_env = {});

// Where a process's resident memory lies (megabytes, from /proc/<pid>/smaps): the GL driver's code (Mesa's
// drivers and LLVM, which llvmpipe compiles its shaders with), the program's own files (its executable and
// paks), every other library's code, and allocated memory (the heaps and stacks: the program's images and
// caches and the driver's textures and scenes alike, which only a run on the null device tells apart). Of the
// other libraries, two are told apart: libcurl with the libraries only it brings (TLS, Kerberos, LDAP...), which
// the program loads for its web transfers however seldom it makes one, and OpenAL Soft.
struct MemorySplit {
    double total = 0;
    double allocated = 0;
    double gl_code = 0;
    double program = 0;
    double libraries = 0; // web and sound included
    double web = 0;
    double sound = 0;
};
// Zero when the process is gone.
MemorySplit read_memory_split(pid_t pid, const fs::path& program_folder);
// Counters "<prefix>_allocated_mb" and so on, for tools/bench-table.
void add_memory_split(benchmark::State& state, const std::string& prefix, const MemorySplit& split);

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

Setup& setup();

// Each case's file registers its benchmarks.
void add_start_up_cases();
void add_idle_cases();
void add_frame_cases();

} // namespace game_bench
