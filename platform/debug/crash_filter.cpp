// The unhandled-exception filter over Linux signals: the fault signals are caught on an alternate stack and turned
// into the exception record and x86-64 context that the crash code reads.
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/debug/crash_stack.h"
#include "platform/debug/debug_testing.h"
#include "platform/win32/debug.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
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
        if (memory == nullptr) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
};
thread_local ThreadAltStack thread_alt_stack;

void install_alt_stack()
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= kAltStackSize)
        return;
    void* memory = std::malloc(kAltStackSize);
    if (memory == nullptr) return;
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
    struct sigaction action{};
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

bool in_stack_guard(const void* address)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
    void* base = nullptr;
    size_t size = 0, guard = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_getguardsize(&attr, &guard);
    pthread_attr_destroy(&attr);
    auto a = reinterpret_cast<std::uintptr_t>(address);
    auto low = reinterpret_cast<std::uintptr_t>(base);
    // The guard lies just below the stack's lowest page; a page of slack covers the main thread's growing stack.
    std::uintptr_t span = (guard ? guard : 4096) + 65536;
    return a < low + 4096 && a + span >= low;
}

DWORD exception_code(int sig, const siginfo_t* info)
{
    switch (sig) {
    case SIGSEGV: return in_stack_guard(info->si_addr) ? EXCEPTION_STACK_OVERFLOW : EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return info->si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION
                                                                            : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
        }
    default: return STATUS_FATAL_APP_EXIT;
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
    if (c.SegSs == 0) c.SegSs = 0x2B; // the user data selector, when the kernel does not save it
    if (uc->uc_mcontext.fpregs) {
        static_assert(sizeof(*uc->uc_mcontext.fpregs) == sizeof(c.FltSave), "fxsave area");
        std::memcpy(c.FltSave, uc->uc_mcontext.fpregs, sizeof c.FltSave);
        c.MxCsr = uc->uc_mcontext.fpregs->mxcsr;
        for (int i = 0; i < 16; ++i) std::memcpy(&c.VectorRegister[i], &uc->uc_mcontext.fpregs->_xmm[i], 16);
    }
}

void handler(int sig, siginfo_t* info, void* raw_context)
{
    const long self = current_tid();
    long expected = 0;
    if (!filter_owner.compare_exchange_strong(expected, self)) {
        // A fault inside the filter ends the process by its signal; another crashing thread waits, so that the
        // first one finishes its report.
        if (expected == self) die_by(sig);
        for (;;) pause();
    }
    auto* uc = static_cast<ucontext_t*>(raw_context);
    EXCEPTION_RECORD record{};
    CONTEXT context;
    fill_context(uc, context);
    record.ExceptionCode = exception_code(sig, info);
    record.ExceptionAddress = reinterpret_cast<PVOID>(context.Rip);
    if (sig == SIGSEGV || sig == SIGBUS) {
        const auto error = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_ERR]);
        record.NumberParameters = 2;
        record.ExceptionInformation[0] = (error & 0x10) ? 8 : ((error & 0x2) ? 1 : 0);
        record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
    }
    EXCEPTION_POINTERS pointers{&record, &context};
    LPTOP_LEVEL_EXCEPTION_FILTER filter = the_filter.load();
    LONG verdict = filter ? filter(&pointers) : EXCEPTION_CONTINUE_SEARCH;
    if (verdict == EXCEPTION_EXECUTE_HANDLER) _exit(static_cast<int>(record.ExceptionCode & 0xFF));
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
} // namespace platform::debug

namespace platform::debug::testing {
void prepare_thread_for_crash() { install_alt_stack(); }
} // namespace platform::debug::testing

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    LPTOP_LEVEL_EXCEPTION_FILTER previous = the_filter.exchange(filter);
    if (filter == nullptr) {
        if (handlers_installed.exchange(false))
            for (int sig : kSignals) restore_default(sig);
        return previous;
    }
    install_alt_stack();
    if (!handlers_installed.exchange(true)) {
        struct sigaction action{};
        action.sa_sigaction = handler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int sig : kSignals) sigaction(sig, &action, nullptr);
    }
    return previous;
}
