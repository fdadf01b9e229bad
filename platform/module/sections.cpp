/*
 * Turns a runtime address into a file, a section number and an offset in two steps. The dynamic
 * linker first names the object that holds the address and its load base. The base is then
 * subtracted, and the object's file on disk is searched for the section whose address range holds
 * the rest. The result is cleared at the start and filled only when both steps succeed.
 */
#include "platform/module/sections.h"

#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <link.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string own_executable()
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

template <class T>
bool read_at(std::ifstream& in, std::uint64_t position, T& value)
{
    in.seekg(static_cast<std::streamoff>(position));
    in.read(reinterpret_cast<char*>(&value), sizeof value);
    return static_cast<bool>(in);
}

// The section of the file whose loaded range holds the address (relative to the file's own addresses).
bool find_section(const std::string& file, std::uint64_t address, ModuleSection& out)
{
    std::ifstream in(file, std::ios::binary);
    Elf64_Ehdr header;
    if (!in || !read_at(in, 0, header))
        return false;
    // The loop below steps by sizeof(Elf64_Shdr), so files with another class or entry size are
    // refused, as are those without a section table.
    if (std::char_traits<char>::compare(reinterpret_cast<const char*>(header.e_ident), ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff == 0)
        return false;
    std::uint64_t count = header.e_shnum;
    if (count == 0) {
        // Extended numbering: the real count is the size of section 0.
        Elf64_Shdr first;
        if (!read_at(in, header.e_shoff, first))
            return false;
        count = first.sh_size;
    }
    // The count comes from the file and can be a full 64-bit number; the limit bounds the loop.
    if (count > 65536)
        return false;
    // Entry 0 is the reserved null section, so the search starts at 1 and i is the number
    // reported.
    for (std::uint64_t i = 1; i < count; ++i) {
        Elf64_Shdr section;
        if (!read_at(in, header.e_shoff + i * sizeof(Elf64_Shdr), section))
            return false;
        // Sections that are not loaded usually carry address 0 and could match a small relative
        // address by mistake.
        if (!(section.sh_flags & SHF_ALLOC) || section.sh_size == 0)
            continue;
        if (address >= section.sh_addr && address < section.sh_addr + section.sh_size) {
            out.section = static_cast<int>(i);
            out.offset = address - section.sh_addr;
            return true;
        }
    }
    return false;
}

} // namespace

bool find_module_section(const void* address, ModuleSection& out)
{
    out = ModuleSection{};
    Dl_info info{};
    link_map* map = nullptr;
    if (address == nullptr || ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr)
        return false;
    // The program's own entry has no name; the dynamic linker's name for it is whatever started it.
    std::string file = map->l_name && *map->l_name ? map->l_name : own_executable();
    if (file.empty())
        return false;
    // Addresses in the file are relative to the load base: base 0x7f0000000000 and address
    // 0x7f0000001234 give 0x1234, which a section at 0x1000 of size 0x500 holds at offset 0x234.
    const std::uint64_t relative = reinterpret_cast<std::uintptr_t>(address) - map->l_addr;
    ModuleSection found;
    if (!find_section(file, relative, found))
        return false;
    found.file = std::move(file);
    out = std::move(found);
    return true;
}

} // namespace platform
