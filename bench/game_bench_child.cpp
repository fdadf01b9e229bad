// The game benchmark's child-process plumbing: see game_bench_child.h.
#include "game_bench_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Runs a program as a child process with an environment and folders of its own, waits for the sign
// that its first frame is up, then stops it and takes its time and peak memory. A start goes
// through the same steps for the game and the peer: spawn, wait on a descriptor that wakes when
// output lands, run the caller's hook while the program is up, then shut down. The child's exit
// status and resource usage are filled when it is reaped, so the figures are read only after that.
// Errors travel as strings, an empty one meaning success, and the first one met is kept.
extern char** environ;

namespace game_bench {

namespace {

// The in-process milliseconds follow this text directly, so a number is parsed from the log at the
// position just past it.
constexpr const char* first_screen_line = "first screen: main menu after ";
// Seen in the log, this ends the wait without a time, because the logo screens wait by design.
constexpr const char* logos_line = "first screen: logos";
constexpr const char* loop_line = "screen shown: ";

// Waits, with a bound, until `ready` says the start is done; `fd` is polled so the check runs as output lands.
template <class Ready>
std::string wait_until(Child& child, int fd, Ready ready, const fs::path& errors)
{
    // One deadline for the whole wait, however many times output wakes the loop.
    const auto end = Clock::now() + child_bound;
    for (;;) {
        // Asked before the child's state, so a sign already written counts even when the program
        // has ended since.
        if (ready())
            return {};
        if (child.poll())
            return "the program " + child.how_it_ended() + " before its first frame:\n" + tail(read_file(errors));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return "no first frame within " + std::to_string(child_bound.count()) + " s";
        // The 100 ms cap matters because a child's death need not wake the descriptor, so its end
        // is noticed at the next pass. With 30 ms left the wait is 30 ms, which keeps to the
        // deadline.
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
}

// Shuts the child down and takes its figures; the error of the start itself wins.
void finish(Child& child, Start& start, const fs::path& errors)
{
    // Must come before the peak is read: stopping reaps the child, and reaping is what fills the
    // usage figures.
    const bool stopped = child.stop();
    start.peak_mb = child.peak_mb();
    if (start.error.empty() && !stopped)
        start.error = "the program did not end within " + std::to_string(child_bound.count()) + " s of SIGTERM";
    else if (start.error.empty() && !child.ended_cleanly())
        start.error = "the program " + child.how_it_ended() + " at shutdown:\n" + tail(read_file(errors));
}

} // namespace

// The environment is built by precedence: the caller's entries first, then the run's own folders
// and drivers, then whatever the benchmark inherited, and a key already present is not added
// again. An SDL_VIDEODRIVER given by the caller thus beats "offscreen", and the benchmark's own
// HOME is dropped in favour of the run's. The paths must be absolute, since the child resolves
// them from the program's folder.
Child::Child(const fs::path& program, const fs::path& home, const fs::path& errors,
             const std::vector<std::string>& arguments, const std::vector<std::string>& extra_env)
{
    const std::string h = home.string();
    std::vector<std::string> env = extra_env;
    auto add = [&env](const std::string& entry) {
        // The key keeps its '=', so "HOME=" does not match an entry such as "HOMEPAGE=x".
        const std::string key = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& s) { return s.rfind(key, 0) == 0; }))
            env.push_back(entry);
    };
    // Every folder a player's run keeps has its own here, the cache included: Mesa finds its shader cache through
    // XDG_CACHE_HOME, else through the account's password entry (not HOME), so without it a "cold" start ran on the
    // machine user's warm shader cache, and a "warm" one is the second start on the same folders, as a player's.
    for (const std::string& entry : {"XDG_DATA_HOME=" + h + "/data", "XDG_CONFIG_HOME=" + h + "/config",
                                     "XDG_CACHE_HOME=" + h + "/cache", "XDG_STATE_HOME=" + h + "/state",
                                     "TMPDIR=" + h + "/tmp", "HOME=" + h, std::string("SDL_VIDEODRIVER=offscreen"),
                                     std::string("BRACKENFOLD_D3D=gl"), std::string("BRACKENFOLD_AUDIO=null")})
        add(entry);
    // Made before the spawn so that the folders named in the environment exist when the program
    // looks for them.
    for (const char* name : {"tmp", "data", "config", "cache", "state"})
        fs::create_directories(home / name);
    // Everything else of the benchmark's own environment (PATH, the GL driver's settings) passes through.
    for (char** e = environ; *e != nullptr; ++e)
        add(*e);
    // These pointers reach into the strings of env, so env must not change from here until the
    // spawn.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    // posix_spawn finds the end of the list by this null pointer.
    envp.push_back(nullptr);

    // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 puts on
    // descriptor 1 does not inherit the flag, so standard output stays open there.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Truncated at each spawn, so the text quoted in an error comes from this run alone.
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
    // The child inherits the working folder of the whole process, so it is changed just around the
    // spawn and put back at once.
    fs::current_path(program.parent_path());
    if (posix_spawn(&pid_, file.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    // Without this the read end would never report end of file, as the parent would still hold a
    // writer.
    close(out[1]);
    stdout_ = out[0];
}

// Kills and reaps a child that is still running, so an early return leaves neither a process nor a
// zombie. A child already reaped is skipped, because its pid may belong to another process by
// then.
Child::~Child()
{
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0)
        close(stdout_);
}

