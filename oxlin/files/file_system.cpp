/*
 * Makes and deletes folder trees, and finds a folder in which a file can be opened. The short
 * forms of open_fallback end in the four-argument one, which splits the name into folder, base and
 * extension and hands one candidate folder after another to try_folder until a file is open. The
 * order of candidates depends on whether the mode reads and on whether an output folder is set.
 * try_folder does the opening, moves an earlier output file aside and builds numbered names in
 * base 36.
 */
#include "oxlin/files/file_system.h"

#include <cctype>
#include <filesystem>
#include <string>

#include "oxlin/core/log.h"
#include "platform/files/paths.h"
#include "platform/module/program_folders.h"
#include "platform/win32.h"

namespace oxlin {

namespace {

constexpr int k_unique_attempts = 101;
constexpr int k_csidl_appdata = 26;
constexpr DWORD k_reparse_point = 0x400;

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

// The attribute bit comes from the directory search; the filesystem query on the native path also
// finds a symbolic link that the attributes do not show. An error in that query counts as no link.
bool is_link(const std::string& path, DWORD attributes)
{
    if (attributes & k_reparse_point)
        return true;
    std::error_code error;
    return std::filesystem::is_symlink(platform::native_path(path), error);
}

bool path_exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string with_separator(std::string_view folder)
{
    std::string path(folder);
    if (!path.empty() && !is_path_separator(path.back()))
        path += '/';
    return path;
}

std::string base36(unsigned number, bool pad)
{
    PathBuffer digits;
    append_base36(number, digits, pad);
    return std::string(digits.view());
}

// Views into the caller's name, so that text must outlive every try_folder call made with them.
struct NameParts {
    std::string_view base;
    std::string_view extension;
};

// Opens folder/base+extension; when writing, an existing file is first kept as base.prev+extension, and when the
// plain name cannot be opened, unique names base_<n>+extension are tried.
bool try_folder(File& file, std::string_view folder, const NameParts& name, int mode, std::string* opened)
{
    // A mode with open_in counts as reading even when it also writes, so it gets no numbered
    // names.
    const bool reading = (mode & open_in) != 0;
    const bool writing = (mode & (open_out | open_truncate)) != 0;
    const std::string prefix = with_separator(folder) + std::string(name.base);
    const std::string path = prefix + std::string(name.extension);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (writing && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const std::string previous = prefix + ".prev" + std::string(name.extension);
        // MoveFileA fails when its target exists, so the older kept copy goes first. With base
        // "run" and extension ".log", "run.log" becomes "run.prev.log". Both results are ignored:
        // the open below is tried either way.
        DeleteFileA(previous.c_str());
        MoveFileA(path.c_str(), previous.c_str());
    }
    if (file.open(path.c_str(), mode)) {
        if (opened)
            *opened = path;
        return true;
    }
    if (reading)
        return false;
    // The numbers are written in base 36, so the names run from "_1" over "_a" (10) to "_2t"
    // (101).
    for (int n = 1; n <= k_unique_attempts; ++n) {
        if (n > 1)
            info_log << "can't create unique file, trying again" << std::endl;
        const std::string unique = prefix + "_" + base36(static_cast<unsigned>(n), false) + std::string(name.extension);
        if (file.open(unique.c_str(), mode)) {
            if (opened)
                *opened = unique;
            return true;
        }
    }
    return false;
}

} // namespace

// ---- folders --------------------------------------------------------------------------------------------------

bool create_directories(const char* path)
{
    if (!path)
        return false;
    const std::string_view text(path);
    // The folder part: everything before the last separator.
    std::size_t end = text.size();
    // Only text up to the last separator counts: "a/b" makes just "a", while "a/b/" makes both.
    // Without a separator the folder part is empty and the result is true.
    while (end > 0 && !is_path_separator(text[end - 1]))
        --end;
    std::string_view folder = text.substr(0, end);

    std::string built;
    // The drive is copied unchecked, so that "C:" itself is never passed to CreateDirectoryA. For
    // "C:/a/b/f.txt" the loop below then handles "C:/a" and "C:/a/b".
    if (folder.size() >= 2 && folder[1] == ':' && std::isalpha(static_cast<unsigned char>(folder[0]))) {
        built.assign(folder.substr(0, 2));
        folder.remove_prefix(2);
    }
    std::size_t pos = 0;
    if (folder.size() >= 2 && is_path_separator(folder[0]) && is_path_separator(folder[1])) {
        // A network share: the server part is taken as it is.
        pos = 2;
        while (pos < folder.size() && !is_path_separator(folder[pos]))
            ++pos;
        built.append(folder.substr(0, pos));
    } else if (!folder.empty() && is_path_separator(folder[0])) {
        built += '/';
    }
    while (pos < folder.size()) {
        // Runs of separators are skipped as one; a trailing run leaves an empty element, which
        // ends the loop.
        while (pos < folder.size() && is_path_separator(folder[pos]))
            ++pos;
        std::size_t stop = pos;
        while (stop < folder.size() && !is_path_separator(folder[stop]))
            ++stop;
        if (stop == pos)
            break;
        const std::string_view element = folder.substr(pos, stop - pos);
        pos = stop;
        if (!built.empty() && !is_path_separator(built.back()))
            built += '/';
        built.append(element);
        // These stay in the path, so later elements resolve through them, but there is nothing to
        // create.
        if (element == "." || element == "..")
            continue;
        // The existence test comes first because CreateDirectoryA also fails for a folder that is
        // already there. The first failure stops the walk, and folders made so far remain.
        if (!path_exists(built) && !CreateDirectoryA(built.c_str(), nullptr))
            return false;
    }
    return true;
}

bool create_parent_directories(const char* path) { return create_directories(path); }

bool delete_tree(const char* folder)
{
    if (!folder || !*folder)
        return false;
    std::string root(folder);
    if (is_path_separator(root.back()))
        root.pop_back();
    // A path that was only a separator is empty by now and is refused, or the search pattern would
    // name the root folder.
    if (root.empty())
        return false;

    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((root + "/*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool all_deleted = true;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = root + "/" + name;
        // A link to a folder is removed as a link: the folder it points to is not ours to empty.
        if (is_link(path, data.dwFileAttributes)) {
            std::error_code error;
            if (!std::filesystem::remove(platform::native_path(path), error))
                all_deleted = false;
            continue;
        }
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The result can be dropped: a subfolder that survives keeps this folder from being
            // empty, so RemoveDirectoryA below fails and reports it.
            delete_tree(path.c_str());
            continue;
        }
        // DeleteFileA refuses read-only files, so that one attribute is cleared and the others are
        // kept.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesA(path.c_str(), data.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        if (!DeleteFileA(path.c_str()))
            all_deleted = false;
    } while (FindNextFileA(find, &data));
    // The search is closed before the folder is removed, since an open search handle can hold the
    // folder. After a failed entry the loop still deletes the rest, but the folder itself is left
    // alone.
    FindClose(find);
    return all_deleted && RemoveDirectoryA(root.c_str());
}

PathBuffer special_folder(int csidl)
{
    PathBuffer result;
    char path[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK)
        result.assign(path);
    return result;
}

PathBuffer app_data_folder() { return special_folder(k_csidl_appdata); }

// ---- the fallback opener --------------------------------------------------------------------------------------

bool open_fallback(File& file, CharRange name, int mode, std::string* opened)
{
    if (file.is_open() || name.empty())
        return false;
    const bool reading = (mode & open_in) != 0;
    CharRange folder, base, extension;
    split_file_path(name, folder, base, extension);
    const NameParts parts{base.view(), extension.view()};

    if (!folder.empty()) {
        if (try_folder(file, folder.view(), parts, mode, opened))
            return true;
        // Reading stops at a folder that the name gives, so a file of the same name elsewhere is
        // not picked up instead.
        if (reading)
            return false;
    }

    // An installed program never writes into its own folder: start-up named a per-user folder for its files,
    // which is also where a player puts the settings (a ".log.ini") that would lie beside the executable.
    const std::string output = platform::output_folder();
    PathBuffer module;
    if (get_module_file_name(module) > 0) {
        CharRange exe_folder, exe_name, exe_extension;
        split_file_path(CharRange(module.view()), exe_folder, exe_name, exe_extension);
        // Reading looks beside the executable first, and in the output folder afterwards; writing
        // comes here only when no output folder is set.
        if ((reading || output.empty()) && try_folder(file, exe_folder.view(), parts, mode, opened))
            return true;
        if (reading && output.empty())
            return false;
    }
    // A set output folder is the last candidate, for reading and writing alike.
    if (!output.empty())
        return try_folder(file, output, parts, mode, opened);

    const PathBuffer app_data = app_data_folder();
    if (app_data.length > 0) {
        // The file gets a folder named after its base: base "run" with extension ".log" leads to
        // "run/run.log" under application data. A failed CreateDirectoryA shows up as a failed
        // open, and the search moves on.
        const std::string own = with_separator(app_data.view()) + std::string(parts.base);
        if (!path_exists(own))
            CreateDirectoryA(own.c_str(), nullptr);
        if (try_folder(file, own, parts, mode, opened))
            return true;
    }

    PathBuffer temp;
    if (get_temp_path(temp) > 0 && try_folder(file, temp.view(), parts, mode, opened))
        return true;

    return try_folder(file, "./", parts, mode, opened);
}

bool open_fallback(File& file, CharRange name, int mode) { return open_fallback(file, name, mode, nullptr); }

bool open_fallback(File& file, const char* name, int mode)
{
    // The null test must come before the string_view, which may not be built from a null pointer.
    return name && open_fallback(file, CharRange(std::string_view(name)), mode, nullptr);
}

void append_base36(unsigned number, PathBuffer& buffer, bool pad)
{
    static const char k_digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    char digits[6];
    int count = 0;
    // Digits come out lowest first and are reversed below: 40 gives '4', then '1', and ends as
    // "14", or "000014" with pad. The test at the end lets 0 yield one digit.
    do {
        digits[count++] = k_digits[number % 36];
        number /= 36;
    } while (number != 0 && count < 6);
    if (pad)
        while (count < 6)
            digits[count++] = '0';
    char text[7];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    buffer.append(std::string_view(text, static_cast<std::size_t>(count)));
}

} // namespace oxlin
