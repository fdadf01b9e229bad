// The crash report: the filter, the report text, the walks and "crash.txt" (see crash_handler.h).
#include "appframework/app/crash_handler.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <type_traits>

#include "appframework/app/crash_app.h"
#include "appframework/app/crash_handler_state.h"
#include "oxlin/core/module_section.h"
#include "oxlin/core/report_folder.h"
#include "oxlin/crash/crash_dump.h"
#include "oxlin/utils/path_utils.h"
#include "oxlin/utils/string_utils.h"
#include "platform/debug/crash_reporter.h"
#include "platform/debug/stack_walk.h"
#include "platform/files/paths.h"
#include "platform/win32/imagehlp.h"
#include "platform/win32/module.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/threads.h"

namespace Kite {

namespace {
// Not owned: nothing here deletes the application, so it must be taken out with
// SetCrashApp(nullptr) before it goes away. Atomic so that the crash path can read it on whichever
// thread failed, without a lock.
std::atomic<CrashApp*> the_crash_app{nullptr};
} // namespace

void SetCrashApp(CrashApp* app) { the_crash_app.store(app); }
CrashApp* GetCrashApp() { return the_crash_app.load(); }

namespace CrashHandler {

// The one State that the filter, the reporter and the window share, built on the first call. Its
// mutex is not recursive, so no function that locks it may be called while it is held.
State& state()
{
    static State s;
    return s;
}

namespace {

// DescribeException searches this from the top and stops at the entry with the null name, so that
// entry must stay last and new codes go above it.
const struct {
    DWORD code;
    const char* name;
} kExceptionNames[] = {
    {0x40000005u, "Segment Notification"},
    {0x80000003u, "Breakpoint"},
    {0x80000004u, "Single step"},
    {0x00000000u, "Wait 0"},
    {0x00000080u, "Abandoned Wait 0"},
    {0x000000C0u, "User APC"},
    {0x00000102u, "Timeout"},
    {0x00000103u, "Pending"},
    {0x80000001u, "Guard Page Violation"},
    {0x80000002u, "Data Type Misalignment"},
    {0xC0000005u, "Access Violation"},
    {0xC0000006u, "In Page Error"},
    {0xC0000017u, "No Memory"},
    {0xC000001Du, "Illegal Instruction"},
    {0xC0000025u, "Noncontinuable Exception"},
    {0xC0000026u, "Invalid Disposition"},
    {0xC000008Cu, "Array Bounds Exceeded"},
    {0xC000008Du, "Float Denormal Operand"},
    {0xC000008Eu, "Divide by Zero"},
    {0xC000008Fu, "Float Inexact Result"},
    {0xC0000090u, "Float Invalid Operation"},
    {0xC0000091u, "Float Overflow"},
    {0xC0000092u, "Float Stack Check"},
    {0xC0000093u, "Float Underflow"},
    {0xC0000094u, "Integer Divide by Zero"},
    {0xC0000095u, "Integer Overflow"},
    {0xC0000096u, "Privileged Instruction"},
    {0xC00000FDu, "Stack Overflow"},
    {0xC000013Au, "Ctrl+C Exit"},
    {0x40000015u, "Fatal Application Exit"},
    {0xFFFFFFFFu, nullptr},
};

// The filter that was in place before Install; Uninstall puts it back.
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

// The debug-help library, loaded for one report.
struct DebugHelp {
    HMODULE module = nullptr;
    // True only when all the functions were found and SymInitialize succeeded. The module can be
    // loaded while this is false, so ReleaseDebugHelp tests the module and not this flag.
    bool bound = false;
    SymInitializeProc SymInitialize = nullptr;
    SymSetOptionsProc SymSetOptions = nullptr;
    SymCleanupProc SymCleanup = nullptr;
    UnDecorateSymbolNameProc UnDecorateSymbolName = nullptr;
    StackWalkProc StackWalk = nullptr;
    SymFunctionTableAccessProc SymFunctionTableAccess = nullptr;
    SymGetModuleBaseProc SymGetModuleBase = nullptr;
    SymGetSymFromAddrProc SymGetSymFromAddr = nullptr;
};

DebugHelp& debug_help()
{
    static DebugHelp d;
    return d;
}

// Gives the module's file name without its folder. When no module holds the address the name is
// empty and section and offset are both 0, so callers can print the results without a check.
std::string module_and_offset(std::uint64_t address, int& section, int& offset)
{
    char name[2048] = {};
    if (!FindModuleSection(reinterpret_cast<const void*>(address), name, sizeof name, section, offset)) {
        section = 0;
        offset = 0;
        return std::string();
    }
    return StripDirectory(name);
}

// "crash.txt" in the run's report folder (never the program's folder), or in the temporary folder when that
// cannot be written. The report's CR LF line ends are kept as they are. The folder written into, empty when none.
std::string write_crash_file(const std::string& report)
{
    const std::string text = report + "\r\n";
    // The first folder that takes the whole report wins. The temporary folder is tried only after
    // the report folder has failed.
    for (const std::string& folder : {std::string(oxlin::report_folder()), platform::temp_folder()}) {
        std::ofstream out(folder + "/crash.txt", std::ios::binary | std::ios::trunc);
        if (!out)
            continue;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // The stream buffers its output, so a write error may show only at this flush; without the
        // test a failed write would be reported as a good folder.
        if (out.flush())
            return folder;
    }
    return std::string();
}

} // namespace

// For code 0xC0000005 at address 0x1234 in thread 0x1A the line reads "Exception: Access Violation
// (code 0xc0000005) at address 00001234 in thread 1A". Eight digits is the least width, so longer
// addresses are printed in full.
std::string DescribeException(const EXCEPTION_RECORD& record, DWORD thread_id)
{
    const auto address = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress));
    for (const auto& entry : kExceptionNames) {
        if (entry.name == nullptr)
            break;
        if (entry.code == record.ExceptionCode)
            return PrintfToString("Exception: %s (code 0x%x) at address %08llX in thread %X\r\n", entry.name,
                                  record.ExceptionCode, address, thread_id);
    }
    return PrintfToString("Unknown exception: (code 0x%x) at address %08llX in thread %X\r\n", record.ExceptionCode,
                          address, thread_id);
}

