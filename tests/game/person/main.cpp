// The person's driver: one script per run, on a desktop of its own, against the real program of the build.
//   person_driver --script=<name> --bin=<folder of brackenfold> --data=<built data folder> --out=<folder>
//                 [--from=<folder holding home/data and home/config>] [--seed=<n>] [--screen=<width>x<height>]
// The run's per-user folders, logs and frames go under --out; --from starts from the per-user folders an earlier
// run left (its saved game) or a profile kept as input under tests/. The exit status is 0 when every step came.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/game/person/desktop.h"
#include "tests/game/person/scripts.h"

namespace fs = std::filesystem;
using namespace oxlin::brackenfold::person;

namespace {

std::string option(int argc, char** argv, const std::string& name, const std::string& fallback = {})
{
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(prefix, 0) == 0)
            return std::string(argv[i]).substr(prefix.size());
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string name = option(argc, argv, "script");
    const fs::path bin = option(argc, argv, "bin");
    const fs::path data = option(argc, argv, "data");
    const fs::path out = option(argc, argv, "out");
    const fs::path from = option(argc, argv, "from");
    const unsigned seed = static_cast<unsigned>(std::stoul(option(argc, argv, "seed", "1")));
    // The display's size: 4:3 unless the script plays on another shape of screen.
    const std::string screen = option(argc, argv, "screen", "1024x768");
    const int screen_width = std::atoi(screen.c_str());
    const int screen_height = std::atoi(screen.c_str() + std::min(screen.size(), screen.find('x') + 1));
    const auto found = scripts().find(name);
    if (found == scripts().end() || bin.empty() || data.empty() || out.empty() || screen_width <= 0 ||
        screen_height <= 0) {
        std::cerr << "usage: person_driver --script=<name> --bin=<dir> --data=<dir> --out=<dir> [--from=<dir>]"
                  << std::endl;
        return 2;
    }
    try {
        // Fresh per-user folders for each run; an earlier run's are copied in when the script goes on from them.
        fs::remove_all(out);
        const fs::path home = out / "home";
        fs::create_directories(home / "tmp");
        if (!from.empty()) {
            for (const char* part : {"data", "config"})
                if (fs::exists(from / "home" / part))
                    fs::copy(from / "home" / part, home / part, fs::copy_options::recursive);
        }
        fs::create_directories(home / "data");
        fs::create_directories(home / "config");
        Desktop desktop(out / "desktop", screen_width, screen_height);
        const std::map<std::string, std::string> env{
            {"HOME", home.string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"TMPDIR", (home / "tmp").string()},
            {"SDL_VIDEODRIVER", "x11"},
            {"BRACKENFOLD_D3D", "gl"},
            // Mesa's threads are still running when the leak check would suspend them at exit.
            {"ASAN_OPTIONS", "detect_leaks=0"},
        };
        int starts = 0;
        const auto start = [&] {
            ++starts;
            desktop.start_program(bin / "brackenfold", env, out / ("program-" + std::to_string(starts) + ".log"));
        };
        Skin skin(data);
        Person person(desktop, skin, out / "frames", seed);
        start();
        found->second(person, start);
        const auto status = desktop.wait_program(15000);
        if (!status) {
            std::cerr << "person: the program did not end after the script" << std::endl;
            return 1;
        }
        std::cerr << "person: " << name << " done in " << person.seconds() << " s; the program ended with status "
                  << *status << std::endl;
        return *status == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "person: " << name << ": " << e.what() << std::endl;
        return 1;
    }
}
