// The unhandled-exception filter over Linux signals: the fault signals are caught on an alternate stack and turned
// into the exception record and x86-64 context that the crash code reads. With a crash reporter registered (see
// crash_reporter.h) the handler itself only makes async-signal-safe calls on fixed buffers.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/debug/crash_reporter.h"
#include "platform/debug/crash_stack.h"
#include "platform/debug/debug_testing.h"
#include "platform/win32/debug.h"

extern char** environ;

namespace {

// Every signal the handler is installed for; each one's codes are named in exception_code.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// The walk, the dump and the report run on this stack when the thread's own is exhausted.
constexpr std::size_t kAltStackSize = 256 * 1024;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> the_filter{nullptr};
std::atomic<bool> handlers_installed{false};
// The thread inside the filter (0: none). A second crash never enters the filter again.
std::atomic<long> filter_owner{0};

long current_tid() { return static_cast<long>(syscall(SYS_gettid)); }

// A worker thread's spare stack: switched off and freed when the thread ends.
struct ThreadAltStack {
    void* memory = nullptr;
    ~ThreadAltStack()
    {
        if (memory == nullptr)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
};
thread_local ThreadAltStack thread_alt_stack;
// The thread's own stack (lowest address and guard size), noted when its spare stack is set up: the handler cannot
// ask for it, as pthread_getattr_np reads a file through the allocator for the main thread.
thread_local std::uintptr_t thread_stack_low = 0;
thread_local std::size_t thread_stack_guard = 0;

void note_thread_stack()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* base = nullptr;
    size_t size = 0, guard = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_getguardsize(&attr, &guard);
    pthread_attr_destroy(&attr);
    thread_stack_low = reinterpret_cast<std::uintptr_t>(base);
    thread_stack_guard = guard;
}

void install_alt_stack()
{
    note_thread_stack();
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= kAltStackSize)
        return;
    void* memory = std::malloc(kAltStackSize);
    if (memory == nullptr)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        std::free(memory);
        return;
    }
    if (current_tid() != static_cast<long>(getpid())) {
        std::free(thread_alt_stack.memory);
        thread_alt_stack.memory = memory;
        return;
    }
    // The main thread's is kept for the life of the process: the handler may run on it at any time, up to the
    // last static destructor. Only the kernel would know the block otherwise, and a leak check at exit would
    // report it.
    static std::mutex kept_lock;
    static std::vector<void*>& kept = *new std::vector<void*>;
    const std::lock_guard<std::mutex> guard(kept_lock);
    kept.push_back(memory);
}

void restore_default(int sig)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

[[noreturn]] void die_by(int sig)
{
    restore_default(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // A fault signal blocked elsewhere or ignored: end as the signal would.
    _exit(128 + sig);
}

// A fault in the guard below the thread's stack, or (for a thread that never noted its stack) just below the
// stack pointer, where only a stack that ran out can fault.
bool in_stack_guard(const void* address, std::uintptr_t stack_pointer)
{
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    if (a <= stack_pointer + 4096 && a + 65536 >= stack_pointer)
        return true;
    const std::uintptr_t low = thread_stack_low;
    if (low == 0)
        return false;
    // The guard lies just below the stack's lowest page; a page of slack covers the main thread's growing stack.
    const std::uintptr_t span = (thread_stack_guard ? thread_stack_guard : 4096) + 65536;
    return a < low + 4096 && a + span >= low;
}

DWORD exception_code(int sig, const siginfo_t* info, std::uintptr_t stack_pointer)
{
    switch (sig) {
    case SIGSEGV:
        return in_stack_guard(info->si_addr, stack_pointer) ? EXCEPTION_STACK_OVERFLOW : EXCEPTION_ACCESS_VIOLATION;
    case SIGTRAP:
        return info->si_code == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
    case SIGBUS:
        return info->si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION
                                                                            : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB:
            return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default:
            return EXCEPTION_FLT_INVALID_OPERATION;
        }
    // SIGABRT: abort(), a failed assertion or the library's own check of the heap.
    default:
        return STATUS_FATAL_APP_EXIT;
    }
}

