// The playthrough runner: the real program (run_game on the shipped data set) with the script driver in its main
// loop, one run per process, because the program's globals live once per process.
//
//   playthrough_runner --run=<folder> --session=<1..4> [--part=<1..4>] --mode=record|play [--from=<run folder>]
//                      [--expect=<run folder>] [--stall=<update, shot or shot+updates>:<ms>] [--shots=<folder>]
//
// A run lays out its own folder: program/ (the build's program folder linked in, with this runner beside the
// data), home/ (the per-user root, registry and temp folder; a copy of --from's home when given, else empty),
// session.dmo, frames.txt and shots.txt; then it starts again from program/ with the environment of a headless
// run. A recording plays the script and fails when a step does not come; a replay (--expect: the recording's
// folder) plays that recording's demo and fails when its frames, shots or per-user files differ from it; on the
// OpenGL device (BRACKENFOLD_D3D=gl) it fails when a frame at a shot differs from the software shot beyond the
// tolerance, or when its per-user files differ.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/program.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "platform/core/command_line_testing.h"
#include "tests/game/playthrough/driver.h"
#include "tests/game/playthrough/scripts.h"
#include "tests/game/readable/support/known_findings.h"

namespace fs = std::filesystem;
using namespace oxlin::brackenfold::playthrough;

namespace {

struct Options {
    fs::path run;
    int session = 0;
    // Session 4's part: a location and its half ("1a" to "4b").
    std::string part = "1a";
    std::string mode;
    fs::path from;
    fs::path expect;
    fs::path shots;
    // The update of the stall, or the name of the recorded shot at whose update it comes.
    std::string stall_at;
    std::uint32_t stall_ms = 0;
    // The readable-screens check's folder of this run; or, alone, the folder whose report is to be read.
    fs::path readable;
    fs::path readable_report;
    // The list of the findings still to mend that the report is held to.
    fs::path known;
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::size_t eq = a.find('=');
        const std::string key = a.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : a.substr(eq + 1);
        if (key == "--run")
            o.run = value;
        else if (key == "--session")
            o.session = std::atoi(value.c_str());
        else if (key == "--part")
            o.part = value;
        else if (key == "--mode")
            o.mode = value;
        else if (key == "--from")
            o.from = value;
        else if (key == "--expect")
            o.expect = value;
        else if (key == "--shots")
            o.shots = value;
        else if (key == "--readable")
            o.readable = value;
        else if (key == "--readable-report")
            o.readable_report = value;
        else if (key == "--known")
            o.known = value;
        else if (key == "--stall") {
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos)
                return false;
            o.stall_at = value.substr(0, colon);
            o.stall_ms = static_cast<std::uint32_t>(std::atoi(value.substr(colon + 1).c_str()));
        } else {
            std::cerr << "unknown option " << a << std::endl;
            return false;
        }
    }
    if (!o.readable_report.empty())
        return true;
    return !o.run.empty() && o.session >= 1 && o.session <= 4 && (o.mode == "record" || o.mode == "play") &&
           (o.mode == "record" || !o.expect.empty());
}

fs::path self_path() { return fs::read_symlink("/proc/self/exe"); }

void link_tree(const fs::path& from, const fs::path& to)
{
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == "mem_leaks.txt" || name.find(".log") != std::string::npos)
            continue;
        std::error_code linked;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
        if (linked)
            fs::copy(entry.path(), to / name, fs::copy_options::recursive);
    }
}

// The per-user root and registry a session leaves, without the sockets and locks of the run's own processes.
void copy_player_files(const fs::path& from, const fs::path& to)
{
    for (const char* part : {"data", "config/Oxlinworks", "cache/Oxlinworks"}) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(from / part, error); !error && it != fs::end(it);
             it.increment(error)) {
            if (!it->is_regular_file())
                continue;
            const fs::path target = to / fs::relative(it->path(), from);
            fs::create_directories(target.parent_path());
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing);
        }
    }
}

// The first start: the run's folder, then the run itself from its program folder.
int stage(const Options& o, char** argv)
{
    fs::remove_all(o.run);
    fs::create_directories(o.run / "program");
    fs::create_directories(o.run / "home");
    link_tree(OX_BIN_DIR, o.run / "program");
    const fs::path runner = o.run / "program" / "playthrough_runner";
    std::error_code linked;
    fs::create_hard_link(self_path(), runner, linked);
    if (linked)
        fs::copy_file(self_path(), runner);
    if (!o.from.empty())
        copy_player_files(o.from / "home", o.run / "home");
    // The log opens where a ".log.ini" beside the executable says so.
    std::ofstream(o.run / "program" / "playthrough_runner.log.ini") << "[!]\n=+*\n[*]\n=+*\n";

    const std::string home = (o.run / "home").string();
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("TMPDIR", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("BRACKENFOLD_AUDIO", "null", 1);
    if (std::getenv("BRACKENFOLD_D3D") == nullptr)
        setenv("BRACKENFOLD_D3D", "null", 1);
    if (std::getenv("SDL_VIDEODRIVER") == nullptr)
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("OX_PLAYTHROUGH_STAGED", "1", 1);
    execv(runner.c_str(), argv);
    std::cerr << "cannot start " << runner << ": " << std::strerror(errno) << std::endl;
    return 2;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The per-user files a replay must give byte for byte, by their paths under the home; the catalogue, demos and
// logs hold timings and are left out.
std::map<std::string, std::string> player_files(const fs::path& home)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(home / "data", error)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        if (name == "grm.dat" || name.ends_with(".dmo") || name.ends_with(".log") || name.ends_with(".txt"))
            continue;
        files[fs::relative(entry.path(), home).string()] = read_file(entry.path());
    }
    return files;
}

