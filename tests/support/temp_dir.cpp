/*
 * Makes one private folder tree for the test process and steers the environment into it.
 * prepare_run_folders must run before the first TempDir, because the scratch paths are built on
 * the g_run it sets.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ox_test {

namespace {
fs::path g_run;
std::atomic<int> g_counter{0};
} // namespace

void prepare_run_folders()
{
    // Read before TMPDIR is replaced below, so the run folder lands under the caller's temporary
    // folder.
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/oxtest-XXXXXX";
    // mkdtemp replaces the X's in place, so tmpl then holds the real name.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make the test run folder");
    g_run = tmpl;
    fs::create_directories(g_run / "data");
    fs::create_directories(g_run / "config");
    fs::create_directories(g_run / "tmp");
    setenv("XDG_DATA_HOME", (g_run / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_run / "cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (g_run / "state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_run / "config").c_str(), 1);
    setenv("TMPDIR", (g_run / "tmp").c_str(), 1);
    // The final 0 keeps a driver the caller has already chosen, unlike the forced folders above.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

void remove_run_folders()
{
    // Setting the variable to anything, even an empty value, keeps the files.
    if (g_run.empty() || std::getenv("OX_KEEP_TEST_FILES"))
        return;
    std::error_code ec;
    fs::remove_all(g_run, ec);
}

const fs::path& run_folder() { return g_run; }

TempDir::TempDir()
{
    // The atomic counter gives each object its own number, also across threads.
    path_ = g_run / "scratch" / std::to_string(g_counter++);
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const
{
    fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::string TempDir::read(const std::string& relative) const
{
    std::ifstream in(path_ / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace ox_test
