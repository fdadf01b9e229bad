// UnDecorateSymbolName over the C++ runtime's demangler.
#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

#include "platform/win32/debug.h"

// Demangles a C++ symbol into the caller's buffer and returns the length without the terminator.
// Missing arguments, a name without the "_Z" prefix or a failed demangling give 0 and leave the
// buffer untouched.
DWORD UnDecorateSymbolName(const char* name, char* out, DWORD out_size, DWORD /*flags*/)
{
    if (name == nullptr || out == nullptr || out_size == 0)
        return 0;
    if (std::strncmp(name, "_Z", 2) != 0)
        return 0;
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr)
        return 0;
    std::size_t length = std::strlen(demangled);
    // Cuts a long name to leave room for the terminator: 10 characters in a buffer of 8 become 7.
    if (length >= out_size)
        length = out_size - 1;
    std::memcpy(out, demangled, length);
    out[length] = '\0';
    std::free(demangled);
    return static_cast<DWORD>(length);
}
