/*
 * Crashes forked children on purpose and checks what an unhandled-exception filter was told and
 * how the process then died. crash_in_child installs the filter in the child and triggers one kind
 * of crash; the filter sends a record through a pipe, and the parent returns the records with the
 * wait status for the tests to compare. Filter and child share file-level variables that have to
 * be set before the crash: the page before the fork, the rest in the child. Further tests cover
 * the stack-walk helpers and a separate program that crashes inside the allocator, judged by the
 * report file it leaves.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/debug/stack_walk.h"
#include "platform/win32/debug.h"

namespace {

// Travels through the pipe as raw bytes, which works because parent and child are the same program
// and share one layout.
struct Seen {
    DWORD code;
    DWORD parameters;
    ULONG_PTR info0, info1;
    std::uint64_t address, rip;
};

int report_fd = -1;
// Keeps its value after crash_in_child has unmapped the page, so a test can still compare the
// address with the reported one, but must not read through it.
void* read_only_page = nullptr;
bool fault_inside = false;

LONG recording_filter(EXCEPTION_POINTERS* pointers)
{
    // Both information words are copied whatever NumberParameters says, so a test has to check the
    // count before it relies on them.
    Seen seen{pointers->ExceptionRecord->ExceptionCode,
              pointers->ExceptionRecord->NumberParameters,
              pointers->ExceptionRecord->ExceptionInformation[0],
              pointers->ExceptionRecord->ExceptionInformation[1],
              reinterpret_cast<std::uint64_t>(pointers->ExceptionRecord->ExceptionAddress),
              pointers->ContextRecord->Rip};
    // The record goes out before the deliberate second fault, so it survives that fault. A failed
    // write ends the child by a normal exit, which the parent's WIFSIGNALED check catches.
    if (write(report_fd, &seen, sizeof seen) != sizeof seen)
        _exit(3);
    if (fault_inside)
        *static_cast<volatile int*>(read_only_page) = 2;
    return EXCEPTION_CONTINUE_SEARCH;
}

// The other thread faults after 50 ms and this filter sleeps for 200 ms, so the second crash falls
// about 150 ms before the first record is written.
LONG slow_recording_filter(EXCEPTION_POINTERS* pointers)
{
    // Long enough for a second thread to crash while this one reports.
    usleep(200000);
    return recording_filter(pointers);
}

enum class Crash { write_read_only, divide, abort, trap, fault_in_filter, two_threads };

// Runs the crash in a child; returns its wait status and what the filter saw (each call of the filter).
int crash_in_child(Crash crash, std::vector<Seen>& seen)
{
    int pipe_fds[2];
    EXPECT_EQ(pipe(pipe_fds), 0);
    // Mapped before the fork, so the child inherits the page at the same address and the parent
    // knows which address the fault must name.
    read_only_page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        report_fd = pipe_fds[1];
        fault_inside = crash == Crash::fault_in_filter;
        SetUnhandledExceptionFilter(crash == Crash::two_threads ? slow_recording_filter : recording_filter);
        switch (crash) {
        case Crash::write_read_only:
        case Crash::fault_in_filter:
            *static_cast<volatile int*>(read_only_page) = 1;
            break;
        case Crash::divide: {
            // An integer division by zero by the processor itself.
            int numerator = 1, divisor = 0;
            // Written in assembly because the compiler may fold or drop a division by zero in C++.
            // cltd extends eax into edx, the upper half of the dividend, hence the edx clobber.
            asm volatile("cltd\n\tidivl %1" : "+a"(numerator) : "r"(divisor) : "edx");
            break;
        }
        case Crash::abort:
            std::abort();
        case Crash::trap:
            asm volatile("int3");
            break;
        case Crash::two_threads: {
            std::thread other([] {
                usleep(50000);
                *static_cast<volatile int*>(read_only_page) = 3;
            });
            *static_cast<volatile int*>(read_only_page) = 1;
            other.join();
            break;
        }
        }
        // Reached only when the crash did not end the process. The normal exit fails the parent's
        // signal check, and _exit skips the exit handlers and buffered output copied from the
        // parent.
        _exit(0);
    }
    // While the parent holds a write end the pipe has no end of file, and the loop below would
    // block for ever after the child's death.
    close(pipe_fds[1]);
    Seen one;
    while (read(pipe_fds[0], &one, sizeof one) == sizeof one)
        seen.push_back(one);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    munmap(read_only_page, 4096);
    return status;
}

TEST(CrashFilter, WriteToReadOnlyMemoryIsAnAccessViolation)
{
    std::vector<Seen> seen;
    int status = crash_in_child(Crash::write_read_only, seen);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(seen[0].parameters, 2u);
    EXPECT_EQ(seen[0].info0, 1u); // a write
    EXPECT_EQ(seen[0].info1, reinterpret_cast<ULONG_PTR>(read_only_page));
    EXPECT_NE(seen[0].rip, 0u);
    // For a fault, the exception's address is the instruction that caused it, not the memory it
    // touched; that one is in info1.
    EXPECT_EQ(seen[0].address, seen[0].rip);
}

TEST(CrashFilter, CodesBySignal)
{
    const struct {
        Crash crash;
        int signal;
        DWORD code;
    } table[] = {{Crash::divide, SIGFPE, EXCEPTION_INT_DIVIDE_BY_ZERO},
                 {Crash::abort, SIGABRT, STATUS_FATAL_APP_EXIT},
                 {Crash::trap, SIGTRAP, EXCEPTION_BREAKPOINT}};
    for (const auto& row : table) {
        std::vector<Seen> seen;
        int status = crash_in_child(row.crash, seen);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), row.signal);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].code, row.code);
    }
}

TEST(CrashFilter, AFaultInsideTheFilterNeverReentersIt)
{
    std::vector<Seen> seen;
    int status = crash_in_child(Crash::fault_in_filter, seen);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // The filter writes its record first and faults afterwards, so being entered again would show
    // up as a second record.
    EXPECT_EQ(seen.size(), 1u);
}

TEST(CrashFilter, ASecondCrashingThreadWaitsForTheFirstReport)
{
    std::vector<Seen> seen;
    int status = crash_in_child(Crash::two_threads, seen);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // One record means the second thread's crash did not get as far as writing its own before the
    // process ended.
    EXPECT_EQ(seen.size(), 1u);
}

TEST(StackWalk, ReadsMemoryWithoutFaulting)
{
    int value = 17, out = 0;
    EXPECT_TRUE(platform::debug::read_memory(reinterpret_cast<std::uint64_t>(&value), &out, sizeof out));
    EXPECT_EQ(out, 17);
    // Address 0 has to come back as false; a plain read there would kill the test program.
    EXPECT_FALSE(platform::debug::read_memory(0, &out, sizeof out));
    // Names come back demangled and without their parameter list, so foo(int) becomes foo. A name
    // that is not mangled stays as it is, except that a version suffix starting at @@ is cut off.
    EXPECT_EQ(platform::debug::function_name_of("_ZN5oxlin4math3fooEi"), "oxlin::math::foo");
    EXPECT_EQ(platform::debug::function_name_of("_ZN12_GLOBAL__N_15localEv"), "(anonymous namespace)::local");
    EXPECT_EQ(platform::debug::function_name_of("main"), "main");
    EXPECT_EQ(platform::debug::function_name_of("__libc_start_main@@GLIBC_2.34"), "__libc_start_main");
}

} // namespace

namespace {

// Waits (bounded) for the child; its wait status, or -1 after killing it when it hangs.
int wait_or_kill(pid_t pid)
{
    // 3000 rounds of 10 ms give the child about 30 seconds.
    for (int i = 0; i < 3000; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string read_text(const std::string& path)
{
    std::string text;
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, in))
            text += buffer;
        std::fclose(in);
    }
    return text;
}

} // namespace

// The C library aborts inside free(), holding its arena's lock: the handler allocates nothing, the reporter (a
// fresh process) gets the record and the crashed program ends by its signal instead of hanging. Without a reporter
// program the handler still leaves the exception's line.
TEST(CrashReporter, ACrashInsideTheAllocatorIsReported)
{
    // A null mode ends execl's argument list early, so that child sees only the output path; the
    // other row adds one more argument.
    const struct {
        const char* mode;
        const char* report_head;
    } table[] = {{nullptr, "code 0x40000015 signal 6 thread "},
                 {"--lost-reporter", "Exception: (code 0x40000015) at address "}};
    for (const auto& row : table) {
        // mkdtemp writes the real name over the X's, so this must be a writable array, made anew
        // on each pass.
        char folder[] = "/tmp/malloc_crash_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string out = std::string(folder) + "/report.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            execl(OX_MALLOC_CRASH_CHILD_PATH, OX_MALLOC_CRASH_CHILD_PATH, out.c_str(), row.mode,
                  static_cast<char*>(nullptr));
            _exit(100);
        }
        const int status = wait_or_kill(pid);
        ASSERT_NE(status, -1) << "the crash handler hung on the allocator's lock";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
        const std::string report = read_text(out);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The thread number or address that follows varies from run to run. A missing
        // report reads as empty text and fails here.
        EXPECT_EQ(report.rfind(row.report_head, 0), 0u) << report;
        std::remove(out.c_str());
        rmdir(folder);
    }
}
