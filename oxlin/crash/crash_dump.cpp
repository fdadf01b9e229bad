// The crash filter, the call stack and the minidump (see crash_dump.h).
#include "oxlin/crash/crash_dump.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <ucontext.h>

#include "oxlin/core/log.h"
#include "oxlin/core/module_names.h"
#include "oxlin/core/report_folder.h"
#include "oxlin/crash/crash_testing.h"
#include "oxlin/crash/type_and_value.h"
#include "oxlin/files/file.h"
#include "oxlin/files/file_system.h"
#include "platform/debug/stack_walk.h"
#include "platform/win32/threads.h"

namespace oxlin {

namespace {

// Bounds the walk, and so the text, when runaway recursion has filled the stack.
constexpr int kMaxFrames = 512;

// Guards the four settings below. Readers copy a value under it and let go before they use it.
std::mutex settings_mutex;
std::string dump_path;
// Used only while dump_path is empty; a path that was set is taken as it is.
std::string dump_suffix;
std::function<void()> walk_hook;
int walk_timeout_ms = 5000;

// What the walker has written so far; shared with it, so that an abandoned walker never touches freed memory or
// the log stream.
struct WalkShared {
    // Guards done and text. The context is filled before the walker starts and needs no lock.
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    std::string text;
    CONTEXT context{};
};

// One line of the stack, such as "name(type = v0(v1), type);", where the value parts appear only
// when the description has them.
std::string frame_line(const platform::debug::Frame& frame)
{
    std::ostringstream line;
    if (frame.has_symbol) {
        line << frame.function;
    } else {
        char address[32];
        // At least eight digits: 0x1234 prints as 0x00001234, while longer addresses print in
        // full.
        std::snprintf(address, sizeof address, "0x%08llX", static_cast<unsigned long long>(frame.pc));
        line << address;
    }
    line << "(";
    bool first = true;
    for (const auto& parameter : frame.parameters) {
        if (!first)
            line << ", ";
        first = false;
        TypeAndValue description(parameter);
        line << description.text();
        const auto& values = description.values();
        if (!values.empty()) {
            line << " = " << values[0];
            if (values.size() > 1)
                line << "(" << values[1] << ")";
        }
    }
    line << ");";
    return line.str();
}

// Runs on its own thread. The pointer is taken by value, so the shared state lives until the
// walker ends, even if the waiting side has left.
void walk(std::shared_ptr<WalkShared> shared)
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(settings_mutex);
        hook = walk_hook;
    }
    // Called without the lock, so the hook may block or change the settings itself.
    if (hook)
        hook();
    // Locks for one piece at a time, so that a waiter that gives up can still take the lines
    // finished so far.
    auto append = [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->text += text;
    };
    append("\nCallStack:\n\n");
    for (const auto& frame : platform::debug::walk_stack(shared->context, kMaxFrames))
        append(frame_line(frame) + "\n");
    append("\n");
    // done changes under the mutex the waiter sleeps on, so the wake-up cannot be missed.
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->done = true;
    shared->done_changed.notify_all();
}

// The registers getcontext saved, for a walk without an exception.
void context_from(const ucontext_t& uc, CONTEXT& c)
{
    // Unwinding on x86-64 rests on Rip, Rsp and the registers calls preserve: Rbx, Rbp and R12 to
    // R15. R8 to R11, which calls may overwrite, are not copied.
    const greg_t* g = uc.uc_mcontext.gregs;
    c.ContextFlags = CONTEXT_FULL;
    c.Rax = static_cast<DWORD64>(g[REG_RAX]);
    c.Rbx = static_cast<DWORD64>(g[REG_RBX]);
    c.Rcx = static_cast<DWORD64>(g[REG_RCX]);
    c.Rdx = static_cast<DWORD64>(g[REG_RDX]);
    c.Rsi = static_cast<DWORD64>(g[REG_RSI]);
    c.Rdi = static_cast<DWORD64>(g[REG_RDI]);
    c.Rbp = static_cast<DWORD64>(g[REG_RBP]);
    c.Rsp = static_cast<DWORD64>(g[REG_RSP]);
    c.R12 = static_cast<DWORD64>(g[REG_R12]);
    c.R13 = static_cast<DWORD64>(g[REG_R13]);
    c.R14 = static_cast<DWORD64>(g[REG_R14]);
    c.R15 = static_cast<DWORD64>(g[REG_R15]);
    c.Rip = static_cast<DWORD64>(g[REG_RIP]);
}

} // namespace