// A context of zeros, as WriteReport passes when it has none, prints the same lines with zero
// values.
std::string DescribeRegisters(const CONTEXT& c)
{
    using U = unsigned long long;
    std::string text;
    text += PrintfToString("RAX:%016llX RBX:%016llX RCX:%016llX RDX:%016llX RSI:%016llX RDI:%016llX\r\n", U(c.Rax),
                           U(c.Rbx), U(c.Rcx), U(c.Rdx), U(c.Rsi), U(c.Rdi));
    text += PrintfToString("R8:%016llX R9:%016llX R10:%016llX R11:%016llX R12:%016llX R13:%016llX R14:%016llX "
                           "R15:%016llX\r\n",
                           U(c.R8), U(c.R9), U(c.R10), U(c.R11), U(c.R12), U(c.R13), U(c.R14), U(c.R15));
    text += PrintfToString("RIP:%016llX RSP:%016llX  RBP:%016llX\r\n", U(c.Rip), U(c.Rsp), U(c.Rbp));
    text += PrintfToString("CS:%04X SS:%04X DS:%04X ES:%04X FS:%04X GS:%04X\r\n", c.SegCs, c.SegSs, c.SegDs, c.SegEs,
                           c.SegFs, c.SegGs);
    text += PrintfToString("Flags:%08X\r\n", c.EFlags);
    return text;
}

