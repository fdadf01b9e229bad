/*
 * Translates a platform section lookup into the framework's plain buffer and int results, which
 * are cleared first so that every failure leaves them empty.
 */
#include "oxlin/core/module_section.h"

#include <cstring>
#include <limits>

#include "platform/module/sections.h"

namespace Kite {

bool FindModuleSection(const void* address, char* file_name, int size, int& section, int& offset)
{
    if (file_name != nullptr && size > 0)
        file_name[0] = '\0';
    section = 0;
    offset = 0;
    platform::ModuleSection found;
    // A name that does not fit with its terminator fails instead of being cut: 260 bytes need a
    // size of 261.
    if (file_name == nullptr || size <= 0 || !platform::find_module_section(address, found) ||
        found.offset > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
        found.file.size() >= static_cast<std::size_t>(size))
        return false;
    std::memcpy(file_name, found.file.c_str(), found.file.size() + 1);
    section = found.section;
    offset = static_cast<int>(found.offset);
    return true;
}

} // namespace Kite
