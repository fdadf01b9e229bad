#pragma once
// The resources of the executable's module: what a Windows executable carries in its resource section (here only
// its icons), compiled into the program as byte arrays and registered under their type and id by a static
// initialiser of the program itself. A resource's bytes stay where the program keeps them; the table only points
// at them, so it must be registered from storage that lives as long as the process.
//
//     static const bool registered = platform::register_resource(RT_ICON_PNG, 102, bytes, sizeof bytes);
#include <cstddef>
#include <optional>
#include <span>

#include "platform/win32/types.h"

namespace platform {

// An icon as a PNG file, as Windows keeps the large sizes of its icons.
inline constexpr int RT_ICON_PNG = 3;

// Safe from static initialisers; a second registration of a type and id replaces the first. Answers true.
bool register_resource(int type, int id, const unsigned char* bytes, std::size_t size);
// The bytes of a resource of the executable's module (a null module stands for it); none for a library's
// module or an unknown type and id.
std::optional<std::span<const unsigned char>> find_resource(HMODULE module, int type, int id);

} // namespace platform