// Follows the chain of saved frame pointers, needing no symbols: the word at the frame is the
// caller's frame and the word above it is the return address. Code built without frame pointers
// breaks the chain and ends the walk early.
std::string WalkFramePointers(const CONTEXT& context)
{
    std::string text;
    std::uint64_t pc = context.Rip, frame = context.Rbp;
    // A limit on the length of the report, for runaway recursion or a very long chain.
    for (int guard = 0; guard < 512; ++guard) {
        int section = 0, offset = 0;
        const std::string module = module_and_offset(pc, section, offset);
        text += PrintfToString("%016llX  %016llX  %04X:%08X %s\r\n", static_cast<unsigned long long>(pc),
                               static_cast<unsigned long long>(frame), section, offset, module.c_str());
        std::uint64_t words[2];
        // Goes through read_memory because the frame pointer may be garbage after a crash; reading
        // it directly could fault again inside the handler.
        if (!platform::debug::read_memory(frame, words, sizeof words))
            break;
        pc = words[1];
        const std::uint64_t next = words[0];
        // The stack grows down, so a caller's frame lies higher and is aligned to 8. From frame
        // 0x1000 a next value of 0x1040 is followed, while 0x1044, 0x0FF0 or 0x1000 itself ends
        // the walk, which also rules out endless loops.
        if (next % 8 != 0 || next <= frame)
            break;
        frame = next;
        if (!platform::debug::read_memory(frame, words, sizeof words))
            break;
    }
    return text;
}

// Loads the library and fills every slot, or leaves none filled if a function is missing. Each
// call needs a ReleaseDebugHelp after it, even when it returns false, since a failed SymInitialize
// leaves the module loaded.
bool BindDebugHelp()
{
    DebugHelp& d = debug_help();
    // Overwrites the old handle without freeing it, so ReleaseDebugHelp must have run since the
    // previous bind.
    d = DebugHelp{};
    d.module = LoadLibraryA("IMAGEHLP.DLL");
    if (d.module == nullptr)
        return false;
    // The cast takes its type from the slot, so a slot's declared type alone decides the signature
    // the function is called with.
    auto bind = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(d.module, name));
        return slot != nullptr;
    };
    if (!bind(d.SymInitialize, "SymInitialize") || !bind(d.SymSetOptions, "SymSetOptions") ||
        !bind(d.SymCleanup, "SymCleanup") || !bind(d.UnDecorateSymbolName, "UnDecorateSymbolName") ||
        !bind(d.StackWalk, "StackWalk") || !bind(d.SymFunctionTableAccess, "SymFunctionTableAccess") ||
        !bind(d.SymGetModuleBase, "SymGetModuleBase") || !bind(d.SymGetSymFromAddr, "SymGetSymFromAddr")) {
        FreeLibrary(d.module);
        // Clears the slots already filled, which would otherwise point into the freed library.
        d = DebugHelp{};
        return false;
    }
    // Set before SymInitialize, which is told below to take in all the loaded modules: with
    // deferred loads, symbols are read only for modules an address falls in.
    d.SymSetOptions(SYMOPT_DEFERRED_LOADS);
    char exe[4096] = {};
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string folder = exe;
    std::size_t cut = folder.rfind('/');
    if (cut == std::string::npos)
        cut = folder.rfind('\\');
    // The program's folder becomes the symbol search path: "/opt/game/app" gives "/opt/game". With
    // no separator, or only a leading one, the result is empty and null is passed, which selects
    // the library's default path.
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    d.bound = d.SymInitialize(GetCurrentProcess(), folder.empty() ? nullptr : folder.c_str(), TRUE) != FALSE;
    return d.bound;
}

void ReleaseDebugHelp()
{
    DebugHelp& d = debug_help();
    if (d.module)
        FreeLibrary(d.module);
    d = DebugHelp{};
}

