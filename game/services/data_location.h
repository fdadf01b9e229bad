#pragma once
// Where the game finds its data, and where it may write. The data lies beside the executable, as the build lays
// the program out, or in the data folder that the install step makes (<prefix>/share/games/brackenfold beside
// <prefix>/games/), tried in that order; a folder holds the data when it has a readable "xml.pak" or the folder
// "xml". Installed, the program writes into neither folder (they belong to the system): its logs and leak
// report go to a per-user folder, where a ".log.ini" that asks for the log is also looked for.
#include <string>
#include <vector>

namespace oxlin::brackenfold {

struct DataLocation {
    // The folders tried, in order: the executable's own, then the installed data folder.
    std::vector<std::string> candidates;
    // The first that holds the data; empty when none does.
    std::string folder;
    // The data came from the installed data folder.
    bool installed = false;
};

// The folders tried for an executable lying in executable_folder, and the first of them that holds the data.
DataLocation find_data(const std::string& executable_folder);

// The per-user folder of an installed program's own files (its logs): <state root>/Oxlinworks/Brackenfold/logs.
std::string installed_output_folder();

// Finds the data for this executable and tells the platform's folders (platform/module/program_folders.h):
// the data folder, and for an installed program the per-user output folder, made here. Done once a run.
const DataLocation& choose_program_folders();

} // namespace oxlin::brackenfold
