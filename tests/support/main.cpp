// Test entry shared by every layer's test executable.
//
// Before anything runs, the per-user root, the registry file and the temporary folder are pointed at a fresh
// folder of this run, so tests never touch the developer's own files.
//
// --ox-only-dir=<folder> runs only the tests whose source file lies in that folder; with --ox-skip-subdirs, only
// those directly in it. CTest uses this to give each sub-folder of a layer's tests its own label.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// The absolute path of a test's source file. With a ccache base folder the compiler is handed paths relative to the
// build folder (where the build runs), and the tests record them as given.
std::string source_path(const std::string& file)
{
    std::filesystem::path path(file);
    if (path.is_relative())
        path = std::filesystem::path(OX_TEST_BUILD_ROOT) / path;
    return path.lexically_normal().string();
}

bool selected(const std::string& recorded, const std::string& dir, bool skip_subdirs)
{
    const std::string file = source_path(recorded);
    if (file.compare(0, dir.size(), dir) != 0)
        return false;
    return !skip_subdirs || file.find('/', dir.size()) == std::string::npos;
}

std::string build_filter(const std::string& dir, bool skip_subdirs)
{
    std::string filter;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& info = *suite.GetTestInfo(j);
            if (!selected(info.file(), dir, skip_subdirs))
                continue;
            if (!filter.empty())
                filter += ':';
            filter += std::string(suite.name()) + "." + info.name();
        }
    }
    // A filter that matches nothing must not fall back to "run everything".
    return filter.empty() ? std::string("-*") : filter;
}

} // namespace

// The desktop bus library that SDL's X11 driver opens keeps a buffer for the life of the process, and SDL 2.26
// offers no way to shut the library down. Every test executable that opens a real window meets it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv)
{
    ox_test::prepare_run_folders();

    testing::InitGoogleTest(&argc, argv);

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
        std::string filter = build_filter(only_dir, skip_subdirs);
        GTEST_FLAG_SET(filter, filter);
    }
    int rc = RUN_ALL_TESTS();
    ox_test::remove_run_folders();
    return rc;
}