// Reaps without blocking: wait4 gives 0 while the child runs and its pid once it has ended. The
// result is latched in exited_, since a second wait4 on a reaped child would fail; status and
// usage are therefore written once.
bool Child::poll()
{
    if (!exited_ && pid_ > 0 && wait4(pid_, &status_, WNOHANG, &usage_) == pid_)
        exited_ = true;
    return exited_;
}

// Asks with SIGTERM, asks once more after 10 s, and looks every 5 ms until the bound has passed.
// Then it kills the child and returns false, though the usage is still collected. A child that had
// ended beforehand gets no signal and gives true.
bool Child::stop()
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
        // A blocking wait is enough here, as SIGKILL cannot be caught or ignored.
        exited_ = wait4(pid_, &status_, 0, &usage_) == pid_;
        return false;
    }
    return true;
}

// Exit status 0 is clean. Death by SIGTERM counts as clean only after the second request; dying
// from the first one means the program did not handle it and is reported.
bool Child::ended_cleanly() const
{
    return exited_ && ((WIFEXITED(status_) && WEXITSTATUS(status_) == 0) ||
                       (resent_ && WIFSIGNALED(status_) && WTERMSIG(status_) == SIGTERM));
}

std::string Child::how_it_ended() const
{
    if (!exited_)
        return "still running";
    if (WIFSIGNALED(status_))
        return "ended by signal " + std::to_string(WTERMSIG(status_));
    return "ended with status " + std::to_string(WEXITSTATUS(status_));
}

