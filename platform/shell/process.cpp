/*
 * Answers Win32 queries about memory, processors and debugging from what Linux reports through
 * /proc, sysinfo, getrusage and sysconf. The values are read afresh at each call, and the state
 * kept between calls is the highest private memory seen so far and an optional debugger sink.
 * Debug text goes to that sink if one is set, and otherwise to stderr while /proc names a tracer.
 * The sink is guarded by a mutex and the peak is atomic, so calls may come from several threads.
 */
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "platform/core/encoding.h"
#include "platform/shell/process_testing.h"
#include "platform/win32/process.h"

namespace {

// Reads "Name:   value kB" fields of a /proc status-like file; missing ones stay 0.
struct StatusFields {
    // Sizes in bytes, already converted from the kB of the file.
    std::uint64_t rss = 0, hwm = 0, anon = 0, swap = 0, vm_size = 0;
    long tracer = 0;
};

StatusFields read_status()
{
    StatusFields f;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = line.substr(0, colon);
        std::istringstream value(line.substr(colon + 1));
        // Handled before the sizes because it is a process id, 0 when nobody traces, and must not
        // be multiplied by 1024.
        if (name == "TracerPid") {
            value >> f.tracer;
            continue;
        }
        std::uint64_t kb = 0;
        // Lines whose value does not start with a number are passed over. "VmRSS: 2048 kB" gives
        // 2097152 bytes.
        if (!(value >> kb))
            continue;
        const std::uint64_t bytes = kb * 1024u;
        if (name == "VmRSS")
            f.rss = bytes;
        else if (name == "VmHWM")
            f.hwm = bytes;
        else if (name == "RssAnon")
            f.anon = bytes;
        else if (name == "VmSwap")
            f.swap = bytes;
        else if (name == "VmSize")
            f.vm_size = bytes;
    }
    return f;
}

// Gives the field in bytes, or 0 when it is not found, so callers cannot tell a missing field from
// a zero one.
std::uint64_t meminfo_field(const std::string& wanted)
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    std::uint64_t kb = 0;
    std::string unit;
    while (in >> name >> kb) {
        // Eats the unit at the end of the line. Otherwise "kB" would be taken as the next name,
        // the number after it would fail to parse, and the loop would stop after the first field.
        std::getline(in, unit);
        if (name == wanted + ":")
            return kb * 1024u;
    }
    return 0;
}

// Raised by GetProcessMemoryInfo alone, so a peak that came and went between two calls is not
// known.
std::atomic<std::uint64_t> g_peak_private{0};

bool is_current_process(HANDLE process)
{
    // The current-process pseudo handle is (HANDLE)-1.
    return process == reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

} // namespace

