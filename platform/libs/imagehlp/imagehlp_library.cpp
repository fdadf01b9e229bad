// "IMAGEHLP.DLL": the debug-help entry points the crash handler looks up by name, over platform/debug's walker.
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/debug/stack_walk.h"
#include "platform/module/loader.h"
#include "platform/win32/imagehlp.h"

namespace {

// Answers stack-walk and symbol queries about the running process itself. StackWalk takes the
// whole walk on the first call for a frame record, stores it under a number, and then hands out
// one frame per call. Its place is kept in the Reserved words of that record, so the caller must
// pass the same record back unchanged. Symbol and module lookups are separate and keep no state
// between calls.
constexpr DWORD64 kStarted = 0x4F58574B4C4B4157ull; // marks a frame record whose walk has begun

std::mutex walks_mutex;
// Walks in progress by number. An entry is erased by the call that finds no frames left.
std::map<DWORD64, std::vector<platform::debug::Frame>> walks;
DWORD64 next_walk = 1;
DWORD options = 0;

BOOL SymInitialize(HANDLE, const char*, BOOL) { return TRUE; }
// Returns the value just stored, not the previous one.
DWORD SymSetOptions(DWORD value) { return options = value; }
BOOL SymCleanup(HANDLE) { return TRUE; }

BOOL StackWalk(DWORD machine, HANDLE, HANDLE, LPSTACKFRAME64 frame, PVOID context, PVOID read_memory,
               PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64, PVOID translate)
{
    // Custom memory readers and address translators are refused, since the walk reads this process
    // directly.
    if (frame == nullptr || read_memory != nullptr || translate != nullptr ||
        (machine != IMAGE_FILE_MACHINE_AMD64 && machine != IMAGE_FILE_MACHINE_I386)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(walks_mutex);
    if (frame->Reserved[0] != kStarted) {
        CONTEXT start{};
        // With a context the walk starts from its registers; without one, the record's three
        // addresses must already be filled in.
        if (context) {
            start = *static_cast<const CONTEXT*>(context);
        } else {
            start.Rip = frame->AddrPC.Offset;
            start.Rsp = frame->AddrStack.Offset;
            start.Rbp = frame->AddrFrame.Offset;
        }
        frame->Reserved[0] = kStarted;
        frame->Reserved[1] = next_walk++;
        frame->Reserved[2] = 0;
        walks[frame->Reserved[1]] = platform::debug::walk_stack(start, 512);
    }
    auto found = walks.find(frame->Reserved[1]);
    // With three frames, calls one to three succeed and the fourth erases the walk and fails.
    // Further calls fail too, until the caller clears Reserved[0].
    if (found == walks.end() || frame->Reserved[2] >= found->second.size()) {
        if (found != walks.end())
            walks.erase(found);
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    const auto& frames = found->second;
    const std::size_t index = static_cast<std::size_t>(frame->Reserved[2]++);
    frame->AddrPC = {frames[index].pc, 0, AddrModeFlat};
    frame->AddrFrame = {frames[index].cfa, 0, AddrModeFlat};
    // The return address is the next frame's pc, or 0 for the last frame.
    frame->AddrReturn = {index + 1 < frames.size() ? frames[index + 1].pc : 0, 0, AddrModeFlat};
    // The first words above the return address: the parameters a caller left on the stack, when it left any.
    std::memset(frame->Params, 0, sizeof frame->Params);
    // A frame without a cfa keeps its parameters at zero.
    if (frames[index].cfa)
        platform::debug::read_memory(frames[index].cfa, frame->Params, sizeof frame->Params);
    return TRUE;
}

// Returns the base of the module that holds the address, or null if dladdr finds none.
PVOID SymFunctionTableAccess(HANDLE, DWORD64 address)
{
    Dl_info info;
    return dladdr(reinterpret_cast<void*>(address), &info) ? info.dli_fbase : nullptr;
}

DWORD64 SymGetModuleBase(HANDLE, DWORD64 address)
{
    Dl_info info;
    return dladdr(reinterpret_cast<void*>(address), &info) ? reinterpret_cast<DWORD64>(info.dli_fbase) : 0;
}

// For address 0x1010 at distance 0x10 into a symbol, Address becomes 0x1000 and the displacement
// 0x10.
BOOL SymGetSymFromAddr(HANDLE, DWORD64 address, DWORD64* displacement, PIMAGEHLP_SYMBOL64 symbol)
{
    if (symbol == nullptr || symbol->MaxNameLength == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    std::uint64_t distance = 0;
    if (!platform::debug::symbol_at(address, name, distance)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (displacement)
        *displacement = distance;
    symbol->Address = address - distance;
    // Leaves room for the terminator: MaxNameLength 8 keeps 7 characters. The check for 0 above
    // stops the subtraction from wrapping.
    const std::size_t length = std::min<std::size_t>(name.size(), symbol->MaxNameLength - 1);
    std::memcpy(symbol->Name, name.data(), length);
    symbol->Name[length] = '\0';
    return TRUE;
}

DWORD UnDecorate(const char* name, char* out, DWORD out_size, DWORD flags)
{
    return UnDecorateSymbolName(name, out, out_size, flags);
}

// Runs during static initialisation, so the names can be looked up before main starts.
[[maybe_unused]] const bool registered = platform::register_library(
    "IMAGEHLP.DLL", {{"SymInitialize", reinterpret_cast<void*>(&SymInitialize)},
                     {"SymSetOptions", reinterpret_cast<void*>(&SymSetOptions)},
                     {"SymCleanup", reinterpret_cast<void*>(&SymCleanup)},
                     {"UnDecorateSymbolName", reinterpret_cast<void*>(&UnDecorate)},
                     {"StackWalk", reinterpret_cast<void*>(&StackWalk)},
                     {"SymFunctionTableAccess", reinterpret_cast<void*>(&SymFunctionTableAccess)},
                     {"SymGetModuleBase", reinterpret_cast<void*>(&SymGetModuleBase)},
                     {"SymGetSymFromAddr", reinterpret_cast<void*>(&SymGetSymFromAddr)}});

} // namespace
