/*
 * Tests which log entries are admitted and how they look in the file. Ini text sets thresholds in
 * records found by name; an entry that its record rejects is not live, formats nothing and creates
 * no file. The LogIni tests feed ini text and read thresholds back or ask channels whether an
 * entry would be live, while the LogLines tests write to a FileLog and compare its exact bytes.
 * Records are process-wide, so both fixtures reset them first, and the order of making channels,
 * limiting levels and reading ini text matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

#include "oxlin/core/log.h"
#include "oxlin/core/log_testing.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using Thresholds = std::array<int, 3>;
constexpr int MAX = INT_MAX;

// Counts how often it is formatted.
struct Probe {
    // A pointer, so the count can change although the stream operator receives a const Probe.
    int* n;
};
std::ostream& operator<<(std::ostream& out, const Probe& p)
{
    ++*p.n;
    return out;
}

// A value whose formatting writes a log entry of its own.
oxlin::LogChannel* g_noisy_channel = nullptr;
struct Noisy {};
std::ostream& operator<<(std::ostream& out, const Noisy&)
{
    *g_noisy_channel << "inner" << std::endl;
    // The inner entry has ended by now, so this text belongs to the outer one again.
    return out << "value";
}

Thresholds thresholds_of(const char* name)
{
    const oxlin::LogFilter* f = oxlin::find_log_filter(name);
    if (!f)
        return {-1, -1, -1};
    // The first slot is for errors and the second for warnings, as the rows with "e" and "w" below
    // show.
    return {f->threshold[0], f->threshold[1], f->threshold[2]};
}

class LogIni : public ::testing::Test {
protected:
    void SetUp() override
    {
        oxlin::testing::reset_log_filters();
        // Channels made before start-up hold records copied from the open default filter.
        oxlin::log_filter("a");
        oxlin::log_filter("chan");
    }
    void TearDown() override { oxlin::testing::reset_log_filters(); }

    void read(const std::string& text) { oxlin::read_log_ini(dir_.write("game.log.ini", text).c_str()); }

    ox_test::TempDir dir_;
};

struct IniCase {
    const char* what;
    const char* text;
    const char* filter;
    Thresholds expected;
};

TEST_F(LogIni, GrammarAndValues)
{
    // A threshold is the highest level admitted: "-3" stores 2, so levels 0 to 2 pass. "=0" still
    // admits level 0, while "=-*" stores -1 and admits none of them. A level word steers the next
    // value to one slot, so "w=-3" gives {MAX, 2, MAX}. After "error=-3" a plain "=-5" changes
    // just the other two slots, giving {2, 4, 4}. A "[*]" section rewrites existing records, so a
    // named section counts only if it comes later.
    const IniCase cases[] = {
        {"negative number admits one less", "[a]\n-3\n", "a", {2, 2, 2}},
        {"zero is exactly zero", "[a]\n=0\n", "a", {0, 0, 0}},
        {"minus star closes", "[a]\n=-*\n", "a", {-1, -1, -1}},
        {"level word binds the next value", "[a]\nw=-3\n", "a", {MAX, 2, MAX}},
        {"comment keeps the link", "[a]\nwarnings ; note\n=-3\n", "a", {MAX, 2, MAX}},
        {"directive breaks the link", "[a]\nw\n#pragma once\n=-3\n", "a", {2, 2, 2}},
        {"directive without argument takes the next line", "[a]\n#endif\n=-5\n=-7\n", "a", {6, 6, 6}},
        {"link covers one value only", "[a]\nerror=-3\n=-5\n", "a", {2, 4, 4}},
        {"capital word is no level word", "[a]\nWarn=-3\n", "a", {2, 2, 2}},
        {"digits at end of file dropped", "[a]\n=-5", "a", {MAX, MAX, MAX}},
        {"digits with line end applied", "[a]\n=-5\n", "a", {4, 4, 4}},
        {"bare number needs a sign", "[a]\ne 5\n-2\n", "a", {1, 1, 1}},
        {"slash comment", "[a]\n// =-1\n=-4\n", "a", {3, 3, 3}},
        {"single slash drops two characters", "[a]\n/-4\n", "a", {MAX, MAX, MAX}},
        {"quoted section ends at bracket", "[\"a]x\"]\n=-6\n", "a", {5, 5, 5}},
        {"escaped bracket in a name", "[c\\]d]\n=-2\n", "c]d", {1, 1, 1}},
        {"values before a section", "=-2\n", "", {1, 1, 1}},
        {"blank keeps a star name apart", "[* ]\n=-2\n", "* ", {1, 1, 1}},
        {"default section overrides records", "[!]\n=+*\n[*]\n=+*\n[chan]\ne=-1\n", "chan", {0, MAX, MAX}},
        {"later default reopens records", "[chan]\ne=-1\n[*]\n=+*\n", "chan", {MAX, MAX, MAX}},
        {"equals alone gives zero", "[a]\n=\nx\n", "a", {0, 0, 0}},
    };
    for (const IniCase& c : cases) {
        // The framework calls SetUp once per test, not per row; without this call, thresholds of
        // one row would leak into the next.
        SetUp();
        read(c.text);
        EXPECT_EQ(thresholds_of(c.filter), c.expected) << c.what;
    }
}

TEST_F(LogIni, StartUpClosesAndRootOpensNamedChannelsOnly)
{
    ox_test::FileLog log(dir_.str() + "/out.log");
    oxlin::LogChannel named(&log.stream, "Brackenfold.Main", oxlin::log_info, 0);
    oxlin::LogChannel unnamed(&log.stream, oxlin::log_error, 0);
    oxlin::limit_log_levels(7, -2147483647);
    // The given limit is itself excluded, as in the ini file: -2147483647 - 1 is INT_MIN, far
    // below the levels channels use.
    EXPECT_EQ(thresholds_of("!"), (Thresholds{INT_MIN, INT_MIN, INT_MIN}));
    EXPECT_FALSE(named.begin().live());
    EXPECT_FALSE(oxlin::info_log.begin().live());

    read("[!]\n=+*\n");
    EXPECT_TRUE(named.begin().live());
    // Opening "!" reaches a named channel that has no section of its own, but not a channel
    // without a name.
    EXPECT_FALSE(unnamed.begin().live());
    EXPECT_FALSE(oxlin::error_log.begin().live());
}

TEST_F(LogIni, ModifyingOperatorsAreRefused)
{
    try {
        read("[a]\n=-3\n+=4\n");
        FAIL() << "no exception";
    } catch (const oxlin::Exception& e) {
        EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
    // The line before the refused one has already taken effect and is not rolled back.
    EXPECT_EQ(thresholds_of("a"), (Thresholds{2, 2, 2}));
    // Logging works again after the reader gave up.
    ox_test::FileLog log(dir_.str() + "/after.log");
    oxlin::LogChannel channel(&log.stream, "a", oxlin::log_info, 0);
    // The channel is made after the reading and still finds the record: threshold 2 admits level 2
    // and rejects 3.
    EXPECT_TRUE(channel.begin_at(2).live());
    EXPECT_FALSE(channel.begin_at(3).live());
}

TEST_F(LogIni, RejectedEntryFormatsNothingAndMakesNoFile)
{
    const std::string path = dir_.str() + "/never.log";
    ox_test::FileLog log(path);
    oxlin::LogChannel channel(&log.stream, "quiet", oxlin::log_info, 0);
    oxlin::limit_log_levels(7, -2147483647);
    int formatted = 0;
    channel << "text" << Probe{&formatted} << std::endl;
    EXPECT_EQ(formatted, 0);
    // A FileLog knows its path from the start, but the file appears only once there is something
    // to write.
    EXPECT_FALSE(oxlin::file_exists(path.c_str()));
}

// ---- line format ----------------------------------------------------------------------------------------------

class LogLines : public ::testing::Test {
protected:
    void SetUp() override { oxlin::testing::reset_log_filters(); }
    ox_test::TempDir dir_;
};

TEST_F(LogLines, PrefixAndContinuationIndent)
{
    ox_test::FileLog log(dir_.str() + "/lines.log");
    oxlin::LogChannel errors(&log.stream, "name", oxlin::log_error, 0);
    oxlin::LogChannel warnings(&log.stream, "w", oxlin::log_warning, 0);
    oxlin::LogChannel unnamed(&log.stream, oxlin::log_info, 0);

    // A line end does not finish the entry, the end of the statement does. The second line is
    // therefore indented by the 14 characters of "[name] error: ".
    errors << "first" << std::endl << "second " << 42 << std::endl;
    warnings << "one\ntwo" << std::endl;
    unnamed << "plain" << std::endl;
    // Replaces the name for this one entry and keeps the channel's level.
    errors.begin_as("resources") << "missing" << std::endl;
    unnamed << "no line end";

    EXPECT_EQ(log.text(), "[name] error: first\n"
                          "              second 42\n"
                          "[w] warning: one\n"
                          "             two\n"
                          "[] plain\n"
                          "[resources] error: missing\n"
                          "[] no line end");
}

TEST_F(LogLines, LongTextIsWrittenInPiecesWithOnePrefix)
{
    ox_test::FileLog log(dir_.str() + "/long.log");
    oxlin::LogChannel channel(&log.stream, "n", oxlin::log_info, 0);
    const std::string text(10000, 'x');
    channel << text << std::endl;
    // Pieces after the first continue the same line and must get neither prefix nor indent.
    EXPECT_EQ(log.text(), "[n] " + text + "\n");
}

TEST_F(LogLines, NamedEntryUsesItsOwnRecord)
{
    ox_test::FileLog log(dir_.str() + "/named.log");
    oxlin::LogChannel channel(&log.stream, oxlin::log_error, 0);
    oxlin::log_filter("resources")->threshold[0] = -1;
    EXPECT_FALSE(channel.begin_as("resources").live());
    EXPECT_TRUE(channel.begin_as("other").live()); // no record: the default filter
    // This fixture has no TearDown, so the closed record is removed here before other tests run.
    oxlin::testing::reset_log_filters();
}

TEST_F(LogLines, FirstFlushKeepsThePreviousFile)
{
    dir_.write("run.log", "old run\n");
    dir_.write("run.prev.log", "older run\n");
    ox_test::FileLog log(dir_.str() + "/run.log");
    oxlin::LogChannel channel(&log.stream, "n", oxlin::log_info, 0);
    channel << "new run" << std::endl;
    EXPECT_EQ(dir_.read("run.log"), "[n] new run\n");
    // One older file is kept: "old run" moves here and replaces "older run".
    EXPECT_EQ(dir_.read("run.prev.log"), "old run\n");
}

TEST_F(LogLines, BufferWithoutOutputModeDiscards)
{
    // Declared before the stream that uses its address, so it is destroyed after it.
    oxlin::LogFileBuf buffer;
    const std::string path = dir_.str() + "/trace.log";
    buffer.set_file(path.c_str(), oxlin::open_in);
    oxlin::LogStream stream(&buffer);
    oxlin::LogChannel channel(&stream, "trace", oxlin::log_info, 0);
    channel << "dropped" << std::endl;
    EXPECT_FALSE(oxlin::file_exists(path.c_str()));
}

TEST_F(LogLines, EntryMadeWhileFormattingAnotherDoesNotDeadlock)
{
    ox_test::FileLog log(dir_.str() + "/nested.log");
    oxlin::LogChannel channel(&log.stream, "n", oxlin::log_error, 0);
    g_noisy_channel = &channel;
    channel << "outer " << Noisy{} << " end" << std::endl;
    // The same thread starts the inner entry while the outer one is open. The outer line is broken
    // off, the inner entry gets a full prefix, and the rest of the outer text resumes as a
    // continuation, indented by the 11 characters of "[n] error: ".
    EXPECT_EQ(log.text(), "[n] error: outer \n"
                          "[n] error: inner\n"
                          "           value end\n");
}

TEST_F(LogLines, EntriesOfManyThreadsNeverInterleave)
{
    ox_test::FileLog log(dir_.str() + "/threads.log");
    oxlin::LogChannel channel(&log.stream, "t", oxlin::log_info, 0);
    constexpr int threads = 8, entries = 200;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Each entry has two lines, so the test also notices another thread slipping in
            // between the lines of one entry.
            for (int i = 0; i < entries; ++i)
                channel << "thread " << t << " entry " << i << std::endl << "tail " << t << "/" << i << std::endl;
        });
    for (auto& th : pool)
        th.join();

    std::istringstream in(log.text());
    std::string first, second;
    int count = 0;
    while (std::getline(in, first)) {
        ASSERT_TRUE(std::getline(in, second));
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(first.c_str(), "[t] thread %d entry %d", &t, &i), 2) << first;
        // The scan above ignores anything after the second number, so the line is rebuilt and
        // compared whole to catch foreign text at its end.
        EXPECT_EQ(first, "[t] thread " + std::to_string(t) + " entry " + std::to_string(i));
        // Must carry the same pair of numbers as the line before it.
        EXPECT_EQ(second, "    tail " + std::to_string(t) + "/" + std::to_string(i));
        ++count;
    }
    EXPECT_EQ(count, threads * entries);
}

} // namespace

namespace {

// Channels made before main register their filter records; the linker must not drop them.
TEST(LogRegistrations, CoreChannelsExistBeforeMain)
{
    // The lookup must be the one that does not create a record; log_filter would make the missing
    // one and hide the failure.
    for (const char* name : {"exception", "assertion", "oxlin.io"})
        EXPECT_NE(oxlin::find_log_filter(name), nullptr) << name;
}

} // namespace
