/*
 * Splits, joins and resolves path strings, and creates, finds and deletes what they name through
 * Win32-style calls. MakeFullPath feeds the working directory to ResolvePath, and DeleteTree calls
 * itself for each real sub-folder. The data folder and the application-data path are kept in
 * function-local statics for the whole run. SetAppDataSubFolder has to come before the first
 * successful GetRoamingAppDataPath, whose result is then kept.
 */
#include "oxlin/utils/path_utils.h"

#include <cctype>
#include <filesystem>
#include <locale>
#include <system_error>
#include <vector>

#include "platform/core/case_folding.h"
#include "platform/files/paths.h"
#include "platform/win32.h"

namespace Kite {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::size_t last_separator(const std::string& path) { return path.find_last_of("\\/"); }

std::string& data_directory()
{
    static std::string folder;
    return folder;
}

struct AppDataPath {
    std::string sub_folder;
    std::string cached;
};

AppDataPath& app_data()
{
    static AppDataPath path;
    return path;
}

} // namespace

std::string StripDirectory(const std::string& path)
{
    const std::size_t at = last_separator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string GetFileName(const std::string& path, bool no_extension)
{
    // The folders go first so that a dot in one is not taken for the extension: "a.b/readme" stays
    // "readme", and "save.tar.gz" becomes "save.tar".
    std::string name = StripDirectory(path);
    if (no_extension) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    return name;
}

std::string GetDirectoryPart(const std::string& path, bool keep_slash)
{
    const std::size_t at = last_separator(path);
    if (at == std::string::npos)
        return std::string();
    return path.substr(0, keep_slash ? at + 1 : at);
}

std::string RemoveTrailingSlash(const std::string& path)
{
    // Takes off one separator only: "a//" becomes "a/", and a lone "/" becomes empty.
    if (!path.empty() && is_separator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

void NormalizePath(std::string& path)
{
    // Lowered as the global locale lowers, and that is the "C" locale here: ASCII letters only.
    for (char& c : path)
        c = c == '\\' ? '/' : platform::ascii_lower(c);
}

std::string GetWorkingDirectory()
{
    std::vector<char> buffer(256);
    for (;;) {
        const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0)
            return std::string();
        // On success the count leaves out the terminating zero, so it is below the buffer size; a
        // larger value is the size needed. The loop asks again because the directory may change
        // between calls.
        if (n < buffer.size())
            return std::string(buffer.data(), n);
        buffer.resize(n); // a folder deeper than the first buffer: ask again with the size it needs
    }
}

std::string ResolvePath(const std::string& relative, const std::string& base_folder)
{
    if (relative.size() >= 2 && relative[1] == ':')
        return relative;
    const bool backslash = relative.find('\\') != std::string::npos || base_folder.find('\\') != std::string::npos;
    const char sep = backslash ? '\\' : '/';

    std::string drive;
    std::string base = base_folder;
    // The drive is held apart while the folders are worked on and put back in front of the result.
    if (base.size() >= 2 && std::isalpha(static_cast<unsigned char>(base[0])) && base[1] == ':') {
        drive = base.substr(0, 2);
        base.erase(0, 2);
    }
    if (!base.empty() && !is_separator(base.back()))
        base += sep;

    std::string rest = relative;
    // Base "C:\game\data" with "..\gfx\a.png": ".." cuts the base to "\game\", "gfx" extends it to
    // "\game\gfx\" and ends the loop, and the result is "C:\game\gfx\a.png". Parts after the first
    // ordinary one are appended as they stand, and an empty base leaves the rest as it is apart
    // from its separators.
    while (!base.empty()) {
        const std::size_t at = rest.find_first_of("\\/");
        if (at == std::string::npos)
            break;
        const std::string part = rest.substr(0, at);
        rest.erase(0, at + 1);
        if (part == "..") {
            const std::string folder = base.substr(0, base.size() - 1);
            const std::size_t before = last_separator(folder);
            const std::string last = before == std::string::npos ? folder : folder.substr(before + 1);
            // A base that already ends in ".." has no named folder to remove, so going up adds
            // another "..".
            if (last == "..")
                base += std::string("..") + sep;
            else
                base = before == std::string::npos ? std::string() : folder.substr(0, before + 1);
        } else if (part == ".") {
            continue;
        } else if (part.empty()) {
            // An empty part means a leading separator: the path starts at the root, on the base's
            // drive. "\x\y" against "C:\game" gives "C:\x\y".
            base = std::string(1, sep);
            break;
        } else {
            base += part + sep;
            break;
        }
    }
    std::string result = drive + base + rest;
    for (char& c : result)
        if (is_separator(c))
            c = sep;
    return result;
}

// If the working directory cannot be read, the base is empty and the path stays relative.
std::string MakeFullPath(const std::string& relative) { return ResolvePath(relative, GetWorkingDirectory()); }

void SetDataDirectory(const std::string& folder)
{
    std::string& stored = data_directory();
    stored = folder;
    // The separator lets a file name be appended directly; an empty folder gets none, as it would
    // then name the root.
    if (!stored.empty() && !is_separator(stored.back()))
        stored += '\\';
}

std::string GetDataDirectory() { return data_directory(); }

bool FileExists(const std::string& path)
{
    WIN32_FIND_DATAA data;
    // The search finds folders as well as files, and a wildcard in the path matches too.
    const HANDLE search = FindFirstFileA(path.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

void MakeDirectories(const std::string& path)
{
    // Parents come first because CreateDirectoryA makes one level at a time: "a/b/c" creates "a",
    // "a/b", then "a/b/c". A separator at the very start is passed over, having no name before it.
    for (std::size_t i = 0; i < path.size(); ++i)
        if (is_separator(path[i]) && i > 0)
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

namespace {

// A link is removed as a link: what it points to is not part of the tree, and may lie anywhere.
bool is_link(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(platform::native_path(path), error);
}

bool remove_link(const std::string& path)
{
    std::error_code error;
    return std::filesystem::remove(platform::native_path(path), error);
}

} // namespace

bool DeleteTree(const std::string& folder_name)
{
    // Refuses an empty or one-character name, a lone separator among them, before anything is
    // touched.
    if (folder_name.size() < 2)
        return false;
    std::string folder = folder_name;
    std::string bare = folder;
    // Trailing separators are dropped for the link test, since a path ending in one can name the
    // folder behind a link instead of the link.
    while (bare.size() > 1 && is_separator(bare.back()))
        bare.pop_back();
    if (is_link(bare))
        return remove_link(bare);
    if (!is_separator(folder.back()))
        folder += folder.find('\\') != std::string::npos ? '\\' : '/';

    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        const std::string name = data.cFileName;
        // These entries stand for the folder itself and its parent; following them would delete
        // outside the tree or recurse without end.
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + name;
        if (is_link(path)) {
            // A failure is only recorded, so the remaining entries are still deleted.
            if (!remove_link(path))
                ok = false;
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!DeleteTree(path))
                ok = false;
        } else if (!DeleteFileA(path.c_str())) {
            ok = false;
        }
    } while (FindNextFileA(search, &data));
    // Closed before the folder is removed, since an open search can hold it in place.
    FindClose(search);
    if (!RemoveDirectoryA(folder.c_str()))
        ok = false;
    return ok;
}

void SetAppDataSubFolder(const char* name) { app_data().sub_folder = name ? name : ""; }

std::string GetRoamingAppDataPath()
{
    AppDataPath& path = app_data();
    if (path.cached.empty() && !path.sub_folder.empty()) {
        char folder[MAX_PATH] = {};
        // Cached only on success, so a failed lookup is tried again next time. The sub-folder is
        // joined as it is and must bring its own leading separator.
        if (SHGetSpecialFolderPathA(nullptr, folder, CSIDL_APPDATA, TRUE))
            path.cached = std::string(folder) + path.sub_folder;
    }
    return path.cached;
}

} // namespace Kite