// One block per frame, innermost first, leaving out the first skip frames. Empty when the library
// is not bound, which makes WriteReport fall back to WalkFramePointers.
std::string WalkWithDebugHelp(const CONTEXT& context, int skip)
{
    DebugHelp& d = debug_help();
    if (!d.bound)
        return std::string();
    std::string text;
    STACKFRAME64 frame{};
    frame.AddrPC = {context.Rip, 0, AddrModeFlat};
    frame.AddrStack = {context.Rsp, 0, AddrModeFlat};
    frame.AddrFrame = {context.Rbp, 0, AddrModeFlat};
    // StackWalk changes the context it is given. The copy keeps the caller's registers intact for
    // the later fallback walk and the register dump.
    CONTEXT walk_context = context;
    for (int count = 0; count < 512; ++count) {
        if (!d.StackWalk(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &frame, &walk_context,
                         nullptr, d.SymFunctionTableAccess, d.SymGetModuleBase, nullptr)) {
            // Running out of frames is the normal end and adds nothing. Any other error leaves a
            // line in the text, so the result is no longer empty and the fallback walk is not
            // used.
            if (GetLastError() != static_cast<DWORD>(ERROR_NO_MORE_ITEMS))
                text += PrintfToString("StackWalk failed (error %d)\r\n", static_cast<int>(GetLastError()));
            break;
        }
        if (frame.AddrFrame.Offset == 0 || frame.AddrPC.Offset == 0)
            break;
        // Skipped frames still count towards the limit of 512.
        if (skip > 0) {
            --skip;
            continue;
        }
        // The symbol's name is written past the end of the structure, so the buffer has 512 bytes
        // more for it, the same number given as MaxNameLength. The alignment is needed because raw
        // bytes are used as the structure.
        alignas(IMAGEHLP_SYMBOL64) unsigned char buffer[sizeof(IMAGEHLP_SYMBOL64) + 512];
        auto* symbol = reinterpret_cast<IMAGEHLP_SYMBOL64*>(buffer);
        symbol->SizeOfStruct = sizeof(IMAGEHLP_SYMBOL64);
        symbol->MaxNameLength = 512;
        DWORD64 displacement = 0;
        using U = unsigned long long;
        if (d.SymGetSymFromAddr(GetCurrentProcess(), frame.AddrPC.Offset, &displacement, symbol)) {
            char undecorated[256];
            // Falls back to the raw symbol name when undecorating fails.
            const std::string name = d.UnDecorateSymbolName(symbol->Name, undecorated, sizeof undecorated, 0x47F8)
                                         ? std::string(undecorated)
                                         : std::string(symbol->Name);
            text += PrintfToString("%016llX %016llX %s+%llX\r\n", U(frame.AddrFrame.Offset), U(frame.AddrPC.Offset),
                                   name.c_str(), U(displacement));
        } else {
            // Without a symbol the frame is given as section, offset and module, the form that can
            // be looked up in a map file.
            int section = 0, offset = 0;
            const std::string module = module_and_offset(frame.AddrPC.Offset, section, offset);
            text += PrintfToString("%016llX %016llX %04X:%08X %s\r\n", U(frame.AddrFrame.Offset),
                                   U(frame.AddrPC.Offset), section, offset, module.c_str());
        }
        text += PrintfToString("Params: %016llX %016llX %016llX %016llX\r\n", U(frame.Params[0]), U(frame.Params[1]),
                               U(frame.Params[2]), U(frame.Params[3]));
        text += "\r\n";
    }
    return text;
}

std::string DescribeSystem()
{
    OSVERSIONINFOA info{};
    // GetVersionExA requires the size to be filled in before the call and fails without it.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return "Windows Ver: unknown\r\n";
    // Version 6.1 build 7601 with its first service pack reads "Windows Ver: NT 6.1 Service Pack 1
    // Build 7601".
    return std::string("Windows Ver: ") + (info.dwPlatformId == VER_PLATFORM_WIN32_NT ? "NT " : "9x ") +
           PrintfToString("%d.%d", static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion)) + " " +
           info.szCSDVersion + " " + "Build " + PrintfToString("%d", static_cast<int>(info.dwBuildNumber)) + "\r\n";
}

