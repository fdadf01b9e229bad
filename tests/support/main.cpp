// Test entry shared by every layer's test executable.
//
// Before anything runs, the per-user root, the registry file and the temporary folder are pointed at a fresh
// folder of this run, so tests never touch the developer's own files.
//
// --ox-only-dir=<folder> runs only the tests whose source file lies in that folder; with --ox-skip-subdirs, only
// those directly in it. CTest uses this to give each sub-folder of a layer's tests its own label.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/entry.h"
#include "tests/support/temp_dir.h"

namespace {

// The folder part that identifies an area whatever form the compiler gave the file name: "tests/<layer>/<area>/".
// A compiler cache with a base folder writes relative names ("../../tests/..."), others absolute ones.
std::string area_key(const std::string& dir)
{
    const std::size_t at = dir.rfind("/tests/");
    return at == std::string::npos ? dir : dir.substr(at + 1);
}

bool selected(const std::string& file, const std::string& dir, bool skip_subdirs)
{
    const std::string key = area_key(dir);
    std::size_t at = 0;
    if (file.compare(0, dir.size(), dir) == 0) {
        at = dir.size();
    } else {
        const std::size_t found = file.rfind(key);
        if (found == std::string::npos || (found != 0 && file[found - 1] != '/'))
            return false;
        at = found + key.size();
    }
    return !skip_subdirs || file.find('/', at) == std::string::npos;
}

std::string build_filter(const std::string& dir, bool skip_subdirs)
{
    std::string filter;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(j);
            if (!selected(info.file(), dir, skip_subdirs))
                continue;
            if (!filter.empty())
                filter += ':';
            filter += std::string(suite.name()) + "." + info.name();
        }
    }
    return filter;
}

} // namespace

// The desktop bus library that SDL's X11 driver opens keeps a buffer for the life of the process, and SDL 2.26
// offers no way to shut the library down. Every test executable that opens a real window meets it. Mesa's GLX
// likewise keeps what its driver set up for the first GL context, which the driver's unloading leaves behind.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libGLX_mesa.so\n"; }

namespace ox_test {
int (*alternate_entry)(int argc, char** argv) = nullptr;
} // namespace ox_test

int main(int argc, char** argv)
{
    // A test executable started again as a helper process of its own tests (the crash reporter): the crashed test's
    // folders come with its environment.
    if (ox_test::alternate_entry)
        if (const int status = ox_test::alternate_entry(argc, argv); status >= 0)
            return status;
    ox_test::prepare_run_folders();
    // Direct3D is the recording device unless a test entry asks for another (the OpenGL device's tests do).
    setenv("BRACKENFOLD_D3D", "null", 0);

    ::testing::InitGoogleTest(&argc, argv);

    std::string only_dir;
    bool skip_subdirs = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--ox-only-dir=", 0) == 0)
            only_dir = arg.substr(14);
        else if (arg == "--ox-skip-subdirs")
            skip_subdirs = true;
    }
    if (!only_dir.empty()) {
        const std::string filter = build_filter(only_dir, skip_subdirs);
        // An area always has tests: finding none means the selection itself is broken, which must not pass.
        if (filter.empty()) {
            std::fprintf(stderr, "no test of this executable lies in %s\n", only_dir.c_str());
            ox_test::remove_run_folders();
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    int rc = RUN_ALL_TESTS();
    ox_test::remove_run_folders();
    return rc;
}