void fill_context(const ucontext_t* uc, CONTEXT& c)
{
    std::memset(&c, 0, sizeof c);
    const greg_t* g = uc->uc_mcontext.gregs;
    c.ContextFlags = CONTEXT_FULL | CONTEXT_SEGMENTS;
    c.Rax = static_cast<DWORD64>(g[REG_RAX]);
    c.Rcx = static_cast<DWORD64>(g[REG_RCX]);
    c.Rdx = static_cast<DWORD64>(g[REG_RDX]);
    c.Rbx = static_cast<DWORD64>(g[REG_RBX]);
    c.Rsp = static_cast<DWORD64>(g[REG_RSP]);
    c.Rbp = static_cast<DWORD64>(g[REG_RBP]);
    c.Rsi = static_cast<DWORD64>(g[REG_RSI]);
    c.Rdi = static_cast<DWORD64>(g[REG_RDI]);
    c.R8 = static_cast<DWORD64>(g[REG_R8]);
    c.R9 = static_cast<DWORD64>(g[REG_R9]);
    c.R10 = static_cast<DWORD64>(g[REG_R10]);
    c.R11 = static_cast<DWORD64>(g[REG_R11]);
    c.R12 = static_cast<DWORD64>(g[REG_R12]);
    c.R13 = static_cast<DWORD64>(g[REG_R13]);
    c.R14 = static_cast<DWORD64>(g[REG_R14]);
    c.R15 = static_cast<DWORD64>(g[REG_R15]);
    c.Rip = static_cast<DWORD64>(g[REG_RIP]);
    c.EFlags = static_cast<DWORD>(g[REG_EFL]);
    const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    c.SegCs = static_cast<WORD>(segments & 0xFFFF);
    c.SegGs = static_cast<WORD>((segments >> 16) & 0xFFFF);
    c.SegFs = static_cast<WORD>((segments >> 32) & 0xFFFF);
    c.SegSs = static_cast<WORD>((segments >> 48) & 0xFFFF);
    if (c.SegSs == 0)
        c.SegSs = 0x2B; // the user data selector, when the kernel does not save it
    if (uc->uc_mcontext.fpregs) {
        static_assert(sizeof(*uc->uc_mcontext.fpregs) == sizeof(c.FltSave), "fxsave area");
        std::memcpy(c.FltSave, uc->uc_mcontext.fpregs, sizeof c.FltSave);
        c.MxCsr = uc->uc_mcontext.fpregs->mxcsr;
        for (int i = 0; i < 16; ++i)
            std::memcpy(&c.VectorRegister[i], &uc->uc_mcontext.fpregs->_xmm[i], 16);
    }
}

// The registered reporter, in fixed buffers: the path, the argument strings packed one after the other, and the
// argument vector with two free slots for the record's descriptor and the closing null.
struct Reporter {
    static constexpr std::size_t kTextBytes = 16384;
    static constexpr std::size_t kMaxArguments = 62;
    char text[kTextBytes] = {};
    char* argv[kMaxArguments + 2] = {};
    char fd_text[16] = {};
    // Written with the exception's bare line when the reporter cannot report (empty: none).
    char fallback[4096] = {};
    int count = 0;
};
Reporter reporter_storage;
std::atomic<bool> reporter_ready{false};
std::mutex reporter_lock;
// The record the handler fills; only the thread owning the filter touches it.
platform::debug::CrashRecord crash_record;

// The decimal text of a small non-negative number, without the formatting functions (they may allocate).
void format_number(int value, char* out, std::size_t size)
{
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 15);
    std::size_t at = 0;
    while (count > 0 && at + 1 < size)
        out[at++] = digits[--count];
    out[at] = '\0';
}

