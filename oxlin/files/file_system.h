#pragma once
// Folder handling: making the folders of a path, deleting a folder tree, the special folders, and the opener that
// finds a place for a diagnostic file when the preferred folder cannot be written.
#include "oxlin/files/file.h"
#include "oxlin/core/module_names.h"

namespace oxlin {

// Create every folder of the folder part of a file path (the last element is a file name and is not created).
bool create_directories(const char* path);
bool create_parent_directories(const char* path);

// Deletes a folder with all its files and subfolders.
bool delete_tree(const char* folder);

// The system's special folder (not created), empty when there is none.
PathBuffer special_folder(int csidl);
// The application-data folder.
PathBuffer app_data_folder();

// Opens file with the name and mode in the first folder that works: the name's own folder, the executable's
// folder, the application-data folder + base name, the temporary folder, the current folder. When writing, an
// existing file is kept as "<name>.prev<ext>" and unique names "<name>_<n><ext>" are tried when the plain name
// cannot be opened. For reading, only the name's folder (or else the executable's) is tried.
bool open_fallback(File& file, CharRange name, int mode);
bool open_fallback(File& file, const char* name, int mode);
// As above; the path that was opened is stored in opened (when given).
bool open_fallback(File& file, CharRange name, int mode, std::string* opened);

// Appends number in base 36 (0-9, a-z), at most its last 6 digits; with pad, zeros up to 6 digits.
void append_base36(unsigned number, PathBuffer& buffer, bool pad);

} // namespace oxlin
