// MiniDumpWriteDump for this process, in the documented minidump layout: the header "MDMP", a stream directory,
// system information (AMD64, Linux), the exception, the crashed thread with its context and stack memory, the
// loaded modules (from dl_iterate_phdr, with CodeView records "BpEL" + the ELF build id, the form debuggers
// match Linux modules by) and the memory list.
#include <elf.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/debug/stack_walk.h"
#include "platform/win32/debug.h"
#include "platform/win32/files.h"
#include "platform/win32/threads.h"

namespace {

constexpr std::uint32_t kSignature = 0x504D444Du; // "MDMP"
constexpr std::uint32_t kVersion = 0xA793u;
constexpr std::uint32_t kThreadListStream = 3, kModuleListStream = 4, kMemoryListStream = 5, kExceptionStream = 6,
                        kSystemInfoStream = 7;
constexpr std::uint32_t kCvElfSignature = 0x4270454Cu; // "BpEL"
// Stack bytes kept above the stack pointer (and the red zone below it).
constexpr std::uint64_t kStackBytes = 256 * 1024, kRedZone = 128;

class Writer {
public:
    std::vector<std::uint8_t> bytes;

    std::uint32_t rva() const { return static_cast<std::uint32_t>(bytes.size()); }
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) { raw(&v, 2); }
    void u32(std::uint32_t v) { raw(&v, 4); }
    void u64(std::uint64_t v) { raw(&v, 8); }
    void raw(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    void align(std::size_t to) { zeros((to - bytes.size() % to) % to); }
    void put32(std::uint32_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    // A MINIDUMP_STRING: byte length, then UTF-16 units and a terminating 0.
    std::uint32_t string(const std::string& text)
    {
        align(4);
        std::uint32_t at = rva();
        u32(static_cast<std::uint32_t>(text.size() * 2));
        for (unsigned char c : text)
            u16(c);
        u16(0);
        return at;
    }
};

struct Module {
    std::uint64_t base = 0, size = 0;
    std::string name;
    std::vector<std::uint8_t> build_id;
};

int add_module(dl_phdr_info* info, size_t, void* arg)
{
    auto* modules = static_cast<std::vector<Module>*>(arg);
    Module m;
    std::uint64_t low = ~0ull, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD) {
            low = std::min<std::uint64_t>(low, ph.p_vaddr);
            high = std::max<std::uint64_t>(high, ph.p_vaddr + ph.p_memsz);
        } else if (ph.p_type == PT_NOTE && m.build_id.empty()) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + ph.p_vaddr);
            std::size_t left = ph.p_memsz;
            while (left >= sizeof(ElfW(Nhdr))) {
                ElfW(Nhdr) note;
                std::memcpy(&note, p, sizeof note);
                std::size_t name_size = (note.n_namesz + 3) & ~3u, desc_size = (note.n_descsz + 3) & ~3u;
                std::size_t total = sizeof note + name_size + desc_size;
                if (total > left)
                    break;
                if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                    std::memcmp(p + sizeof note, "GNU", 4) == 0) {
                    const std::uint8_t* id = p + sizeof note + name_size;
                    m.build_id.assign(id, id + note.n_descsz);
                    break;
                }
                p += total;
                left -= total;
            }
        }
    }
    if (high == 0)
        return 0;
    m.base = info->dlpi_addr + low;
    m.size = high - low;
    m.name = info->dlpi_name ? info->dlpi_name : "";
    if (m.name.empty()) {
        // Only the executable is reported without a name; the kernel's vDSO has no file to open.
        if (!modules->empty())
            return 0;
        char path[4096];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0)
            return 0;
        m.name.assign(path, static_cast<std::size_t>(n));
    }
    if (m.name.rfind("linux-vdso", 0) == 0 || m.name.rfind("linux-gate", 0) == 0)
        return 0;
    modules->push_back(std::move(m));
    return 0;
}

// The crashed thread's stack from just below the stack pointer upwards, as far as it can be read.
std::vector<std::uint8_t> stack_memory(std::uint64_t rsp, std::uint64_t* start)
{
    std::uint64_t top = rsp + kStackBytes;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* base = nullptr;
        size_t size = 0;
        pthread_attr_getstack(&attr, &base, &size);
        pthread_attr_destroy(&attr);
        std::uint64_t end = reinterpret_cast<std::uint64_t>(base) + size;
        if (end > rsp && end < top)
            top = end;
    }
    *start = rsp - kRedZone;
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(top - *start));
    // Shrink by pages until the range can be read.
    while (!memory.empty() && !platform::debug::read_memory(*start, memory.data(), memory.size()))
        memory.resize(memory.size() > 4096 ? memory.size() - 4096 : 0);
    return memory;
}

// Linux dumps carry the signal as their exception code (the convention debuggers read them by), so the Windows
// code of the record is given back its signal.
std::uint32_t signal_of(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_STACK_OVERFLOW:
        return SIGSEGV;
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
        return SIGBUS;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        return SIGILL;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        return SIGFPE;
    case STATUS_FATAL_APP_EXIT:
        return SIGABRT;
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_SINGLE_STEP:
        return SIGTRAP;
    default:
        return SIGSEGV;
    }
}

} // namespace