const char* const kReporterOption = "--crash-report";

namespace {
const char* const kFolderOption = "--report-folder=";
const char* const kSwitchesOption = "--switches=";
} // namespace

// What the reporter must know of this run: where reports go and the switches, as "1"/"0" for the dump, the upload
// offer and the window.
void register_reporter()
{
    State& s = state();
    std::string switches;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Before Install and after Uninstall a call must not register anything.
        if (!s.reporter_registered)
            return;
        // The order must match the indexes read in RunReporterIfAsked: "101" means dump and window
        // but no upload offer.
        switches =
            std::string(s.write_minidump ? "1" : "0") + (s.offer_upload ? "1" : "0") + (s.show_window ? "1" : "0");
    }
    platform::debug::set_crash_reporter(
        {"", kReporterOption, std::string(kFolderOption) + oxlin::report_folder(), kSwitchesOption + switches},
        oxlin::report_file("crash.txt"));
}

namespace {

// Sets rest only on a match: "--switches=101" with the head "--switches=" leaves "101". A text
// shorter than the head does not match.
bool starts_with(const std::string& text, const char* head, std::string& rest)
{
    const std::size_t n = std::strlen(head);
    if (text.compare(0, n, head) != 0)
        return false;
    rest = text.substr(n);
    return true;
}

} // namespace

void Install()
{
    previous_filter = SetUnhandledExceptionFilter(OnUnhandledException);
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Must be set before register_reporter, which returns at once without it. The lock's scope
        // ends first because that function takes the same mutex.
        state().reporter_registered = true;
    }
    register_reporter();
}

void Uninstall()
{
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Cleared first, so that a register_reporter call from here on cannot put the reporter
        // back.
        state().reporter_registered = false;
    }
    platform::debug::set_crash_reporter({});
    SetUnhandledExceptionFilter(previous_filter);
}

// True means this process was started as the reporter and the caller should exit with status: 0
// once the report was made, 1 when the crash record could not be read. On false, status is
// untouched.
bool RunReporterIfAsked(int argc, char** argv, int& status)
{
    if (argc < 3 || std::strcmp(argv[1], kReporterOption) != 0)
        return false;
    status = 1;
    State& s = state();
    // Stops one short of the end, because the last argument is the descriptor the crash record is
    // read from.
    for (int i = 2; i + 1 < argc; ++i) {
        std::string value;
        if (starts_with(argv[i], kFolderOption, value)) {
            // A value that is not exactly three characters long is ignored and the switches keep
            // their present settings.
            oxlin::set_report_folder(value);
        } else if (starts_with(argv[i], kSwitchesOption, value) && value.size() == 3) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.write_minidump = value[0] == '1';
            s.offer_upload = value[1] == '1';
            s.show_window = value[2] == '1';
        }
    }
    platform::debug::CrashRecord crash;
    const int fd = std::atoi(argv[argc - 1]);
    if (fd < 0 || !platform::debug::read_crash_record(fd, crash))
        return true;
    close(fd);
    // The report is as good as what can be read of the crashed process; without it the walks find nothing more
    // than the registers.
    platform::debug::attach_crashed_process(crash.pid);
    // Both code addresses are converted before the report, because WriteReport looks up the
    // exception address and starts its walks at Rip.
    crash.context.Rip = platform::debug::local_code_address(crash.context.Rip);
    crash.exception.ExceptionAddress = reinterpret_cast<PVOID>(
        platform::debug::local_code_address(reinterpret_cast<std::uintptr_t>(crash.exception.ExceptionAddress)));
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // A nonzero id here makes WriteReport name this thread in place of its own.
        s.crashed_thread_id = static_cast<DWORD>(crash.thread_id);
    }
    EXCEPTION_POINTERS pointers{&crash.exception, &crash.context};
    // Called directly and not through OnUnhandledException, so CrashHook is not run in the
    // reporter.
    WriteReport(&pointers);
    status = 0;
    return true;
}

