// Folder searches: the matching names are read once when the search starts and handed out in a fixed order.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

#include "platform/core/case_folding.h"
#include "platform/core/handle.h"
#include "platform/files/paths.h"
#include "platform/win32/files.h"

namespace {

// State of one search, held by its handle. find_first fills it in completely, and afterwards only
// next changes.
class Search : public platform::HandleObject {
public:
    std::string folder; // native, with a trailing "/" unless empty
    // Bare names without the folder, already filtered and sorted; next_entry joins them to the
    // folder.
    std::vector<std::string> names;
    // Index of the next name to try; the search is used up when it reaches names.size().
    std::size_t next = 0;
};

// Names are listed in the order of their lower-cased ASCII letters (other bytes as they are): the order listings
// have always had, which lower-case keys give and capitals would not (an "_" sorts before the letters).
std::string sort_key(const std::string& name) { return platform::ascii_lower(name); }

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The strict comparison leaves room for the terminating zero that fill copies. The narrow form
// counts UTF-8 bytes and the wide form wide characters, so a long non-ASCII name may fit one and
// not the other. The pointer only selects the overload.
bool fits(const std::string& name, const WIN32_FIND_DATAA*) { return name.size() < MAX_PATH; }
bool fits(const std::string& name, const WIN32_FIND_DATAW*) { return platform::path_from_utf8(name).size() < MAX_PATH; }

struct Entry {
    std::string name;
    platform::FileStatus status;
};

// The next entry that can still be described; false when the search has none left.
template <class Data>
bool next_entry(Search& search, Entry& entry, const Data* data)
{
    while (search.next < search.names.size()) {
        // The index moves on before the checks, so a skipped name is not tried again.
        entry.name = search.names[search.next++];
        if (!fits(entry.name, data))
            continue; // a name the caller's structure cannot hold
        // Fails, for example, for a file deleted since the names were read; such a name is passed
        // over and the search goes on.
        if (platform::file_status(search.folder + entry.name, entry.status))
            return true;
    }
    return false;
}

void fill(const Entry& entry, DWORD& attributes, FILETIME& created, FILETIME& accessed, FILETIME& written,
          DWORD& size_high, DWORD& size_low)
{
    attributes = entry.status.attributes;
    created = entry.status.creation;
    accessed = entry.status.last_access;
    written = entry.status.last_write;
    size_high = static_cast<DWORD>(entry.status.size >> 32);
    size_low = static_cast<DWORD>(entry.status.size);
}

void fill(const Entry& entry, WIN32_FIND_DATAA& data)
{
    // Clears the fields that are not filled in below, so the caller sees zeros there and no
    // leftovers.
    std::memset(&data, 0, sizeof data);
    fill(entry, data.dwFileAttributes, data.ftCreationTime, data.ftLastAccessTime, data.ftLastWriteTime,
         data.nFileSizeHigh, data.nFileSizeLow);
    // The extra byte is the terminating zero; next_entry has made sure through fits that it has
    // room.
    std::memcpy(data.cFileName, entry.name.c_str(), entry.name.size() + 1);
}

void fill(const Entry& entry, WIN32_FIND_DATAW& data)
{
    std::memset(&data, 0, sizeof data);
    fill(entry, data.dwFileAttributes, data.ftCreationTime, data.ftLastAccessTime, data.ftLastWriteTime,
         data.nFileSizeHigh, data.nFileSizeLow);
    std::wstring wide = platform::path_from_utf8(entry.name);
    std::wmemcpy(data.cFileName, wide.c_str(), wide.size() + 1);
}

// The handle is created last, so a search that finds nothing leaves none behind.
template <class Data>
HANDLE find_first(const char* pattern_text, Data* data)
{
    if (!pattern_text || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = platform::translate_path(pattern_text);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    auto search = std::make_shared<Search>();
    // The folder is kept absolute: the current folder may change while the search goes on.
    search->folder = platform::native_path(folder.empty() ? std::string(".") : folder);
    if (search->folder[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            search->folder = std::string(cwd) + "/" + search->folder;
    }
    if (search->folder.back() != '/')
        search->folder += '/';
    struct stat st;
    if (::stat(search->folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    if (!has_wildcard(pattern)) {
        // One name: found as the case-insensitive lookup finds it, under its name on disk.
        std::string native = platform::native_path(folder + pattern);
        std::size_t cut = native.rfind('/');
        std::string name = cut == std::string::npos ? native : native.substr(cut + 1);
        if (::stat(native.c_str(), &st) == 0 && !name.empty())
            search->names.push_back(name);
    } else if (DIR* dir = ::opendir(search->folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (platform::match_wildcard(pattern, entry->d_name))
                search->names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        // "." and ".." come first, then the names by lower-cased key: "_x", "a", "B". Names with
        // equal keys, such as "A" and "a", fall back to a byte comparison, so the order does not
        // depend on how readdir delivers them.
        std::sort(search->names.begin(), search->names.end(), [](const std::string& a, const std::string& b) {
            auto rank = [](const std::string& s) { return s == "." ? 0 : s == ".." ? 1 : 2; };
            if (rank(a) != rank(b))
                return rank(a) < rank(b);
            std::string ka = sort_key(a);
            std::string kb = sort_key(b);
            return ka != kb ? ka < kb : a < b;
        });
    } else {
        SetLastError(platform::error_from_errno(errno));
        return INVALID_HANDLE_VALUE;
    }

    Entry entry;
    // Matching names alone are not enough: if none of them fits or can be described, the search
    // reports that no file was found.
    if (!next_entry(*search, entry, data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    fill(entry, *data);
    SetLastError(ERROR_SUCCESS);
    return platform::add_handle(std::move(search));
}

// Continues where the last call stopped, using the stored names without reading the folder again.
// Running out gives ERROR_NO_MORE_FILES, whereas an empty first search gives ERROR_FILE_NOT_FOUND.
template <class Data>
BOOL find_next(HANDLE handle, Data* data)
{
    std::shared_ptr<Search> search = platform::find_handle_as<Search>(handle);
    if (!search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Entry entry;
    if (!next_entry(*search, entry, data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    fill(entry, *data);
    return TRUE;
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) { return find_first(pattern, data); }

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    std::string narrow = pattern ? platform::path_to_utf8(pattern) : std::string();
    // A null pattern stays null, so find_first reports an invalid parameter and not a missing
    // file.
    return find_first(pattern ? narrow.c_str() : nullptr, data);
}

BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data) { return find_next(search, data); }
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data) { return find_next(search, data); }

BOOL FindClose(HANDLE handle)
{
    // The type is checked before removal, so a handle to something other than a search is refused
    // and stays open.
    if (!platform::find_handle_as<Search>(handle) || !platform::remove_handle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