// Long on purpose: the dump's streams written in their file order into one buffer, each directory entry
// pointing at bytes written before it; the layout reads top to bottom as the file lies.
BOOL MiniDumpWriteDump(HANDLE, DWORD, HANDLE file, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION exception,
                       PVOID user_streams, PVOID callback)
{
    if (file == nullptr || file == INVALID_HANDLE_VALUE || user_streams != nullptr || callback != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CONTEXT context{};
    EXCEPTION_RECORD record{};
    DWORD thread_id = GetCurrentThreadId();
    bool have_exception = exception && exception->ExceptionPointers && exception->ExceptionPointers->ContextRecord;
    if (have_exception) {
        context = *exception->ExceptionPointers->ContextRecord;
        if (exception->ExceptionPointers->ExceptionRecord)
            record = *exception->ExceptionPointers->ExceptionRecord;
        thread_id = exception->ThreadId;
    } else {
        // Without an exception the dump shows the caller's own frame.
        context.ContextFlags = CONTEXT_FULL;
        context.Rip = reinterpret_cast<std::uint64_t>(__builtin_return_address(0));
        context.Rsp = reinterpret_cast<std::uint64_t>(__builtin_frame_address(0));
        context.Rbp = context.Rsp;
    }

    std::vector<Module> modules;
    dl_iterate_phdr(add_module, &modules);
    std::uint64_t stack_start = 0;
    std::vector<std::uint8_t> stack = stack_memory(context.Rsp, &stack_start);

    Writer w;
    const std::uint32_t stream_count = have_exception ? 5 : 4;
    w.u32(kSignature);
    w.u32(kVersion);
    w.u32(stream_count);
    w.u32(32); // directory right after the header
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(std::time(nullptr)));
    w.u64(0);
    const std::uint32_t directory = w.rva();
    w.zeros(12 * stream_count);
    std::uint32_t entry = 0;
    auto begin_stream = [&](std::uint32_t type) {
        w.align(8);
        std::uint32_t at = w.rva();
        w.put32(directory + entry * 12, type);
        w.put32(directory + entry * 12 + 8, at);
        return at;
    };
    auto end_stream = [&](std::uint32_t at) {
        w.put32(directory + entry * 12 + 4, w.rva() - at);
        ++entry;
    };

    // Context and stack bytes first: the streams point at them.
    w.align(16);
    const std::uint32_t context_rva = w.rva();
    w.raw(&context, sizeof context);
    w.align(16);
    const std::uint32_t stack_rva = w.rva();
    w.raw(stack.data(), stack.size());

    // System information.
    utsname names{};
    uname(&names);
    const std::uint32_t release_rva = w.string(names.release);
    std::uint32_t at = begin_stream(kSystemInfoStream);
    w.u16(9); // PROCESSOR_ARCHITECTURE_AMD64
    w.u16(6);
    w.u16(0);
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    w.u8(static_cast<std::uint8_t>(cpus > 0 && cpus < 256 ? cpus : 1));
    w.u8(1); // workstation
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
    w.u32(major);
    w.u32(minor);
    w.u32(build);
    w.u32(0x8201); // Linux
    w.u32(release_rva);
    w.u16(0);
    w.u16(0);
    w.zeros(24); // CPU information
    end_stream(at);

    if (have_exception) {
        at = begin_stream(kExceptionStream);
        w.u32(thread_id);
        w.u32(0);
        w.u32(signal_of(record.ExceptionCode));
        w.u32(record.ExceptionFlags);
        w.u64(0);
        w.u64(reinterpret_cast<std::uint64_t>(record.ExceptionAddress));
        w.u32(record.NumberParameters);
        w.u32(0);
        for (int i = 0; i < EXCEPTION_MAXIMUM_PARAMETERS; ++i)
            w.u64(record.ExceptionInformation[i]);
        w.u32(sizeof context);
        w.u32(context_rva);
        end_stream(at);
    }

    at = begin_stream(kThreadListStream);
    w.u32(1);
    w.u32(thread_id);
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.u64(0); // TEB
    w.u64(stack_start);
    w.u32(static_cast<std::uint32_t>(stack.size()));
    w.u32(stack_rva);
    w.u32(sizeof context);
    w.u32(context_rva);
    end_stream(at);

    // Names and CodeView records of the modules, then the list that points at them.
    std::vector<std::uint32_t> name_rvas, cv_rvas, cv_sizes;
    for (const Module& m : modules) {
        name_rvas.push_back(w.string(m.name));
        w.align(4);
        cv_rvas.push_back(w.rva());
        w.u32(kCvElfSignature);
        w.raw(m.build_id.data(), m.build_id.size());
        cv_sizes.push_back(static_cast<std::uint32_t>(4 + m.build_id.size()));
    }
    at = begin_stream(kModuleListStream);
    w.u32(static_cast<std::uint32_t>(modules.size()));
    for (std::size_t i = 0; i < modules.size(); ++i) {
        w.u64(modules[i].base);
        w.u32(static_cast<std::uint32_t>(modules[i].size));
        w.u32(0);
        w.u32(0);
        w.u32(name_rvas[i]);
        w.zeros(52); // version information
        w.u32(cv_sizes[i]);
        w.u32(cv_rvas[i]);
        w.zeros(8 + 16); // misc record, reserved
    }
    end_stream(at);

    at = begin_stream(kMemoryListStream);
    w.u32(1);
    w.u64(stack_start);
    w.u32(static_cast<std::uint32_t>(stack.size()));
    w.u32(stack_rva);
    end_stream(at);

    DWORD written = 0;
    if (!WriteFile(file, w.bytes.data(), static_cast<DWORD>(w.bytes.size()), &written, nullptr) ||
        written != w.bytes.size())
        return FALSE;
    return TRUE;
}
