#pragma once
// Libraries the code loads by name ("dsound.dll", "bass.dll", "fmod.dll", "j2k-codec.dll", ...) are tables of
// entry points inside the process, registered under the library's file name. LoadLibrary, GetProcAddress and
// FreeLibrary work over them, so code that looks its entry points up by name runs unchanged.
//
//     static const bool registered = platform::register_library("bass.dll", {
//         {"BASS_Init", reinterpret_cast<void*>(&BASS_Init)},
//     });
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/types.h"

namespace platform {

using LibraryEntries = std::vector<std::pair<std::string, void*>>;

// Adds entry points to a library (registering it when new). Safe from static initialisers. Entry names are
// compared exactly, as GetProcAddress does; library names without regard to case and folder. Answers true.
bool register_library(const std::string& name, const LibraryEntries& entries);

// The module of a loaded library (null when it is not loaded), and the name of a loaded library's module.
HMODULE loaded_library(const std::string& name);
std::optional<std::string> loaded_library_name(HMODULE module);

// The module that stands for the executable.
HMODULE executable_module();

} // namespace platform
