#pragma once
// The call stack of a crashed thread, read from its context by the debug information of the loaded modules
// (elfutils' libdwfl and libdw): for every frame the function's qualified name and its parameters with their
// types and the addresses of their values. Unwinding follows the modules' call-frame information from the signal
// context; memory is read with process_vm_readv on this process, so a bad address is a failed read, never a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/debug.h"

namespace platform::debug {

// Basic-type codes of the debug-help library's tables.
enum BasicType : int {
    bt_no_type = 0,
    bt_void = 1,
    bt_char = 2,
    bt_wchar = 3,
    bt_int = 6,
    bt_uint = 7,
    bt_float = 8,
    bt_bool = 10,
    bt_long = 13,
    bt_ulong = 14,
    bt_unknown = -1, // a base type without a code of its own (short, char32_t ...)
};

struct TypeDescription {
    enum class Kind { none, basic, user };
    // What remains after every pointer level (qualifiers and typedefs looked through); `none` for arrays,
    // enumerations, functions and the like, which have no description.
    Kind kind = Kind::none;
    // The qualified name of a user type ("oxlin::math::Vector3<int>").
    std::string full_name;
    int pointer_depth = 0;
    int basic_type = bt_no_type;
    // Byte size of the final type (a float is read as 4 bytes, a double as 8).
    int size = 0;
};

struct Parameter {
    std::string name;
    TypeDescription type;
    // Only parameters at a known offset from the frame base have a value address.
    bool located = false;
    std::uint64_t address = 0;
};

struct Frame {
    std::uint64_t pc = 0;
    // The canonical frame address (0 when the call-frame information gives none).
    std::uint64_t cfa = 0;
    bool has_symbol = false;
    std::string function;
    std::vector<Parameter> parameters;
};

// At most max_frames frames from the context outwards.
std::vector<Frame> walk_stack(const CONTEXT& context, int max_frames);

// The symbol-table name of the function holding the address and the distance from its start; false when none.
bool symbol_at(std::uint64_t address, std::string& linkage_name, std::uint64_t& displacement);

// Copies size bytes at the address of this process; false when any of them cannot be read.
bool read_memory(std::uint64_t address, void* out, std::size_t size);

// The demangled name without its parameter list ("oxlin::f" for "oxlin::f(int)"); other names unchanged.
std::string function_name_of(const char* linkage_name);

} // namespace platform::debug