LONG OnUnhandledException(EXCEPTION_POINTERS* pointers)
{
    if (CrashApp* app = GetCrashApp())
        app->CrashHook();
    WriteReport(pointers);
    // Lets the system's usual handling of the exception go on, so the program still ends as
    // crashed.
    return EXCEPTION_CONTINUE_SEARCH;
}

// Builds the text, stores it in the state, writes the files and only then turns to the clipboard
// and the window. Accepts null pointers, or a null record or context inside them.
void WriteReport(EXCEPTION_POINTERS* pointers)
{
    State& s = state();
    // In the reporter process this thread is the reporter's own: the crashed one is the other process's.
    DWORD thread_id = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.crashed_thread_id != 0)
            thread_id = s.crashed_thread_id;
    }
    if (s.write_minidump)
        oxlin::write_minidump(pointers, thread_id);
    // Zeroed substitutes for whatever is missing. With no record the code is 0, which the table
    // does contain, so the report opens with "Exception: Wait 0".
    CONTEXT empty{};
    EXCEPTION_RECORD no_record{};
    const CONTEXT& context = pointers && pointers->ContextRecord ? *pointers->ContextRecord : empty;
    const EXCEPTION_RECORD& record = pointers && pointers->ExceptionRecord ? *pointers->ExceptionRecord : no_record;

    std::string report = DescribeException(record, thread_id);
    int section = 0, offset = 0;
    const std::string module =
        module_and_offset(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress), section, offset);
    report += "Module: " + module + "\r\n";
    report += PrintfToString("Logical Address: %04X:%08X\r\n", section, offset);
    report += "\r\n";
    std::string title = PrintfToString("Exception at %04X:%08X", section, offset);

    const bool bound = BindDebugHelp();
    std::string walk = bound ? WalkWithDebugHelp(context, 0) : std::string();
    if (walk.empty())
        walk = WalkFramePointers(context);
    report += walk + "\r\n";
    report += DescribeRegisters(context) + "\r\n";
    report += DescribeSystem();

    CrashApp* app = GetCrashApp();
    if (app) {
        const std::string info = app->GetCrashInfoText();
        if (!info.empty())
            report += "\r\n" + info;
    }
    // Copied before the map file step, so the clipboard gets the report as it stood without that
    // step, while the file and the window get the later text.
    const std::string clipboard_text = report;
    if (bound)
        ResolveFromMapFile(report);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.title = title;
        s.text = report;
    }
    // Files first: the clipboard and the windows come after, when the report is already safe.
    const std::string folder = write_crash_file(report);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Stays empty when neither folder could be written.
        s.crash_file_folder = folder;
    }
    if (app) {
        if (app->IsRecordingDemo()) {
            // The recording must be closed before StopDemos below clears the recording flag, or
            // the demo file would not be written.
            app->CloseDemoRecording();
            std::lock_guard<std::mutex> lock(s.mutex);
            // Runs with the mutex held, so an application's GetDemoFilePath must not lock the
            // state itself.
            s.demo_file_path = app->GetDemoFilePath();
        }
        const std::string dump = oxlin::minidump_file_name();
        // The path is kept only if the dump really exists on disk, as it may be switched off or
        // have failed.
        if (!dump.empty() && access(dump.c_str(), F_OK) == 0) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.dump_file_path = dump;
        }
        app->StopDemos();
        app->PutClipboardText(clipboard_text);
    }
    if (s.show_window && !platform::headless()) {
        // A crashed game must end when it is told to: the window system's handlers would turn SIGTERM into a quit
        // event that this stopped program never reads.
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            signal(sig, SIG_DFL);
        RunErrorWindow(title, report);
    }
    // Reached whether or not binding worked, and only after the window has returned, so the
    // library stays loaded while it is open.
    ReleaseDebugHelp();
}

} // namespace CrashHandler

} // namespace Kite
