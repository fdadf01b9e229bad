/*
 * Runs a separate program that crashes on purpose, then checks how it died and what it left
 * behind: a log with a call stack and a minidump. The child is forked, executed and polled until
 * it ends; the log and dump are then read whole into strings and decoded at fixed offsets. The
 * tests share the same output names, so old dumps are removed before a run and the runs must not
 * overlap.
 */
#include <gtest/gtest.h>

#include <elf.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "oxlin/core/report_folder.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kChild = OX_CRASH_CHILD_PATH;

// A file that can't be opened gives an empty string, so a missing log or dump shows up as a failed
// content check in the caller.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the child in `folder` and returns its wait status (bounded: a child still alive after 60 s is killed).
int run_child(const std::string& mode, const fs::path& folder)
{
    pid_t pid = fork();
    if (pid == 0) {
        // Failures before the child program starts leave through _exit, so the forked copy doesn't
        // run the test program's exit handlers. Codes 100 and 101 are normal exits, which the
        // callers' WIFSIGNALED checks reject.
        if (chdir(folder.c_str()) != 0)
            _exit(100);
        // Set only in the forked process: an address sanitizer build would otherwise take the
        // signals itself before the program's crash filter sees them.
        setenv("ASAN_OPTIONS", "handle_segv=0:handle_abort=0:detect_leaks=0:allow_user_segv_handler=1", 1);
        execl(kChild.c_str(), kChild.c_str(), mode.c_str(), static_cast<char*>(nullptr));
        _exit(101);
    }
    int status = 0;
    for (int i = 0; i < 6000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(10000);
    }
    // The status then reports SIGKILL, which still counts as death by signal; the callers'
    // WTERMSIG comparison is what tells a hang from the expected crash.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

fs::path child_log() { return fs::path(kChild).replace_extension(".log"); }
// A bare dump name goes to the report folder (the per-user root in a run that names none), never beside the
// executable.
fs::path child_dump() { return oxlin::report_file(fs::path(kChild).filename().replace_extension(".dmp").string()); }
fs::path child_prev_dump()
{
    return oxlin::report_file(fs::path(kChild).filename().replace_extension(".prev.dmp").string());
}

// Reads past the end give a zero value instead of failing, so a truncated file ends in wrong
// values or zero counts. The copy through memcpy allows offsets that aren't aligned for T.
template <typename T>
T at(const std::string& bytes, std::size_t offset)
{
    T v{};
    if (offset + sizeof v <= bytes.size())
        std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Walks the note sections and returns the id as raw bytes, not hex, because the dump stores it
// that way too. The result is empty if no such note exists.
std::string elf_build_id(const std::string& elf)
{
    auto header = at<Elf64_Ehdr>(elf, 0);
    for (int i = 0; i < header.e_shnum; ++i) {
        auto section = at<Elf64_Shdr>(elf, header.e_shoff + i * sizeof(Elf64_Shdr));
        if (section.sh_type != SHT_NOTE)
            continue;
        std::size_t p = section.sh_offset, end = p + section.sh_size;
        while (p + sizeof(Elf64_Nhdr) <= end) {
            auto note = at<Elf64_Nhdr>(elf, p);
            // Name and description are padded to four bytes: a length of 5 occupies 8, while 4
            // stays 4. The returned id uses the unpadded length.
            std::size_t name = (note.n_namesz + 3) & ~3u, desc = (note.n_descsz + 3) & ~3u;
            if (note.n_type == NT_GNU_BUILD_ID)
                return elf.substr(p + sizeof note + name, note.n_descsz);
            p += sizeof note + name + desc;
        }
    }
    return std::string();
}

struct Stream {
    std::uint32_t size = 0, rva = 0;
};

// Maps a stream's type to its size and file offset. Directory entries are 12 bytes, in the order
// type, size, offset: with the directory at 32, entry 2 has its type at 56, its size at 60 and its
// offset at 64.
std::map<std::uint32_t, Stream> streams_of(const std::string& dump)
{
    std::map<std::uint32_t, Stream> streams;
    const auto count = at<std::uint32_t>(dump, 8), directory = at<std::uint32_t>(dump, 12);
    for (std::uint32_t i = 0; i < count; ++i)
        streams[at<std::uint32_t>(dump, directory + 12 * i)] = {at<std::uint32_t>(dump, directory + 12 * i + 4),
                                                                at<std::uint32_t>(dump, directory + 12 * i + 8)};
    return streams;
}

// The length prefix counts bytes of two-byte characters, so 34 means 17 characters. Only the low
// byte of a character is kept, which suits plain ASCII names.
std::string dump_string(const std::string& dump, std::uint32_t rva)
{
    std::string text;
    const auto length = at<std::uint32_t>(dump, rva);
    for (std::uint32_t i = 0; i < length / 2; ++i)
        text += static_cast<char>(at<std::uint16_t>(dump, rva + 4 + 2 * i));
    return text;
}

TEST(CrashChild, NullWriteDiesBySignalWithCallStackAndDump)
{
    ox_test::TempDir dir;
    const fs::path folder = dir.path();
    // Both files must be gone first: the dump checked below has to come from this run, and the
    // previous one may appear only after the second run.
    fs::remove(child_dump());
    fs::remove(child_prev_dump());
    int status = run_child("segv", folder);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const std::string log = read_file(child_log());
    EXPECT_NE(log.find("CallStack:"), std::string::npos) << log;
    // The expected text stops at "0x" because the address varies; the loop below steps over its
    // upper-case hex digits and the check resumes at the vector's value.
    const std::string frame = "crash_with(int depth = 7, char* tag = \"boom\", Vector3I* where = 0x";
    const std::size_t line = log.find(frame);
    ASSERT_NE(line, std::string::npos) << log;
    std::size_t p = line + frame.size(), digits = 0;
    while (p < log.size() && std::isxdigit(static_cast<unsigned char>(log[p])) && !std::islower(log[p]))
        ++p, ++digits;
    EXPECT_GE(digits, 8u);
    EXPECT_EQ(log.substr(p, 14), "({1, 2, 3}));\n") << log.substr(line, 120);
    // Its caller follows (a reference parameter has no description: its text stays empty).
    EXPECT_NE(log.find("call_crash(, long id = 42);", line), std::string::npos) << log;

    const std::string dump = read_file(child_dump());
    ASSERT_GE(dump.size(), 32u);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_EQ(at<std::uint32_t>(dump, 4) & 0xFFFF, 0xA793u);
    auto streams = streams_of(dump);
    // Streams 3, 4, 6 and 7 are read below as threads, modules, exception and system information.
    // Checking their presence first matters because operator[] would silently add an empty entry
    // at offset 0.
    ASSERT_TRUE(streams.count(3) && streams.count(4) && streams.count(5) && streams.count(6) && streams.count(7));
    EXPECT_EQ(at<std::uint16_t>(dump, streams[7].rva), 9);            // AMD64
    EXPECT_EQ(at<std::uint32_t>(dump, streams[7].rva + 20), 0x8201u); // Linux
    const std::uint32_t exception = streams[6].rva;
    const auto thread_id = at<std::uint32_t>(dump, exception);
    EXPECT_EQ(at<std::uint32_t>(dump, exception + 8), std::uint32_t(SIGSEGV)); // a Linux dump names the signal
    // This is the address stored in the exception record; the thread's saved instruction pointer
    // must equal it.
    const auto rip = at<std::uint64_t>(dump, exception + 24);
    EXPECT_EQ(at<std::uint32_t>(dump, streams[3].rva), 1u);
    EXPECT_EQ(at<std::uint32_t>(dump, streams[3].rva + 4), thread_id);
    // The first 4 skips the thread count in front of the records; 44 is the context offset's place
    // within the first record.
    const auto context_rva = at<std::uint32_t>(dump, streams[3].rva + 4 + 44);
    EXPECT_EQ(at<std::uint64_t>(dump, context_rva + 0xF8), rip);     // CONTEXT.Rip
    EXPECT_GT(at<std::uint32_t>(dump, streams[3].rva + 4 + 32), 0u); // stack bytes

    // The module holding the faulting address is the program, with its build id.
    const std::string build_id = elf_build_id(read_file(kChild));
    ASSERT_FALSE(build_id.empty());
    bool found = false;
    const auto modules = at<std::uint32_t>(dump, streams[4].rva);
    for (std::uint32_t i = 0; i < modules; ++i) {
        const std::uint32_t m = streams[4].rva + 4 + 108 * i;
        const auto base = at<std::uint64_t>(dump, m);
        const auto size = at<std::uint32_t>(dump, m + 8);
        // The module's range excludes its end, so an address equal to base plus size belongs to
        // whatever follows.
        if (rip < base || rip >= base + size)
            continue;
        found = true;
        EXPECT_EQ(fs::path(dump_string(dump, at<std::uint32_t>(dump, m + 20))).filename(), "oxlin_crash_child");
        const auto cv_size = at<std::uint32_t>(dump, m + 76), cv_rva = at<std::uint32_t>(dump, m + 80);
        EXPECT_EQ(dump.substr(cv_rva, 4), "LEpB");
        EXPECT_EQ(dump.substr(cv_rva + 4, cv_size - 4), build_id);
    }
    EXPECT_TRUE(found);

    // The debugger check is skipped where lldb isn't installed, so the test doesn't depend on it.
    if (std::system("command -v lldb > /dev/null 2>&1") == 0) {
        const std::string command = "cd '" + folder.string() + "' && timeout 60 lldb --batch -x -c '" +
                                    child_dump().string() + "' -o bt > lldb.txt 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const std::string bt = read_file(folder / "lldb.txt");
        EXPECT_NE(bt.find("crash_with"), std::string::npos) << bt;
    }

    // A second dump keeps the first aside.
    status = run_child("segv", folder);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(fs::exists(child_dump()));
    EXPECT_TRUE(fs::exists(child_prev_dump()));
}

TEST(CrashChild, AbortDiesBySignalWithItsCode)
{
    ox_test::TempDir dir;
    fs::remove(child_dump());
    int status = run_child("abort", dir.path());
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::string log = read_file(child_log());
    EXPECT_NE(log.find("CallStack:"), std::string::npos);
    // The id 42 arrives as the unsigned count. The double is printed as "float" because the type
    // name comes from the basic type code, not from the size.
    EXPECT_NE(log.find("abort_with(UINT count = 42, float ratio = 0.5, bool flag = true);"), std::string::npos) << log;
    const std::string dump = read_file(child_dump());
    auto streams = streams_of(dump);
    ASSERT_TRUE(streams.count(6));
    EXPECT_EQ(at<std::uint32_t>(dump, streams[6].rva + 8), std::uint32_t(SIGABRT));
}

} // namespace
