/*
 * Tests the threads, events, mutexes, critical sections, interlocked operations and thread-local
 * slots of a Win32-style layer running on a POSIX system. Tests within one process use short timed
 * waits to show that something blocks and long ones to show that it is released. The named mutex
 * tests fork real processes and order their steps with pipes, where one byte says that a side has
 * reached a certain point. Those children leave through _exit, so they do not run on into the rest
 * of the test program.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/files/paths.h"
#include "platform/win32.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, rounded down, on a clock that does not go backwards.
long long ms_since(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Shared between a test and a thread running gated. The manual-reset event starts unsignaled and
// holds the routine until the test sets it. The Gate must outlive that thread, since the routine
// works through a pointer to it and the destructor closes the event.
struct Gate {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> seen_id{0};
    std::atomic<int> runs{0};
    ~Gate() { CloseHandle(go); }
};

// Records its thread id and counts the run before waiting, so a test can tell "not started" from
// "started but held". The 42 is there to be found as the exit code.
DWORD gated(LPVOID p)
{
    auto* gate = static_cast<Gate*>(p);
    gate->seen_id = GetCurrentThreadId();
    ++gate->runs;
    WaitForSingleObject(gate->go, INFINITE);
    return 42;
}

TEST(Threads, RunWaitAndExitCode)
{
    Gate gate;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, gated, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);

    const auto t0 = Clock::now();
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    // 45 instead of 50 leaves room for rounding down and timer granularity.
    EXPECT_GE(ms_since(t0), 45);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    // A running thread reports STILL_ACTIVE, which is 259 and so cannot be confused with the
    // routine's 42.
    EXPECT_EQ(code, STILL_ACTIVE);

    SetEvent(gate.go);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // The id given to the creator must be the one the thread sees for itself. The wait above has
    // already ended the thread, so its store is complete.
    EXPECT_EQ(gate.seen_id.load(), id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(thread));
    // The handle is dead once closed: a wait on it fails at once instead of timing out.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Threads, SuspendedThreadsRunOnlyWhenResumed)
{
    Gate gate;
    // Opened before the thread exists, so the suspension is the one thing left that can hold the
    // routine back.
    SetEvent(gate.go);
    HANDLE thread = CreateThread(nullptr, 0, gated, &gate, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
    EXPECT_EQ(gate.runs.load(), 0);
    // The call returns the previous mask, so nonzero means success. Affinity and priority must be
    // accepted while the thread is still suspended.
    EXPECT_EQ(SetThreadAffinityMask(thread, 1) != 0, true);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    // ResumeThread returns the suspend count from before the call: 1 means that this call set the
    // thread going.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(gate.runs.load(), 1);
    CloseHandle(thread);

    // Closed before it was ever resumed: the routine never runs.
    Gate never;
    HANDLE dropped = CreateThread(nullptr, 0, gated, &never, CREATE_SUSPENDED, nullptr);
    CloseHandle(dropped);
    // Gives a thread started by mistake time to show itself, while the Gate it would use is still
    // alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(never.runs.load(), 0);
}

// ExitThread does not return, which is why there is no return value; its argument becomes the exit
// code.
DWORD exits_early(LPVOID) { ExitThread(7); }

TEST(Threads, ExitThreadSetsTheExitCode)
{
    HANDLE thread = CreateThread(nullptr, 0, exits_early, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
}

TEST(Threads, PrioritiesAreKeptPerThreadAndCheckedForRange)
{
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
    int other = -99;
    // A new thread starts at normal priority and does not inherit the raised one. The -99 above is
    // no valid result, so a thread that failed to write would be noticed.
    std::thread([&] { other = GetThreadPriority(GetCurrentThread()); }).join();
    EXPECT_EQ(other, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    // 5 lies between THREAD_PRIORITY_HIGHEST, 2, and THREAD_PRIORITY_TIME_CRITICAL, 15, and is
    // refused; the test then puts the normal priority back for the tests that follow.
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);

    // The class belongs to the whole process, so the old one is kept and restored at the end.
    const DWORD old_class = GetPriorityClass(GetCurrentProcess());
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), REALTIME_PRIORITY_CLASS);
    SetPriorityClass(GetCurrentProcess(), old_class);
}

TEST(Events, AutoResetReleasesOneWaiterManualResetStaysSignaled)
{
    // Auto-reset and signaled from the start: the first wait succeeds and takes the signal, so the
    // second times out.
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);

    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(manual);
    });
    EXPECT_EQ(WaitForSingleObject(manual, 5000), WAIT_OBJECT_0);
    setter.join();
    // A successful wait leaves a manual-reset event signaled until ResetEvent.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // Any: the index of the first signaled one. All: only when every one is signaled.
    HANDLE both[2] = {automatic, manual};
    SetEvent(manual);
    // The automatic event at index 0 is unsignaled and the manual one at index 1 is signaled, so
    // the result is WAIT_OBJECT_0 + 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
    SetEvent(automatic);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT); // consumed by the wait for all

    // A count of zero is an error, not a wait that is already satisfied.
    EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
    CloseHandle(automatic);
    CloseHandle(manual);
}

TEST(Events, NamedEventsAreSharedInTheProcess)
{
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "OxlinTestEvent");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // A second create with the same name succeeds but opens the existing event. The last error is
    // the sole sign of that, so it has to be read straight after the create.
    HANDLE b = CreateEventA(nullptr, TRUE, FALSE, "OxlinTestEvent");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    SetEvent(a);
    // The signal set through one handle is seen through the other, as both stand for one event.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(Mutexes, OwnedReentrantlyByOneThread)
{
    // Created already owned, so the hold count is 1 and the wait below makes it 2. It takes two
    // releases before another thread can get in.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // the owner enters again
    DWORD other = 0;
    std::thread([&] {
        other = WaitForSingleObject(mutex, 20);
        EXPECT_FALSE(ReleaseMutex(mutex));
        // The last error is kept per thread, so it must be read in the thread whose release
        // failed.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);

    EXPECT_TRUE(ReleaseMutex(mutex));
    std::thread([&] { other = WaitForSingleObject(mutex, 20); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT); // still held once
    EXPECT_TRUE(ReleaseMutex(mutex));
    // The count went from 2 to 1 to 0; a third release has nothing to give back and fails.
    EXPECT_FALSE(ReleaseMutex(mutex));
    std::thread([&] {
        other = WaitForSingleObject(mutex, 1000);
        // Ownership belongs to the thread that waited, so the release must happen here, before it
        // ends.
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST(Mutexes, ANamedMutexHeldByAnotherProcessIsReported)
{
    const char* name = "Local\\Brackenfold single instance test";
    // Two one-way channels: the child reports on ready that it has tried the name, and the parent
    // tells it on done to finish.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The other instance: takes the name, says so, and holds it until told to end.
        HANDLE theirs = CreateMutexA(nullptr, FALSE, name);
        // The last error is read before another call can change it; 'y' means that the child was
        // the first to create the name.
        const char ok = theirs && GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1)
            _exit(2);
        char byte;
        // Blocks until the parent writes, which keeps the name held meanwhile. The exit code is 0
        // if the byte arrived and 3 if not.
        _exit(read(done[0], &byte, 1) == 1 ? 0 : 3);
    }
    char ok = 0;
    // Waits for the child's report; without it the parent could create the name first.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');

    HANDLE mine = CreateMutexA(nullptr, FALSE, name);
    // A name held elsewhere still gives a handle, so callers must look at the last error to detect
    // another instance.
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Closed before the child ends, so that the create further down starts without a handle left
    // in this process.
    CloseHandle(mine);

    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);

    // Once the other instance has gone, the name is free; a second create in this process shares it.
    mine = CreateMutexA(nullptr, FALSE, name);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The narrow and the wide call must arrive at the same name.
    HANDLE again = CreateMutexW(nullptr, FALSE, L"Local\\Brackenfold single instance test");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(again);
    CloseHandle(mine);
}

// The single-instance name must never lock the player out: a child the holder forked without exec (a message
// box's helper) keeps nothing once the holder is gone, and a process of another program holding the file is not
// another instance.
TEST(Mutexes, OnlyARunningInstanceOfThisProgramHoldsAName)
{
    const char* name = "Local\\Brackenfold stale lock test";
    // ready carries the reports; hold stays open in the test to keep the helper alive.
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        HANDLE theirs = CreateMutexA(nullptr, TRUE, name);
        if (!theirs || GetLastError() != ERROR_SUCCESS)
            _exit(2);
        // Forked after the mutex was taken, so the helper inherits whatever descriptors the holder
        // has open at that moment.
        if (fork() == 0) { // the helper: lives on until the test closes its pipe
            char byte;
            // The helper's own copy of the write end has to go, or its read would not see the end
            // of the pipe when the test closes the last one.
            close(hold[1]);
            (void)!read(hold[0], &byte, 1);
            _exit(0);
        }
        // The holder ends without closing its handle, as a program that stops abruptly would.
        _exit(write(ready[1], "y", 1) == 1 ? 0 : 3);
    }
    close(hold[0]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    int status = -1;
    // From here the holder is gone while the helper still runs, because hold[1] is open in the
    // test. That is the state the next create has to cope with.
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    HANDLE mine = CreateMutexA(nullptr, TRUE, name);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the forked helper kept the name";
    CloseHandle(mine);
    // Closes the last write end: the helper's read returns and it exits.
    close(hold[1]);

    // Another program holds the lock file: a child takes the name, keeps the file open across exec and becomes cat.
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const pid_t other = fork();
    if (other == 0) {
        CreateMutexA(nullptr, TRUE, name);
        // Finds the lock file among the open descriptors by its link target. Setting the
        // descriptor flags to 0 clears close-on-exec, so the file stays open after execl. readlink
        // adds no terminator, so the zeroed buffer is given with one byte less.
        for (int fd = 3; fd < 1024; ++fd) {
            char link[256] = {};
            const std::string entry = "/proc/self/fd/" + std::to_string(fd);
            if (readlink(entry.c_str(), link, sizeof link - 1) > 0 && std::strstr(link, "oxlin-mutex-"))
                fcntl(fd, F_SETFD, 0);
        }
        dup2(input[0], 0);
        // Otherwise cat would hold the write end of its own input and would not end when the test
        // closes the other copy.
        close(input[1]);
        if (write(ready[1], "y", 1) != 1)
            _exit(2);
        // Returns only on failure, in which case the exit code is 3.
        execl("/bin/cat", "cat", static_cast<char*>(nullptr));
        _exit(3);
    }
    close(input[0]);
    // This byte is sent before execl, so it proves that the name was taken but not that cat is
    // running yet; hence the polling below.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    // cat runs once its first read blocks; the lock is checked until it is seen held by cat, within a bound.
    bool held_by_cat = false;
    // At most 500 tries with 10 ms between them, about 5 seconds. /proc/<pid>/exe names the
    // program that the process is running now.
    for (int i = 0; i < 500 && !held_by_cat; ++i) {
        char link[256] = {};
        const std::string entry = "/proc/" + std::to_string(other) + "/exe";
        held_by_cat = readlink(entry.c_str(), link, sizeof link - 1) > 0 && std::strstr(link, "cat");
        if (!held_by_cat)
            usleep(10000);
    }
    ASSERT_TRUE(held_by_cat);
    mine = CreateMutexA(nullptr, TRUE, name);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "another program's lock stopped the start";
    CloseHandle(mine);
    // cat reaches the end of its input and exits, which lets waitpid return.
    close(input[1]);
    ASSERT_EQ(waitpid(other, &status, 0), other);
    for (int fd : {ready[0], ready[1]})
        close(fd);
}

// The name is the player's: two processes with one per-user data folder see each other whatever temporary folder
// each has, two with different data folders do not, the lock lies in the runtime folder (else the data folder),
// and it goes when its holder lets go of it.
TEST(Mutexes, ANameIsKeyedByThePlayersDataFolderAndItsLockFileGoesWithItsHolder)
{
    // The process id keeps runs that share a temporary folder apart.
    const std::string scratch = platform::temp_folder() + "/mutex-key-" + std::to_string(getpid());
    const std::string runtime = scratch + "/runtime", data = scratch + "/data", other_data = scratch + "/other";
    // The two data folders are not made here; 0700 gives access to the owner alone.
    for (const std::string& folder : {scratch, runtime, scratch + "/tmp1", scratch + "/tmp2"})
        mkdir(folder.c_str(), 0700);
    // Returns the lock files in a folder by name. A folder that cannot be opened counts as empty.
    const auto lock_files = [](const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder.c_str())) {
            while (const dirent* entry = readdir(dir))
                if (std::strstr(entry->d_name, "oxlin-mutex-") != nullptr)
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    };
    const char* name = "Local\\Brackenfold profile key test";
    for (const bool with_runtime : {true, false}) {
        // Where the lock file is expected: in the runtime folder when XDG_RUNTIME_DIR is set, else
        // in the data folder.
        const std::string folder = with_runtime ? runtime : data;
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        if (child == 0) {
            // Set after the fork, so these values apply to the child alone; the parent sets its
            // own further down.
            setenv("TMPDIR", (scratch + "/tmp1").c_str(), 1);
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            if (with_runtime)
                setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            else
                unsetenv("XDG_RUNTIME_DIR");
            HANDLE theirs = CreateMutexA(nullptr, TRUE, name);
            const char ok = theirs && GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1)
                _exit(2);
            char byte;
            if (read(done[0], &byte, 1) != 1)
                _exit(3);
            // Closed explicitly before the exit, so the later check covers a holder that lets go
            // of its handle.
            CloseHandle(theirs);
            _exit(0);
        }
        char ok = 0;
        ASSERT_EQ(read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'y');
        // Counted while the child still holds the name: one name makes one lock file.
        EXPECT_EQ(lock_files(folder).size(), 1u) << folder;

        // Another temporary folder, the same data folder: the same player.
        const std::string old_tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        // The parent changes its own environment for the next creates, so the old values are kept
        // and put back at the end of the pass.
        const std::string old_data = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        const std::string old_runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        setenv("TMPDIR", (scratch + "/tmp2").c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        if (with_runtime)
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        // The child used tmp1 and this process uses tmp2, yet the shared data folder must lead
        // both to the same name.
        HANDLE mine = CreateMutexA(nullptr, TRUE, name);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "runtime folder: " << with_runtime;
        CloseHandle(mine);
        // Another player's data folder: another name.
        setenv("XDG_DATA_HOME", other_data.c_str(), 1);
        mine = CreateMutexA(nullptr, TRUE, name);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "runtime folder: " << with_runtime;
        CloseHandle(mine);

        // Sent after both creates, so the child was holding the name during each of them.
        ASSERT_EQ(write(done[1], "x", 1), 1);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(lock_files(folder).empty()) << "the lock file stayed after its holder let go: " << folder;
        for (int fd : {ready[0], ready[1], done[0], done[1]})
            close(fd);
        // An empty saved value removes the variable, because an unset one was saved as empty.
        const auto restore = [](const char* variable, const std::string& value) {
            if (value.empty())
                unsetenv(variable);
            else
                setenv(variable, value.c_str(), 1);
        };
        restore("TMPDIR", old_tmp);
        restore("XDG_DATA_HOME", old_data);
        restore("XDG_RUNTIME_DIR", old_runtime);
    }
    // Nothing of the runs left in the temporary folders.
    EXPECT_TRUE(lock_files(scratch + "/tmp1").empty());
    EXPECT_TRUE(lock_files(scratch + "/tmp2").empty());
    std::filesystem::remove_all(scratch);
}

TEST(CriticalSections, AreReentrantAndExcludeOtherThreads)
{
    CRITICAL_SECTION section;
    InitializeCriticalSectionAndSpinCount(&section, 4000);
    EnterCriticalSection(&section);
    // A second entry by the same thread succeeds, so the section now needs two leaves.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    BOOL other = TRUE;
    std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(other);
    LeaveCriticalSection(&section);
    std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(other); // entered twice, left once
    LeaveCriticalSection(&section);
    std::thread([&] {
        // Whoever enters must leave on the same thread; without the leave, the counting threads
        // below would wait forever.
        other = TryEnterCriticalSection(&section);
        if (other)
            LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(other);

    // Counting under the lock from several threads loses nothing.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&section);
                // Nested on purpose: the inner leave must not let another thread in, or increments
                // of the plain counter could be lost. Four threads of 10000 rounds give 40000.
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
                LeaveCriticalSection(&section);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&section);
}

TEST(Interlocked, ReturnValuesAndAtomicity)
{
    volatile LONG v = 5;
    // Increment and decrement return the new value, while the exchanges return the old one: adding
    // 3 to 9 returns 9 and leaves 12.
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    // The new value comes before the one compared with. Here 12 is compared with 0, so nothing is
    // stored; the next call compares with 12 and stores 1.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12); // no match: unchanged
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);

    int a = 0, b = 0;
    PVOID volatile p = &a;
    EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
    // The pointer holds &b, so comparing it with &a changes nothing, and the returned &b tells the
    // caller so.
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);
    EXPECT_EQ(p, &b);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
    EXPECT_EQ(p, &a);

    volatile LONG shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
                InterlockedIncrement(&shared);
        });
    for (auto& t : threads)
        t.join();
    // Four threads of 20000 increments without a lock; a lost update would leave less than 80000.
    EXPECT_EQ(shared, 80000);
}

TEST(ThreadLocalStorage, ValuesArePerThreadAndFreshSlotsReadZero)
{
    const DWORD index = TlsAlloc();
    ASSERT_NE(index, TLS_OUT_OF_INDEXES);
    int mine = 0, theirs = 0;
    EXPECT_EQ(TlsGetValue(index), nullptr);
    ASSERT_TRUE(TlsSetValue(index, &mine));
    // Both start with values opposite to the expected ones, so a thread that wrote nothing would
    // fail the checks.
    LPVOID seen_before = &mine, seen_after = nullptr;
    std::thread([&] {
        seen_before = TlsGetValue(index);
        TlsSetValue(index, &theirs);
        seen_after = TlsGetValue(index);
    }).join();
    EXPECT_EQ(seen_before, nullptr);
    EXPECT_EQ(seen_after, &theirs);
    EXPECT_EQ(TlsGetValue(index), &mine);

    // The same index handed out again starts empty, in this thread too.
    ASSERT_TRUE(TlsFree(index));
    // A freed index refuses new values until it is allocated again.
    EXPECT_FALSE(TlsSetValue(index, &mine));
    const DWORD again = TlsAlloc();
    // The check for a stale value needs the same index back, so the test stops if another one is
    // handed out.
    ASSERT_EQ(again, index);
    EXPECT_EQ(TlsGetValue(again), nullptr);
    // A null value is also what a failed read returns; the cleared last error marks this one as a
    // genuinely empty slot.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    TlsFree(again);
    EXPECT_FALSE(TlsFree(again));
}

} // namespace
