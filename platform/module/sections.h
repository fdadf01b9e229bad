#pragma once
// Where an address lies in the loaded binaries: the file of the object that holds it, the section of that file
// and the offset within the section. The crash handler reports frames this way; on Linux the object is found with
// dladdr and the section in the file's ELF section headers.
#include <cstdint>
#include <string>

namespace platform {

struct ModuleSection {
    std::string file;         // the object's file (the executable's own path for the program)
    int section = 0;          // 1-based number of the section in the file's section header table
    std::uint64_t offset = 0; // distance of the address from the section's start
};

// False when the address lies in no loaded object, or in none of its sections that are loaded into memory.
bool find_module_section(const void* address, ModuleSection& out);

} // namespace platform