double ms_since(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// A file that does not exist yet reads as empty text, which lets callers look for a log before the
// program has made it.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Steps back over lines + 1 newlines, the extra one being the newline that ends the text. For
// "a\nb\nc\n" and 2 lines it stops at positions 5, 3 and 1 and returns "b\nc\n". With fewer
// newlines than that, the whole text comes back.
std::string tail(const std::string& text, std::size_t lines)
{
    std::size_t at = text.size();
    for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

// Fills a folder with hard links to the build's files, so large data costs neither time nor space,
// and a real copy of the config folder, whose settings may be edited. A hard link shares its
// contents with the build, so nothing linked here may be written in place.
std::string lay_out_program_folder(const fs::path& program, const fs::path& to, bool quick_start)
{
    const fs::path from = program.parent_path();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(from, error)) {
        const std::string name = entry.path().filename().string();
        // Logs and leak reports of earlier runs stay behind; ".log" anywhere in the name also
        // leaves out the ".log.ini" files. The config folder is copied separately below.
        if (name == "mem_leaks.txt" || name.find(".log") != std::string::npos || name == "config")
            continue;
        std::error_code linked;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
        // Linking fails across file systems, for example, and then the entry is copied in full.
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
    // Without a quick start the settings stay as the build has them and no log settings are
    // written.
    if (!quick_start)
        return {};
    const fs::path settings = to / "config" / "config.cfg.xml";
    std::string text = read_file(settings);
    const std::string on = "show_load_progress=\"true\"";
    const std::size_t at = text.find(on);
    // Reported rather than passed over, since a start that still shows its waiting screens would
    // give a meaningless time.
    if (at == std::string::npos)
        return settings.string() + " has no " + on;
    text.replace(at, on.size(), "show_load_progress=\"false\"");
    fs::remove(settings, error); // a fresh file: never write through a link into the build
    std::ofstream(settings, std::ios::binary) << text;
    // The log opens only where a ".log.ini" beside the executable says so; the first screen is all we read.
    std::ofstream(to / (program.filename().string() + ".log.ini")) << "[!]\n=+*\n[Brackenfold.Main]\n=+*\n";
    return {};
}

namespace {

// libcurl and the libraries that, of the program's, only it needs (Debian's libcurl4 with its TLS back ends).
bool is_web_library(const std::string& path)
{
    // Matched as the start of the file name, with the closing '.' or '-' part of the match:
    // "libssl." takes "libssl.so.3" but not "libssl3.so".
    static const char* const names[] = {
        "libcurl.",     "libcrypto.",      "libssl.",       "libgnutls.",      "libnettle.",
        "libhogweed.",  "libgmp.",         "libnghttp2.",   "librtmp.",        "libssh2.",
        "libpsl.",      "libidn2.",        "libunistring.", "libtasn1.",       "libp11-kit.",
        "libldap-",     "liblber-",        "libsasl2.",     "libgssapi_krb5.", "libkrb5.",
        "libk5crypto.", "libkrb5support.", "libcom_err.",   "libkeyutils.",    "libresolv."};
    const std::string file = path.substr(path.rfind('/') + 1);
    for (const char* name : names)
        if (file.rfind(name, 0) == 0)
            return true;
    return false;
}

} // namespace

// Adds up the resident size of each mapping by what backs it. A mapping's line chooses the figure
// that the following "Rss:" line is added to, so the order of lines in smaps carries the state.
// The allocated, program, GL code and libraries figures add up to the total; web and sound are
// already inside libraries and must not be added again.
MemorySplit read_memory_split(pid_t pid, const fs::path& program_folder)
{
    MemorySplit split;
    double* also = nullptr; // a part of the other libraries that is counted on its own as well
    std::istringstream smaps(read_file("/proc/" + std::to_string(pid) + "/smaps"));
    const std::string folder = program_folder.string() + "/";
    double* into = &split.allocated;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's own line starts with its address range; its figures follow on lines of "Key: value kB".
        const std::size_t colon = line.find(':');
        const std::size_t space = line.find(' ');
        // In "7f10-7f20 r-xp 0000 08:01 12 /usr/lib/a.so" the first space comes before the first
        // colon, so it is a mapping. In "Rss:   12 kB" the colon comes first, so it is a figure.
        if (colon == std::string::npos || (space != std::string::npos && space < colon)) {
            const std::size_t slash = line.find('/');
            const std::string path = slash == std::string::npos ? std::string() : line.substr(slash);
            also = nullptr;
            if (path.empty())
                into = &split.allocated; // the heap, anonymous maps, stacks
            else if (path.rfind(folder, 0) == 0)
                into = &split.program;
            else if (path.find("/dri/") != std::string::npos || path.find("libLLVM") != std::string::npos ||
                     path.find("libgallium") != std::string::npos || path.find("libGL") != std::string::npos ||
                     path.find("libEGL") != std::string::npos || path.find("libglapi") != std::string::npos ||
                     path.find("libgbm") != std::string::npos)
                into = &split.gl_code;
            else {
                // Takes every other mapped file, whether it is a library or not.
                into = &split.libraries;
                if (is_web_library(path))
                    also = &split.web;
                else if (path.find("/libopenal.") != std::string::npos)
                    also = &split.sound;
            }
        } else if (line.rfind("Rss:", 0) == 0) {
            // strtod skips the padding and stops at " kB"; 2048 kB becomes 2 MB.
            const double mb = std::strtod(line.c_str() + 4, nullptr) / 1024.0;
            *into += mb;
            if (also != nullptr)
                *also += mb;
            split.total += mb;
        }
    }
    return split;
}

// The web and sound counters are parts of the libraries counter, shown beside it. The prefix keeps
// the splits of several programs apart in one benchmark state.
void add_memory_split(benchmark::State& state, const std::string& prefix, const MemorySplit& split)
{
    state.counters[prefix + "_allocated_mb"] = split.allocated;
    state.counters[prefix + "_gl_code_mb"] = split.gl_code;
    state.counters[prefix + "_program_mb"] = split.program;
    state.counters[prefix + "_libraries_mb"] = split.libraries;
    state.counters[prefix + "_web_libraries_mb"] = split.web;
    state.counters[prefix + "_sound_library_mb"] = split.sound;
}

// Times the game from just before its spawn until its first-screen line is whole in the log, then
// waits, untimed, for the main loop before the hook runs or the program is stopped. The folder
// must be one laid out for a quick start, as the logos line is treated as an error.
Start start_game(const fs::path& folder, const fs::path& home, const WhileRunning& while_running,
                 const std::vector<std::string>& extra_env)
{
    Start start;
    const fs::path program = folder / "brackenfold";
    const fs::path log = folder / "brackenfold.log";
    const fs::path errors = home / "stderr.txt";
    std::error_code ignored;
    // An old log would already hold the first-screen line and end the wait at once.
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
    // Taken before the child is built, so preparing its environment and folders is part of the
    // time.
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
            // The events only serve to wake the wait, so their contents are dropped. They must be
            // drained, or the descriptor would stay readable and the loop would spin.
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
            text = read_file(log);
            line_at = text.find(first_screen_line);
            // Only a whole line counts: the number may still be on its way.
            if (line_at != std::string::npos && text.find('\n', line_at) == std::string::npos)
                line_at = std::string::npos;
            // Only the first sighting sets the time; later passes, which wait for the main loop,
            // leave it alone.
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
    // The wait can end without an error and without a first-screen line only through the logos
    // line.
    if (start.error.empty() && line_at == std::string::npos)
        start.error = "the program showed its logos first: the settings' show_load_progress was not turned off";
    if (start.error.empty())
        start.in_process_ms = std::strtod(text.c_str() + line_at + std::strlen(first_screen_line), nullptr);
    // The hook runs while the program is still up, and its error becomes the start's.
    if (start.error.empty() && while_running)
        start.error = while_running(child);
    // Reached after a failed wait too, so the child is stopped and its peak taken either way.
    finish(child, start, errors);
    return start;
}

// The same course as the game's start, but the sign comes through the peer's standard output, so
// there is no log to watch and no in-process time.
Start start_peer(const fs::path& home, const fs::path& program, const WhileRunning& while_running,
                 const std::vector<std::string>& extra_env)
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
            // The pipe blocks on reading, so a poll with no wait asks first whether there is
            // anything to read.
            pollfd p{child.stdout_fd(), POLLIN, 0};
            char buffer[256];
            ssize_t n = 0;
            if (::poll(&p, 1, 0) > 0 && (n = read(child.stdout_fd(), buffer, sizeof buffer)) > 0)
                out.append(buffer, static_cast<std::size_t>(n));
            // Searched in all the output so far, because the word may arrive split over two reads.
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

// Works on its own copy, so the caller's order is kept. {5, 1, 3} gives 3; {1, 2, 3, 10} gives (2
// + 3) / 2 = 2.5; an empty list gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Built at the first call and then shared: callers get a reference, so a change made through it is
// seen by later callers.
Setup& setup()
{
    static Setup s;
    return s;
}

} // namespace game_bench
