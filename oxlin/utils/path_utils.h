#pragma once
// Path manipulation, folder creation and deletion, and the data and application-data folders. Both "\" and "/"
// separate; results keep the separators they had unless stated.
#include <string>

namespace Kite {

// The part after the last separator (the whole path when there is none).
std::string StripDirectory(const std::string& path);
// The part after the last separator; with no_extension also without the last "." and what follows it.
std::string GetFileName(const std::string& path, bool no_extension);
// The part before the last separator, with it when keep_slash; "" when there is none.
std::string GetDirectoryPart(const std::string& path, bool keep_slash);
std::string RemoveTrailingSlash(const std::string& path);
// In place: "\" becomes "/", then the text is lowered.
void NormalizePath(std::string& path);

std::string GetWorkingDirectory();
// The relative path resolved against a base folder: "." parts are dropped and leading ".." parts remove the base's
// last folder; the separator is "\" when either path holds one, else "/". A path with a drive comes back as it is.
std::string ResolvePath(const std::string& relative, const std::string& base);
std::string MakeFullPath(const std::string& relative);

// The data folder, with a separator at its end; empty until set.
void SetDataDirectory(const std::string& folder);
std::string GetDataDirectory();

bool FileExists(const std::string& path);
// Creates every folder of the path (failures along the way are ignored).
void MakeDirectories(const std::string& path);
// Deletes a folder with everything in it; true only when every deletion succeeded.
bool DeleteTree(const std::string& folder);

// The sub-folder of the per-user application-data folder ("\Oxlinworks\Brackenfold\" for the game).
void SetAppDataSubFolder(const char* name);
// The per-user application-data folder followed by the sub-folder; empty while no sub-folder is set.
std::string GetRoamingAppDataPath();

} // namespace Kite