BOOL GetProcessMemoryInfo(HANDLE process, PPROCESS_MEMORY_COUNTERS counters, DWORD cb)
{
    if (!counters || cb < sizeof(PROCESS_MEMORY_COUNTERS)) {
        SetLastError(counters ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!is_current_process(process)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const StatusFields f = read_status();
    // Private memory is the anonymous part, whether resident or swapped out.
    const std::uint64_t priv = f.anon + f.swap;
    std::uint64_t peak = g_peak_private.load();
    // A failed exchange loads the current peak into the local, so the loop ends once another
    // thread has stored a value at least as high. After a successful one the local still holds the
    // old peak, which is why the larger of the two is reported below.
    while (priv > peak && !g_peak_private.compare_exchange_weak(peak, priv)) {
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    *counters = PROCESS_MEMORY_COUNTERS{};
    counters->cb = sizeof(PROCESS_MEMORY_COUNTERS);
    counters->PageFaultCount = static_cast<DWORD>(usage.ru_minflt + usage.ru_majflt);
    counters->WorkingSetSize = static_cast<SIZE_T>(f.rss);
    counters->PeakWorkingSetSize = static_cast<SIZE_T>(f.hwm > f.rss ? f.hwm : f.rss);
    counters->PagefileUsage = static_cast<SIZE_T>(priv);
    counters->PeakPagefileUsage = static_cast<SIZE_T>(priv > peak ? priv : peak);
    return TRUE;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status)
{
    // The caller must fill in dwLength first, and it must match exactly.
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct sysinfo si {};
    if (sysinfo(&si) != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // sysinfo counts memory in blocks of mem_unit bytes; 0 is taken as 1.
    const std::uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    const std::uint64_t total = static_cast<std::uint64_t>(si.totalram) * unit;
    std::uint64_t avail = meminfo_field("MemAvailable");
    // Falls back to free memory when the field is missing or implausible. An avail above total
    // would also make the subtraction for the load wrap around.
    if (avail == 0 || avail > total)
        avail = static_cast<std::uint64_t>(si.freeram) * unit;
    const std::uint64_t swap_total = static_cast<std::uint64_t>(si.totalswap) * unit;
    const std::uint64_t swap_free = static_cast<std::uint64_t>(si.freeswap) * unit;
    // User address space of a 64-bit Linux process.
    const std::uint64_t total_virtual = std::uint64_t{1} << 47;
    const std::uint64_t used_virtual = read_status().vm_size;

    // Whole percent in use, rounded down: 16 GB in total with 4 GB available gives 75.
    status->dwMemoryLoad = total ? static_cast<DWORD>((total - avail) * 100u / total) : 0;
    status->ullTotalPhys = total;
    status->ullAvailPhys = avail;
    status->ullTotalPageFile = total + swap_total;
    status->ullAvailPageFile = avail + swap_free;
    status->ullTotalVirtual = total_virtual;
    status->ullAvailVirtual = used_virtual < total_virtual ? total_virtual - used_virtual : 0;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info)
{
    if (!info)
        return;
    *info = SYSTEM_INFO{};
    const long page = sysconf(_SC_PAGESIZE);
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096u;
    info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1u;
    const DWORD n = info->dwNumberOfProcessors;
    // One bit per processor: 4 give 0xF. Shifting by the full width of the type is undefined, so
    // 64 or more take the mask with all bits set.
    info->dwActiveProcessorMask = n >= sizeof(DWORD_PTR) * 8 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << n) - 1;
    info->dwAllocationGranularity = 65536;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(0x10000));
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<UINT_PTR>((std::uint64_t{1} << 47) - 1));
}

namespace {

std::mutex g_debugger_lock;
std::function<void(const std::string&)> g_debugger_output;

bool traced() { return read_status().tracer != 0; }

// To the stand-in debugger when one is set, else to stderr while a real one is attached.
void send_to_debugger(const std::string& text)
{
    {
        // Held while the sink runs, so the sink must not call OutputDebugString, IsDebuggerPresent
        // or set_debugger_output: the mutex is not recursive.
        std::lock_guard<std::mutex> guard(g_debugger_lock);
        if (g_debugger_output) {
            g_debugger_output(text);
            return;
        }
    }
    if (!traced())
        return;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

namespace platform::testing {
// An empty function removes the sink, and the tracer decides again.
void set_debugger_output(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> guard(g_debugger_lock);
    g_debugger_output = std::move(sink);
}
} // namespace platform::testing

// A set sink counts as a debugger even when nothing traces the process.
BOOL IsDebuggerPresent()
{
    {
        std::lock_guard<std::mutex> guard(g_debugger_lock);
        if (g_debugger_output)
            return TRUE;
    }
    return traced() ? TRUE : FALSE;
}

void OutputDebugStringA(LPCSTR text)
{
    if (text)
        send_to_debugger(text);
}

void OutputDebugStringW(LPCWSTR text)
{
    if (text)
        send_to_debugger(platform::wide_to_utf8(text));
}

void DebugBreak()
{
    // Without a tracer SIGTRAP would by default end the process, so the call then does nothing. A
    // sink does not count here, since it cannot catch the signal.
    if (traced())
        std::raise(SIGTRAP);
}