bool on_gl()
{
    return std::getenv("BRACKENFOLD_D3D") != nullptr && std::string(std::getenv("BRACKENFOLD_D3D")) == "gl";
}

int compare_with(const Options& o, const Driver& driver)
{
    int differences = 0;
    // On the OpenGL device the frames are compared with the software shots as they are drawn; the call log that
    // gives the frame hashes is the recording device's.
    if (on_gl()) {
        for (const std::string& difference : driver.device_differences())
            std::cerr << "the OpenGL frame of " << difference << std::endl;
        differences += static_cast<int>(driver.device_differences().size());
    }
    const std::vector<Frame> expected = read_frames(o.expect / "frames.txt");
    const std::vector<Frame>& got = driver.frames();
    // A stalled clock may draw the frames around the stall otherwise; what the game did must not change.
    if (o.stall_at.empty() && !on_gl() && expected != got) {
        ++differences;
        std::size_t i = 0;
        while (i < expected.size() && i < got.size() && expected[i] == got[i])
            ++i;
        std::cerr << "frames differ from the recording's at frame " << i << " of " << expected.size() << " ("
                  << got.size() << " replayed)";
        if (i < expected.size() && i < got.size())
            std::cerr << ": recorded update " << expected[i].update << " hash " << std::hex << expected[i].hash
                      << ", replayed update " << std::dec << got[i].update << " hash " << std::hex << got[i].hash
                      << std::dec;
        std::cerr << std::endl;
    }
    // Stalled, the replay draws fewer frames, but a frame it draws at an update the recording drew too shows the
    // same game.
    if (!o.stall_at.empty() && !on_gl()) {
        std::map<int, std::uint64_t> drawn;
        for (const Frame& f : expected)
            drawn[f.update] = f.hash;
        for (const Frame& f : got) {
            const auto it = drawn.find(f.update);
            if (it != drawn.end() && it->second != f.hash) {
                ++differences;
                std::cerr << "the frame of update " << f.update << " differs from the recording's" << std::endl;
                break;
            }
        }
    }
    const std::vector<Shot> shots = read_shots(o.expect / "shots.txt");
    if (shots.size() != driver.shots().size()) {
        ++differences;
        std::cerr << "shots: " << driver.shots().size() << " taken, " << shots.size() << " recorded" << std::endl;
    }
    const fs::path recorded_shots = o.expect / "shot_dir";
    for (const auto& entry : fs::directory_iterator(driver.shot_dir())) {
        const std::string name = entry.path().filename().string();
        if (name == "failure.png" || on_gl())
            continue;
        const fs::path other = fs::path(read_file(recorded_shots)) / name;
        if (read_file(entry.path()) != read_file(other)) {
            ++differences;
            std::cerr << "shot " << name << " differs from " << other << std::endl;
        }
    }
    const auto want = player_files(o.expect / "home");
    const auto have = player_files(o.run / "home");
    for (const auto& [path, bytes] : want) {
        auto it = have.find(path);
        if (it == have.end()) {
            ++differences;
            std::cerr << "the replay did not write " << path << std::endl;
        } else if (it->second != bytes) {
            ++differences;
            std::cerr << "the replay wrote " << path << " otherwise" << std::endl;
        }
    }
    for (const auto& [path, bytes] : have)
        if (!want.contains(path)) {
            ++differences;
            std::cerr << "the replay wrote " << path << ", the recording did not" << std::endl;
        }
    std::cerr << "compared " << (o.stall_at.empty() && !on_gl() ? got.size() : 0) << " frames, "
              << driver.shots().size() << " shots and " << want.size() << " per-user files" << std::endl;
    return differences;
}