namespace testing {
void set_minidump_path(const std::string& path)
{
    std::lock_guard<std::mutex> lock(settings_mutex);
    dump_path = path;
}
void set_minidump_suffix(const std::string& suffix)
{
    std::lock_guard<std::mutex> lock(settings_mutex);
    dump_suffix = suffix;
}
void set_walk_hook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(settings_mutex);
    walk_hook = std::move(hook);
}
void set_walk_timeout_ms(int ms)
{
    std::lock_guard<std::mutex> lock(settings_mutex);
    walk_timeout_ms = ms;
}
} // namespace testing

// The filter holds for the whole process; the one installed before is neither kept nor called.
void install_crash_filter() { SetUnhandledExceptionFilter(crash_filter); }

// Whatever write_minidump returns, the search goes on, so the crash takes its usual course
// afterwards.
LONG crash_filter(EXCEPTION_POINTERS* pointers)
{
    write_minidump(pointers);
    return EXCEPTION_CONTINUE_SEARCH;
}

std::string minidump_file_name()
{
    std::lock_guard<std::mutex> lock(settings_mutex);
    return dump_path;
}

// A second thread walks the stack while this one waits, so that a walk that hangs costs no more
// than the timeout. Only this thread touches out.
void write_call_stack(const StackWalkContext& context, std::ostream& out)
{
    auto shared = std::make_shared<WalkShared>();
    // Without an exception the walk starts here, in a frame that stays intact while this thread waits.
    ucontext_t here;
    if (context.context) {
        // A copy, because an abandoned walker may still read it after the caller's record is gone.
        shared->context = *context.context;
    } else {
        getcontext(&here);
        context_from(here, shared->context);
    }
    int timeout_ms;
    {
        std::lock_guard<std::mutex> lock(settings_mutex);
        timeout_ms = walk_timeout_ms;
    }
    std::thread(walk, shared).detach();
    std::string text;
    bool done;
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        // The predicate covers a walker that finishes before the wait begins as well as spurious
        // wake-ups; the result is false only if done is still unset at the timeout.
        done = shared->done_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return shared->done; });
        // Copied under the lock, so that the slow writing to out does not hold up the walker.
        text = shared->text;
    }
    out << text;
    // A walk that has not ended is abandoned (never killed: it may hold the allocator's or the loader's locks);
    // what it wrote so far stays, and it writes nothing more.
    if (!done)
        out << std::endl << "CallStack - log timeout error ( " << timeout_ms << " ms )" << std::endl;
    out.flush();
}

// For a call on the thread that crashed; from another thread, pass the crashed thread's id to the
// version below.
bool write_minidump(EXCEPTION_POINTERS* pointers) { return write_minidump(pointers, GetCurrentThreadId()); }

// Logs the call stack first and writes the dump afterwards, so the stack is in the log even when
// the dump file cannot be opened. Without a set path, "game" and the suffix "_1" give "game_1.dmp"
// in the report folder.
bool write_minidump(EXCEPTION_POINTERS* pointers, DWORD thread_id)
{
    std::string name = minidump_file_name();
    if (name.empty()) {
        PathBuffer base;
        std::string suffix;
        {
            std::lock_guard<std::mutex> lock(settings_mutex);
            suffix = dump_suffix;
        }
        // A bare name would go beside the executable: the dump goes to the run's report folder instead.
        name = report_file((get_module_base_name(base) > 0 ? std::string(base.c_str()) : std::string("minidump")) +
                           suffix + ".dmp");
    }

    StackWalkContext context;
    // Without exception pointers the context stays null, and write_call_stack walks the calling
    // thread instead.
    context.context = pointers ? pointers->ContextRecord : nullptr;
    if (LogStream* log = default_log_stream())
        write_call_stack(context, *log);

    File file;
    if (!open_fallback(file, name.c_str(), open_out | open_truncate | open_binary))
        return false;
    // FALSE says that the pointers belong to this process's own address space. The structure is
    // passed on only when there is an exception.
    MINIDUMP_EXCEPTION_INFORMATION information{thread_id, pointers, FALSE};
    BOOL ok = MiniDumpWriteDump(nullptr, GetCurrentProcessId(), file.handle(), MiniDumpNormal,
                                pointers ? &information : nullptr, nullptr, nullptr);
    file.close();
    return ok == TRUE;
}

} // namespace oxlin