// Writes "<label>0x<hex digits>" into the buffer at the position, without the formatting functions.
std::size_t put_hex(char* out, std::size_t at, std::size_t size, const char* label, std::uint64_t value, int digits)
{
    for (const char* c = label; *c && at + 1 < size; ++c)
        out[at++] = *c;
    for (int shift = (digits - 1) * 4; shift >= 0 && at + 1 < size; shift -= 4)
        out[at++] = "0123456789abcdef"[(value >> shift) & 0xF];
    out[at] = '\0';
    return at;
}

// When no reporter could report: the exception's code, address and thread, so that the crash is never silent.
void write_fallback_line(const EXCEPTION_RECORD& record)
{
    const char* path = reporter_storage.fallback;
    if (path[0] == '\0')
        return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[160];
    std::size_t at = put_hex(line, 0, sizeof line, "Exception: (code 0x", record.ExceptionCode, 8);
    at = put_hex(line, at, sizeof line, ") at address ",
                 static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress)), 16);
    at = put_hex(line, at, sizeof line, " in thread ", static_cast<std::uint64_t>(current_tid()), 8);
    at = put_hex(line, at, sizeof line, "; the crash reporter did not run\r\n", 0, 0);
    if (write(fd, line, at) < 0) {
        // Nothing more can be done in a crashed process.
    }
    close(fd);
}

// Hands the crash to the reporter: the record into a pipe, the reporter started by exec with the pipe's read end,
// then a wait for it. Only calls that are safe in a signal handler, on the fixed buffers above. True when the
// reporter ran to its end.
bool hand_to_reporter(int sig, const EXCEPTION_RECORD& record, const CONTEXT& context)
{
    platform::debug::CrashRecord& out = crash_record;
    out.magic = platform::debug::kCrashRecordMagic;
    out.signal = sig;
    out.pid = static_cast<std::int32_t>(getpid());
    out.thread_id = static_cast<std::int32_t>(current_tid());
    out.exception = record;
    out.context = context;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // The record is smaller than a pipe's buffer: the write never waits for the reader.
    static_assert(sizeof(platform::debug::CrashRecord) < 4096, "the record fits a pipe's buffer");
    const bool written = write(fds[1], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
    close(fds[1]);
    if (!written) {
        close(fds[0]);
        return false;
    }
    // A crashed game must end when it is told to, while its reporter shows a window: the game's own handlers would
    // turn these signals into a quit event that this stopped program never reads. Straight to the kernel, past any
    // library that wraps signal handling (a thread sanitizer would hold the signal back until the handler returns),
    // and unblocked in this thread, which may be the only one left.
    for (int stop : {SIGTERM, SIGINT, SIGHUP}) {
        struct {
            void (*handler)(int);
            unsigned long flags;
            void (*restorer)();
            unsigned long mask;
        } kernel_action{SIG_DFL, 0, nullptr, 0};
        syscall(SYS_rt_sigaction, stop, &kernel_action, nullptr, sizeof kernel_action.mask);
    }
    const unsigned long stops = (1ul << (SIGTERM - 1)) | (1ul << (SIGINT - 1)) | (1ul << (SIGHUP - 1));
    syscall(SYS_rt_sigprocmask, SIG_UNBLOCK, &stops, nullptr, sizeof stops);
    Reporter& r = reporter_storage;
    format_number(fds[0], r.fd_text, sizeof r.fd_text);
    r.argv[r.count] = r.fd_text;
    r.argv[r.count + 1] = nullptr;
    const pid_t parent = getpid();
    // _Fork runs no fork handlers: nothing of this process's state is touched before the exec.
    const pid_t child = _Fork();
    if (child == 0) {
        // The reporter never outlives the game, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        execve(r.argv[0], r.argv, environ);
        _exit(127);
    }
    close(fds[0]);
    if (child < 0)
        return false;
    // Where ptrace is restricted to ancestors, the reporter may still read this process.
    prctl(PR_SET_PTRACER, static_cast<unsigned long>(child), 0, 0, 0);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void handler(int sig, siginfo_t* info, void* raw_context)
{
    const long self = current_tid();
    long expected = 0;
    if (!filter_owner.compare_exchange_strong(expected, self)) {
        // A fault inside the filter ends the process by its signal; another crashing thread waits, so that the
        // first one finishes its report.
        if (expected == self)
            die_by(sig);
        for (;;)
            pause();
    }
    auto* uc = static_cast<ucontext_t*>(raw_context);
    EXCEPTION_RECORD record{};
    CONTEXT context;
    fill_context(uc, context);
    record.ExceptionCode = exception_code(sig, info, static_cast<std::uintptr_t>(context.Rsp));
    record.ExceptionAddress = reinterpret_cast<PVOID>(context.Rip);
    if (sig == SIGSEGV || sig == SIGBUS) {
        const auto error = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_ERR]);
        record.NumberParameters = 2;
        record.ExceptionInformation[0] = (error & 0x10) ? 8 : ((error & 0x2) ? 1 : 0);
        record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
    }
    if (reporter_ready.load()) {
        if (!hand_to_reporter(sig, record, context))
            write_fallback_line(record);
        die_by(sig);
    }
    EXCEPTION_POINTERS pointers{&record, &context};
    LPTOP_LEVEL_EXCEPTION_FILTER filter = the_filter.load();
    LONG verdict = filter ? filter(&pointers) : EXCEPTION_CONTINUE_SEARCH;
    if (verdict == EXCEPTION_EXECUTE_HANDLER)
        _exit(static_cast<int>(record.ExceptionCode & 0xFF));
    if (verdict == EXCEPTION_CONTINUE_EXECUTION && sig != SIGABRT) {
        greg_t* g = uc->uc_mcontext.gregs;
        g[REG_RIP] = static_cast<greg_t>(context.Rip);
        g[REG_RSP] = static_cast<greg_t>(context.Rsp);
        g[REG_RAX] = static_cast<greg_t>(context.Rax);
        filter_owner = 0;
        return;
    }
    die_by(sig);
}

} // namespace

