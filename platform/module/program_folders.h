#pragma once
// The program's own folders. The executable lies in one folder; the game's data lies beside it (as the build
// lays the program out) or in an installed data folder elsewhere, which start-up chooses once, and every
// relative path of the program is then read from there. What the Windows program kept beside its executable
// (its logs, the leak report) stays there while it runs from its build folder; an installed program's folders
// belong to the system and are never written, so start-up names a per-user folder for those files instead.
#include <string>

namespace platform {

// The folder of the executable, without a trailing separator; empty when its path cannot be had.
std::string executable_folder();

// The folder the game's data is read from: the one set at start-up, else the executable's.
void set_data_folder(const std::string& folder);
std::string data_folder();

// The folder the program's own files (logs, the leak report) go to in place of the executable's or the current
// folder, with a trailing separator; empty (the default) while they go where they always went.
void set_output_folder(const std::string& folder);
std::string output_folder();

// True once start-up named an output folder: the program runs installed, and its folders are only read.
bool program_folders_read_only();

} // namespace platform
