// The start-up and shutdown of the program, each start in a child process: a probe linked as brackenfold is, on
// the data set in a program folder of its own, headless, under the manual clock, with a fresh per-user root,
// registry and temporary folder. An observer reports every step; a frame hook closes the window at the first
// frame (or drives the run first). The starts run side by side while the cases read them one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/app/program_support.h"
#include "tests/support/temp_dir.h"

#if defined(OX_BRACKENFOLD_PATH) && defined(OX_PROBE_PATH)

namespace {

namespace fs = std::filesystem;
using program_test::read_file;
using program_test::replace_file;

using Lines = std::vector<std::string>;

// The application settings the data set ships, with one attribute changed.
std::string shipped_config_with(const fs::path& bin, const std::string& from, const std::string& to)
{
    // The file is read afresh at each call, so changes from an earlier call are not in the result
    // unless they were written back.
    std::string text = read_file(bin / "config" / "config.cfg.xml");
    const std::size_t at = text.find(from);
    // A fatal assertion would need a function returning void, so a missing attribute is only
    // recorded as a failure. The guard below then keeps replace from throwing on npos, and the
    // text is returned unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The options go to the probe after its two fixed arguments. An empty prepare means that the
// program folder is used as it was laid out.
struct Start {
    std::vector<std::string> options;
    // Writes what this start needs into the program folder before it begins.
    std::function<void(const fs::path& bin)> prepare;
};

// The names are the keys by which the cases ask for a run, so a name changed here must be changed
// in the calls of finished() as well. The table is built at the first call and stays the same
// afterwards.
const std::map<std::string, Start>& starts()
{
    static const std::map<std::string, Start> table = {
        {"logos", {{"edit-property=1"}, {}}},
        {"main menu with cheats",
         {{},
          [](const fs::path& bin) {
              std::string text =
                  shipped_config_with(bin, "show_load_progress=\"true\"", "show_load_progress=\"false\"");
              // The second change is made on the text in hand. Another call of shipped_config_with
              // would read the unchanged file again and lose the first change.
              const std::string from = "cheats_enabled=\"false\"";
              text.replace(text.find(from), from.size(), "cheats_enabled=\"true\"");
              replace_file(bin / "config" / "config.cfg.xml", text);
          }}},
        {"windowed, then full screen",
         {{"full-screen=2"},
          [](const fs::path& bin) {
              // The user settings start out as windowed, so that a full-screen value found after
              // the run can only come from the run.
              replace_file(
                  bin / "config" / "config_user.cfg.xml",
                  "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n  <options full_screen=\"false\"/>\n"
                  "</root>\n");
          }}},
        {"update throws, play link",
         {{"throw=2"},
          [](const fs::path& bin) {
              // Apart from this file the start is the same as "update throws", so the two differ
              // only in having a play link. The link points at the local machine.
              replace_file(bin / "play.url", "[InternetShortcut]\nURL=http://127.0.0.1:9/\n");
          }}},
        {"update throws", {{"throw=2"}, {}}},
        {"patches", {{"patch=1"}, {}}},
        {"no patches",
         {{"patch=1"},
          [](const fs::path& bin) {
              // The option is the same as in "patches", so whatever differs between the two runs
              // comes from use_patches alone.
              replace_file(bin / "config" / "config.cfg.xml",
                           shipped_config_with(bin, "use_patches=\"true\"", "use_patches=\"false\""));
          }}},
    };
    return table;
}

// The runs are shared by all cases: the suite starts them together, and finished() waits for one
// and reads its output when a case first asks for it. The cases may therefore run in any order,
// and several may read the same run.
class StartUp : public ::testing::Test {
public:
    // Members are destroyed in reverse order, so the child goes before the two folders it works
    // in. Keep it declared after them.
    struct Run {
        ox_test::TempDir home;
        ox_test::TempDir bin;
        std::unique_ptr<program_test::Child> child;
        bool finished = false;
        // Stays at -1 until the run has been read, so an unread run cannot pass for a successful
        // one.
        int exit_code = -1;
        Lines report;
        std::string log;
        std::string errors;
    };

    // Starts every child and waits for none, so the suite takes about as long as its slowest start
    // and not the sum of them. All of them are started even when only one case is selected.
    static void SetUpTestSuite()
    {
        for (const auto& [name, start] : starts()) {
            auto run = std::make_unique<Run>();
            program_test::lay_out_program_folder(run->bin.path());
            // The log opens only where a ".log.ini" beside the executable says so.
            replace_file(run->bin.path() / "brackenfold.log.ini", "[!]\n=+*\n[*]\n=+*\n");
            // This comes after the folder is laid out, because the functions change files in it,
            // and before the child starts, because the child reads them. Calling an empty
            // std::function would throw, hence the test.
            if (start.prepare)
                start.prepare(run->bin.path());
            // The order matters: the report's path first, then the program's path, then the
            // options of the start.
            std::vector<std::string> args = {(run->home.path() / "report.txt").string(),
                                             (run->bin.path() / "brackenfold").string()};
            args.insert(args.end(), start.options.begin(), start.options.end());
            run->child = std::make_unique<program_test::Child>(OX_PROBE_PATH, run->home, args,
                                                               (run->home.path() / "stderr.txt").string());
            runs()[name] = std::move(run);
        }
    }
    static void TearDownTestSuite() { runs().clear(); }

protected:
    // The start of that name, once it has ended.
    static Run& finished(const std::string& name)
    {
        Run& run = *runs().at(name);
        if (!run.finished) {
            // Set before the wait, so that a start which never ends costs the 120 seconds once and
            // not again in each case that reads it.
            run.finished = true;
            // A failure here does not stop the reading, so the dump of a hanging start still shows
            // how far its report got.
            EXPECT_TRUE(run.child->wait_for_exit(std::chrono::seconds(120))) << name << ": no end";
            run.exit_code = run.child->exit_code();
            // The files are read only after the wait, since the child may write to them until it
            // ends.
            std::istringstream text(read_file(run.home.path() / "report.txt"));
            for (std::string line; std::getline(text, line);)
                run.report.push_back(line);
            run.log = read_file(run.bin.path() / "brackenfold.log");
            run.errors = read_file(run.home.path() / "stderr.txt");
        }
        return run;
    }

    // Keeps the order of the report and drops the five characters of the prefix: "step main loop"
    // becomes "main loop". Searching backwards from position 0 can match only at the start of a
    // line.
    static Lines steps(const Run& run)
    {
        Lines out;
        for (const std::string& line : run.report)
            if (line.rfind("step ", 0) == 0)
                out.push_back(line.substr(5));
        return out;
    }

    // Compares whole lines, so "patches installed" is not found in a report that says "patches
    // installed probe". The patch cases rely on this. It says nothing about where in the report
    // the line stands.
    static bool has(const Run& run, const std::string& line)
    {
        return std::find(run.report.begin(), run.report.end(), line) != run.report.end();
    }

    static std::string dump(const Run& run)
    {
        std::string text;
        for (const std::string& line : run.report)
            text += line + "\n";
        return text + "-- log:\n" + run.log + "-- stderr:\n" + run.errors;
    }

private:
    // Static because gtest makes a new fixture object for each case, while the runs have to
    // outlast them all.
    static std::map<std::string, std::unique_ptr<Run>>& runs()
    {
        static std::map<std::string, std::unique_ptr<Run>> table;
        return table;
    }
};

// Every step of a start on the shipped settings, in the contract order.
const Lines logo_start_up = {"executable folder",
                             "data folder",
                             "log levels",
                             "text property mode",
                             "application",
                             "delayed patch actions",
                             "configuration",
                             "window size",
                             "init",
                             "patches",
                             "icon",
                             "app data folder",
                             "path postfix",
                             "property files",
                             "skin files",
                             "screen size",
                             "main skin",
                             "common skin",
                             "user options",
                             "title",
                             "rasterisers",
                             "start-up file list",
                             "game tables",
                             "close property files",
                             "session",
                             "first screen: logos",
                             "playlist",
                             "main loop",
                             "first frame"};
// Expected both after a normal run and after an update has thrown, so a change to the shutdown
// order is made once, here.
const Lines shutdown_steps = {"reset screens",      "delete session", "empty skin caches", "release screens",
                              "full screen option", "destroy skins",  "empty game cache",  "delete application"};

TEST_F(StartUp, OnTheShippedSettingsTheLogosComeFirstAndCommonWaitsForTheLoadingScreen)
{
    const Run& run = finished("logos");
    EXPECT_EQ(run.exit_code, 0) << dump(run);
    Lines expected = logo_start_up;
    expected.insert(expected.end(), shutdown_steps.begin(), shutdown_steps.end());
    expected.push_back("return");
    // The whole list is compared: 29 steps of start-up, 8 of shutdown and the final "return", 38
    // in all. A step that is missing, repeated or out of place fails.
    EXPECT_EQ(steps(run), expected) << dump(run);
    EXPECT_TRUE(has(run, "common loaded 0")) << dump(run);
    EXPECT_TRUE(has(run, "title Brackenfold")) << dump(run);
    EXPECT_TRUE(has(run, "editing aids 0")) << dump(run);

    // The first screen is logged at its first frame, after its push was applied, with the time from the entry.
    const std::size_t shown = run.log.find("screen shown:");
    const std::size_t first = run.log.find("first screen: logos after ");
    // Has to be fatal: npos is the largest value of its type, so the comparison below would hold
    // if this line were missing from the log. A missing "screen shown:" needs no such check, as
    // npos is then on the left and the comparison fails.
    ASSERT_NE(first, std::string::npos) << run.log;
    EXPECT_LT(shown, first) << run.log;
}

TEST_F(StartUp, WithoutLoadProgressCommonIsLoadedBeforeTheMainMenuAndCheatsMakeTheEditingAids)
{
    const Run& run = finished("main menu with cheats");
    EXPECT_EQ(run.exit_code, 0) << dump(run);
    const Lines got = steps(run);
    // Gives the index of a step, or got.size() when the step did not happen. That value therefore
    // stands for "absent" in the checks below.
    auto at = [&got](const std::string& step) { return std::find(got.begin(), got.end(), step) - got.begin(); };
    ASSERT_LT(at("main skin with Common"), static_cast<long>(got.size())) << dump(run);
    // Equal to the size means that the plain step must not occur. Steps are compared whole, so
    // "main skin with Common" is not mistaken for it.
    EXPECT_EQ(at("main skin"), static_cast<long>(got.size()));
    // The four comparisons form one strict chain. No index exceeds got.size(), so an absent step
    // cannot come before another, and the chain also proves that the first four steps took place.
    EXPECT_LT(at("game tables"), at("editing aids"));
    EXPECT_LT(at("editing aids"), at("session"));
    EXPECT_LT(at("session"), at("first screen: main menu"));
    EXPECT_LT(at("first screen: main menu"), at("first frame"));
    EXPECT_TRUE(has(run, "common loaded 1")) << dump(run);
    EXPECT_TRUE(has(run, "editing aids 1")) << dump(run);
    EXPECT_NE(run.log.find("first screen: main menu after "), std::string::npos) << run.log;
}

TEST_F(StartUp, InstalledPatchesAreLoadedOnlyWhenUsedButTheDelayedMoveAndTheCleaningAreDoneAlways)
{
    const Run& used = finished("patches");
    EXPECT_EQ(used.exit_code, 0) << dump(used);
    EXPECT_TRUE(has(used, "patch moved 1 0 0")) << dump(used);
    EXPECT_TRUE(has(used, "patches installed probe")) << dump(used);
    EXPECT_TRUE(has(used, "overlay patched")) << dump(used);
    // The title is the text at "root/app/@title", here as the patch's overlay of the texts has it.
    EXPECT_TRUE(has(used, "title Brackenfold, patched")) << dump(used);

    const Run& unused = finished("no patches");
    EXPECT_EQ(unused.exit_code, 0) << dump(unused);
    const Lines got = steps(unused);
    // Only the loading step is missing when patches are switched off. The line about the moved
    // patch, checked next, is the same as in the run that uses them.
    EXPECT_EQ(std::count(got.begin(), got.end(), "patches"), 0) << dump(unused);
    EXPECT_TRUE(has(unused, "patch moved 1 0 0")) << dump(unused);
    EXPECT_TRUE(has(unused, "patches installed")) << dump(unused);
    // The trailing space belongs to the line: the label is there with nothing after it, where the
    // other run has "patched".
    EXPECT_TRUE(has(unused, "overlay ")) << dump(unused);
    EXPECT_TRUE(has(unused, "title Brackenfold")) << dump(unused);
}

TEST_F(StartUp, WithoutTheLayoutEditorAChangedPropertyFileIsNotSaved)
{
    // This is the start that is given the edit-property option, which is why it serves here.
    const Run& run = finished("logos");
    EXPECT_TRUE(has(run, "properties closed 1")) << dump(run);
    EXPECT_FALSE(fs::exists(run.bin.path() / "xml")) << "a property file was written beside the program";
}

TEST_F(StartUp, BothCrashFiltersAreInPlaceForTheRunAndTheCoreOneComesBackAfterIt)
{
    const Run& run = finished("logos");
    // The crash handler replaced the core library's filter, which it keeps and puts back at the end.
    EXPECT_TRUE(has(run, "filter crash handler")) << dump(run);
    EXPECT_TRUE(has(run, "filter after core")) << dump(run);
    EXPECT_TRUE(has(run, "crash app 1")) << "the crash handler finds the application\n" << dump(run);
}

TEST_F(StartUp, LibcurlIsSetUpBeforeMain)
{
    // The second call is reached only when the check fails, and it returns the run that has
    // already been read.
    EXPECT_TRUE(has(finished("logos"), "curl at main 1")) << dump(finished("logos"));
}

TEST_F(StartUp, TheWindowShowsTheIconCompiledIntoTheProgram)
{
    const Run& run = finished("logos");
    EXPECT_TRUE(has(run, "icon 1 32x32")) << dump(run);
}

TEST_F(StartUp, AModeSwitchDuringTheRunIsWhatTheNextStartFinds)
{
    const Run& run = finished("windowed, then full screen");
    EXPECT_EQ(run.exit_code, 0) << dump(run);
    // Without this the value found in the options file would prove no switch, since the run might
    // have been full screen from the beginning.
    EXPECT_TRUE(has(run, "windowed 1")) << dump(run);
    const fs::path options = program_test::find_options_file(run.home.path());
    // Fatal because the file is read next. An empty path means that no options file was found
    // under the per-user folder.
    ASSERT_FALSE(options.empty()) << dump(run);
    const std::string text = read_file(options);
    // Either spelling of a true value is accepted, so the case does not depend on how a boolean is
    // written.
    EXPECT_TRUE(text.find("full_screen=\"1\"") != std::string::npos ||
                text.find("full_screen=\"true\"") != std::string::npos)
        << text;
}

TEST_F(StartUp, AnExceptionFromAnUpdateIsReportedOnceAndTheShutdownStillSavesAndOpensThePlayLinkLast)
{
    const Run& run = finished("update throws, play link");
    EXPECT_EQ(run.exit_code, 1) << dump(run);
    Lines boxes;
    for (const std::string& line : run.report)
        if (line.rfind("box ", 0) == 0)
            boxes.push_back(line);
    // Exactly one box, so an exception reported again on its way out fails. It is fatal because
    // the lines below read the first element.
    ASSERT_EQ(boxes.size(), 1u) << dump(run);
    EXPECT_NE(boxes[0].find("the probe's update failed"), std::string::npos) << boxes[0];
    // Titled with the game's name, never with a C++ type name.
    EXPECT_EQ(boxes[0].rfind("box Brackenfold | ", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[0].find("runtime_error"), std::string::npos) << boxes[0];
    // The whole shutdown, then the link, then the end.
    Lines tail = shutdown_steps;
    tail.push_back("play link");
    tail.push_back("return");
    const Lines got = steps(run);
    // With fewer steps than the tail has, the subtraction below would point before the beginning
    // of the list.
    ASSERT_GE(got.size(), tail.size()) << dump(run);
    // Only the last ten steps are compared: the eight of the shutdown, the link and the return.
    // The link must therefore come after the application has been deleted.
    EXPECT_EQ(Lines(got.end() - static_cast<long>(tail.size()), got.end()), tail) << dump(run);
    const fs::path options = program_test::find_options_file(run.home.path());
    ASSERT_FALSE(options.empty()) << dump(run);
    // The run ended with an error, yet the options must have been written.
    EXPECT_NE(read_file(options).find("full_screen"), std::string::npos);
}

TEST_F(StartUp, WithoutAPlayLinkNothingIsOpened)
{
    for (const char* name : {"update throws", "logos", "windowed, then full screen"}) {
        const Run& run = finished(name);
        const Lines got = steps(run);
        EXPECT_EQ(std::count(got.begin(), got.end(), "play link"), 0) << name;
        // back() must not be called on an empty list, so a run without steps is compared as an
        // empty string, which fails and prints the dump.
        EXPECT_EQ(got.empty() ? std::string() : got.back(), "return") << name << "\n" << dump(run);
    }
    // The same code as with a play link, so the 1 comes from the exception and not from the link.
    EXPECT_EQ(finished("update throws").exit_code, 1);
}

TEST_F(StartUp, AHeadlessRunLeavesNoLeakReport)
{
    const Run& run = finished("logos");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors.find("LeakSanitizer"), std::string::npos) << run.errors;
    // Never beside the program: the report lies under the per-user folder, if anywhere.
    EXPECT_FALSE(fs::exists(run.bin.path() / "mem_leaks.txt"));
    fs::path report;
    // Searches the whole per-user folder, so the case holds wherever below it the report is put.
    for (const auto& entry : fs::recursive_directory_iterator(run.home.path()))
        if (entry.path().filename() == "mem_leaks.txt")
            report = entry.path();
    // No report at all is accepted, but one that exists must state that nothing was left unfreed.
    if (!report.empty()) {
        EXPECT_NE(read_file(report).find("Total Unfreed: 0 bytes"), std::string::npos) << read_file(report);
    }
    EXPECT_EQ(run.log.find("Leak "), std::string::npos) << run.log;
}

} // namespace

#endif