namespace platform::debug {
void prepare_thread_for_crash() { install_alt_stack(); }

bool set_crash_reporter(const std::vector<std::string>& arguments, const std::string& fallback_file)
{
    const std::lock_guard<std::mutex> guard(reporter_lock);
    reporter_ready = false;
    if (arguments.empty())
        return true;
    if (arguments.size() > Reporter::kMaxArguments || fallback_file.size() >= sizeof reporter_storage.fallback)
        return false;
    std::vector<std::string> all = arguments;
    if (all[0].empty()) {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0)
            return false;
        all[0].assign(path, static_cast<std::size_t>(n));
    }
    Reporter& r = reporter_storage;
    std::size_t at = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (at + all[i].size() + 1 > Reporter::kTextBytes)
            return false;
        std::memcpy(r.text + at, all[i].c_str(), all[i].size() + 1);
        r.argv[i] = r.text + at;
        at += all[i].size() + 1;
    }
    r.count = static_cast<int>(all.size());
    std::memcpy(r.fallback, fallback_file.c_str(), fallback_file.size() + 1);
    reporter_ready = true;
    return true;
}

bool read_crash_record(int fd, CrashRecord& record)
{
    auto* bytes = reinterpret_cast<char*>(&record);
    std::size_t got = 0;
    while (got < sizeof record) {
        const ssize_t n = read(fd, bytes + got, sizeof record - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return record.magic == kCrashRecordMagic;
}
} // namespace platform::debug

namespace platform::debug::testing {
void prepare_thread_for_crash() { install_alt_stack(); }
} // namespace platform::debug::testing

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    LPTOP_LEVEL_EXCEPTION_FILTER previous = the_filter.exchange(filter);
    if (filter == nullptr) {
        if (handlers_installed.exchange(false))
            for (int sig : kSignals)
                restore_default(sig);
        return previous;
    }
    install_alt_stack();
    if (!handlers_installed.exchange(true)) {
        struct sigaction action {};
        action.sa_sigaction = handler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int sig : kSignals)
            sigaction(sig, &action, nullptr);
    }
    return previous;
}