int run(const Options& o)
{
    const bool recording = o.mode == "record";
    const fs::path shots = o.shots.empty() ? o.run / "shots" : o.shots;
    fs::remove_all(shots);
    const fs::path demo = (recording ? o.run : o.expect) / "session.dmo";
    platform::testing::set_command_line_arguments(
        std::vector<std::string>{"brackenfold", recording ? "-record" : "-play", "-demofile=" + demo.string()});

    Driver driver(recording ? Driver::Mode::record : Driver::Mode::play, shots);
    if (!build_session(o.session, o.part, driver)) {
        std::cerr << "no script for session " << o.session << " part " << o.part << std::endl;
        return 2;
    }
    if (!recording)
        driver.expect_shots(read_shots(o.expect / "shots.txt"));
    if (!o.readable.empty()) {
        fs::remove_all(o.readable);
        driver.check_readable(o.readable);
    }
    driver.compare_with_device(!recording && on_gl());
    if (!o.stall_at.empty()) {
        // An update, a recorded shot's name, or a shot's name and the updates after it ("farm_day+600").
        int update = -1;
        std::string at = o.stall_at;
        int after = 0;
        if (const std::size_t plus = at.find('+'); plus != std::string::npos) {
            after = std::atoi(at.c_str() + plus + 1);
            at.erase(plus);
        }
        if (!at.empty() && at.find_first_not_of("0123456789") == std::string::npos)
            update = std::atoi(at.c_str());
        for (const Shot& shot : read_shots(o.expect / "shots.txt"))
            if (shot.name == at)
                update = shot.update;
        if (update >= 0)
            update += after;
        if (update < 0) {
            std::cerr << "no update or recorded shot " << o.stall_at << " to stall at" << std::endl;
            return 2;
        }
        driver.stall_at(update, o.stall_ms);
    }
    driver.install();
    const int status = oxlin::brackenfold::run_game(nullptr);
    driver.finish();
    driver.remove();
    const std::vector<oxlin::kite::MissingLookup> missing = oxlin::kite::missing_lookups();

    write_frames(o.run / "frames.txt", driver.frames());
    write_shots(o.run / "shots.txt", driver.shots());
    std::ofstream(o.run / "shot_dir") << shots.string();

    if (!o.readable.empty() && !missing.empty()) {
        std::ofstream report(o.readable / "report.txt", std::ios::app);
        std::ofstream findings(o.readable / "findings.txt", std::ios::app);
        for (const auto& m : missing) {
            const std::string line = "missing: " + m.kind + " " + m.name;
            report << "end of run: " << line << ": looked up and not found\n";
            findings << oxlin::brackenfold::readable::finding_line({line, "end of run: " + line}) << '\n';
        }
    }

    int failures = 0;
    if (status != 0) {
        std::cerr << "the program ended with status " << status << std::endl;
        ++failures;
    }
    if (driver.failed())
        ++failures;
    // Every gap of the data set the run came upon fails it, all of them named.
    if (!missing.empty()) {
        std::cerr << missing.size() << " lookups found nothing:" << std::endl;
        for (const auto& m : missing)
            std::cerr << "  missing " << m.kind << ": " << m.name << std::endl;
        ++failures;
    }
    if (recording) {
        if (!driver.complete()) {
            std::cerr << "the script stopped after " << driver.steps_done() << " of " << driver.step_count() << " steps"
                      << std::endl;
            ++failures;
        }
        std::cerr << "recorded " << driver.frames().size() << " frames and " << driver.shots().size() << " shots"
                  << std::endl;
    } else {
        failures += compare_with(o, driver);
    }
    return failures == 0 ? 0 : 1;
}

// The readable-screens check's findings of a recorded run held to the list of those still to mend: a finding the
// list does not name fails, and so does a listed one the run no longer shows (its line is to go, so that the list
// only shrinks).
int read_report(const fs::path& dir, const fs::path& known_list)
{
    namespace readable = oxlin::brackenfold::readable;
    if (!fs::exists(dir / "looks.txt")) {
        std::cerr << "no readable-screens check ran in " << dir << ": its recording did not finish" << std::endl;
        return 1;
    }
    if (!fs::exists(known_list)) {
        std::cerr << "the list of known findings " << known_list << " is missing" << std::endl;
        return 1;
    }
    std::cerr << read_file(dir / "looks.txt");
    const std::string run = dir.filename().string();
    const readable::Ratchet ratchet = readable::hold_to_known(readable::parse_findings(read_file(dir / "findings.txt")),
                                                              readable::known_keys(read_file(known_list), run));
    for (const readable::Finding& finding : ratchet.unknown)
        std::cerr << "new finding, not in " << known_list.filename().string() << ": " << finding.description
                  << "\n  (its key: \"" << run << ": " << finding.key << "\")" << std::endl;
    for (const std::string& key : ratchet.gone)
        std::cerr << "mended: \"" << run << ": " << key << "\" no longer appears; remove its line from " << known_list
                  << std::endl;
    std::cerr << ratchet.known_remaining << " known findings of " << run << " remain to mend" << std::endl;
    if (ratchet.unknown.empty() && ratchet.gone.empty())
        return 0;
    std::cerr << "the marked frames are in " << dir << std::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (parse(argc, argv, options) && !options.readable_report.empty())
        return read_report(options.readable_report, options.known);
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: playthrough_runner --run=<folder> --session=<1..4> --mode=record|play "
                     "[--from=<run>] [--expect=<run>] [--stall=<update>:<ms>] [--shots=<folder>]"
                  << std::endl;
        return 2;
    }
    if (std::getenv("OX_PLAYTHROUGH_STAGED") == nullptr)
        return stage(options, argv);
    return run(options);
}
