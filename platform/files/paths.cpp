/*
 * Turns Windows-style paths into ones the Linux file system accepts, and builds the folder, file
 * status and time calls on top of that. A path first has its backslashes and drive letter removed,
 * then each part that does not exist as written is looked up without regard to case, helped by a
 * cache of folder listings. Names pass between UTF-8 and wide text so that bytes that are not
 * valid UTF-8 survive the round trip. The wide Windows calls convert their text and share helpers
 * with the narrow ones, and failures become Windows codes through error_from_errno and
 * missing_path_error.
 */
#include "platform/files/paths.h"
#include "platform/files/paths_testing.h"
#include "platform/core/case_folding.h"
#include "platform/core/encoding.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/win32/files.h"

namespace platform {

namespace {

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// An empty folder means a relative path: the name is returned alone, without a leading slash that
// would make it absolute.
std::string join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Decodes one character; an invalid byte yields 0xDC00 + byte and advances by one.
char32_t decode(std::string_view s, std::size_t& i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    // The smallest value that needs this many bytes. It rejects overlong forms: C0 AF would decode
    // to 0x2F, below 0x80, so the two bytes are kept separately as 0xDCC0 and 0xDCAF.
    char32_t min = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return 0xDC00 + c;
    }
    // All the following bytes must lie inside the text. A three-byte lead at index 5 of a 7-byte
    // text needs index 7, so it is treated as an invalid byte.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xDC00 + c;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((n & 0xC0) != 0x80) {
            ++i;
            return 0xDC00 + c;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xDC00 + c;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Writes the shortest UTF-8 form: U+00E9 gives C3 A9. It does not check for surrogates or values
// past 0x10FFFF, so path_to_utf8 sorts those out first.
void encode(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t fold(char32_t c) { return static_cast<char32_t>(fold_case(static_cast<wchar_t>(c))); }

// Works on decoded characters rather than bytes, so that "?" in a pattern stands for one character
// even where UTF-8 needs several bytes.
std::u32string folded(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();)
        out += fold(decode(s, i));
    return out;
}

bool match_from(const std::u32string& p, std::size_t pi, const std::u32string& n, std::size_t ni)
{
    // Iterative matching with one back-tracking point for the last "*": linear in practice, never exponential.
    std::size_t star = std::u32string::npos;
    std::size_t star_n = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == U'*') {
            // The star first matches nothing; its place and the name's position are remembered in
            // case that proves too short.
            star = pi++;
            star_n = ni;
        } else if (star != std::u32string::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // For "*ab" and "aab" the first try fails at the second "a"; the star then takes one
            // "a" and the rest matches.
            pi = star + 1;
            ni = ++star_n;
        } else {
            return false;
        }
    }
    // Once the name is used up, only stars may remain in the pattern, as they can match nothing.
    while (pi < p.size() && p[pi] == U'*')
        ++pi;
    return pi == p.size();
}

// Only an absolute value of the variable is used; a relative or empty one falls back to the folder
// under the home directory. Home comes from HOME, then the user database, then /tmp. Trailing
// slashes are removed, except from "/" itself, so callers can append "/" and a name.
std::string env_folder(const char* variable, const char* fallback_under_home)
{
    const char* value = std::getenv(variable);
    if (value && *value == '/') {
        std::string s = value;
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return s;
    }
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    else
        home = "/tmp";
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return join(home, fallback_under_home);
}

// The names of the folders the case-blind lookup has read, by the folder's device and inode, each kept with the
// folder's change time as it was read. A loaded data set looks up thousands of names that are in no folder (the
// pictures' other extensions, whatever the archives hold), each of which read the program's folder again. A
// listing is kept only when the folder had not changed for a moment as it was read: a change made after it then
// moves the change time past the one kept, as long as the file system's clock steps in less than that moment (a
// kernel's timestamps step by its tick, 10 ms at most).
struct Listing {
    timespec changed{};
    std::vector<std::pair<std::u32string, std::string>> names; // folded, as stored
};
constexpr long settled_ns = 50000000; // 50 ms
// On reaching this many folders the whole cache is emptied, which costs only new reads.
constexpr std::size_t max_listings = 256;
// Guards g_listings. It is released while a folder is read, so two threads may read the same
// folder at once; the later store simply replaces the earlier.
std::mutex g_listings_lock;
// Never destroyed: a lookup may run from another static's destructor at exit.
std::map<std::pair<dev_t, ino_t>, Listing>& g_listings = *new std::map<std::pair<dev_t, ino_t>, Listing>;

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The first name in byte order of the folder that equals `part` without regard to case; empty when none does.
std::string find_ignoring_case(const std::string& folder, const std::string& part)
{
    // native_path passes an empty folder for the first part of a relative path; that means the
    // current folder.
    const std::string path = folder.empty() ? "." : folder;
    const std::u32string wanted = folded(part);
    // Scans the whole listing, as several stored names may fold to the same text. Taking the
    // smallest makes the answer independent of the order readdir returns.
    auto best_of = [&wanted](const Listing& listing) {
        std::string best;
        for (const auto& [fold, name] : listing.names)
            if (fold == wanted && (best.empty() || name < best))
                best = name;
        return best;
    };
    struct stat st;
    // The change time is taken before the folder is read. A change during the read then leaves an
    // older time with the listing, so the next lookup sees a difference and reads again.
    const bool known = ::stat(path.c_str(), &st) == 0;
    if (known) {
        std::lock_guard<std::mutex> guard(g_listings_lock);
        const auto found = g_listings.find({st.st_dev, st.st_ino});
        if (found != g_listings.end() && same_time(found->second.changed, st.st_mtim))
            return best_of(found->second);
    }
    Listing listing;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            listing.names.emplace_back(folded(entry->d_name), entry->d_name);
        ::closedir(dir);
    }
    // Must be found before the listing is moved into the cache below.
    std::string best = best_of(listing);
    timespec now{};
    if (known && ::clock_gettime(CLOCK_REALTIME, &now) == 0) {
        // Seconds and nanoseconds are combined so that a borrow works out: changed at 100.98 s and
        // read at 101.01 s gives 1000000000 - 970000000 = 30000000 ns, which is under 50 ms and so
        // not kept. A change time in the future gives a negative age and is not kept either.
        const long long age_ns = (static_cast<long long>(now.tv_sec) - st.st_mtim.tv_sec) * 1000000000LL +
                                 (now.tv_nsec - st.st_mtim.tv_nsec);
        if (age_ns > settled_ns) {
            listing.changed = st.st_mtim;
            std::lock_guard<std::mutex> guard(g_listings_lock);
            if (g_listings.size() >= max_listings)
                g_listings.clear();
            g_listings[{st.st_dev, st.st_ino}] = std::move(listing);
        }
    }
    return best;
}

std::mutex g_headless_lock;
// Empty means that headless() decides from the environment.
std::optional<bool> g_headless_override;

} // namespace

// Purely textual. Any drive letter is dropped, so "C:\Data\a.txt" becomes "/Data/a.txt", while
// "C:a.txt" becomes the relative "a.txt".
std::string translate_path(const std::string& path)
{
    std::string out = path;
    for (char& c : out)
        if (c == '\\')
            c = '/';
    if (out.size() >= 2 && out[1] == ':' && ((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z')))
        out.erase(0, 2);
    return out;
}

std::string native_path(const std::string& path)
{
    std::string p = translate_path(path);
    // A path that exists as written is returned at once, so an exact match goes before any other
    // spelling and costs a single lstat.
    if (p.empty() || exists(p))
        return p;

    std::vector<std::string> parts;
    for (std::size_t i = 0; i < p.size();) {
        std::size_t slash = p.find('/', i);
        if (slash == std::string::npos)
            slash = p.size();
        if (slash > i)
            parts.emplace_back(p.substr(i, slash - i));
        i = slash + 1;
    }

    // Built up part by part: each part is looked up in the folder already resolved, whose real
    // spelling is known by then.
    std::string resolved = p[0] == '/' ? "/" : "";
    bool lost = false;
    for (const std::string& part : parts) {
        std::string candidate = join(resolved, part);
        // Parts that exist as written are kept, as are "." and "..". Once a part was not found,
        // nothing below it can exist, so the rest is appended without reading folders.
        if (lost || part == "." || part == ".." || exists(candidate)) {
            resolved = candidate;
            continue;
        }
        const std::string best = find_ignoring_case(resolved, part);
        if (best.empty()) {
            // A missing part is no error: the caller may be about to create it. With only "/data"
            // on disk, "/Data/New/a.txt" resolves to "/data/New/a.txt", so the new entry lands in
            // the existing folder.
            lost = true;
            resolved = candidate;
        } else {
            resolved = join(resolved, best);
        }
    }
    // Splitting lost the trailing slash, so it is put back when the caller gave one.
    if (p.back() == '/' && !resolved.empty() && resolved.back() != '/')
        resolved += '/';
    return resolved;
}

// Works on the text alone, apart from asking for the current folder: the path need not exist,
// links are not followed and the case is left as given.
std::string full_path(const std::string& path)
{
    std::string p = translate_path(path);
    if (p.empty() || p[0] != '/') {
        std::string cwd;
        std::vector<char> buffer(4096);
        if (::getcwd(buffer.data(), buffer.size()))
            cwd = buffer.data();
        p = join(cwd.empty() ? "/" : cwd, p);
    }
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < p.size();) {
        std::size_t slash = p.find('/', i);
        if (slash == std::string::npos)
            slash = p.size();
        std::string part = p.substr(i, slash - i);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../a" gives "/a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    // The root needs its only slash, and a trailing slash in the input is kept: "/a/b/../c/" gives
    // "/a/c/".
    if (out.empty() || p.back() == '/')
        out += '/';
    return out;
}

std::string user_root() { return env_folder("XDG_DATA_HOME", ".local/share"); }

std::string config_root() { return env_folder("XDG_CONFIG_HOME", ".config"); }

std::string cache_root() { return env_folder("XDG_CACHE_HOME", ".cache"); }

std::string state_root() { return env_folder("XDG_STATE_HOME", ".local/state"); }

namespace {

// Moves what lies at `from` to `to` without overwriting anything at `to`: a folder entry by entry (the old
// folder removed once empty), across file systems by a copy that is removed only once complete. A file at both
// places stays at both: the newer run's is the one in use, the older is left as it was. False when a move
// failed, so that the old place is kept in use.
bool move_without_overwriting(const std::filesystem::path& from, const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Links are not followed, so a symbolic link is moved as a link. If nothing is found at the
    // old place there is nothing to move, which counts as success.
    const fs::file_status old_status = fs::symlink_status(from, error);
    if (error || !fs::exists(old_status))
        return true;
    const bool folder = fs::is_directory(old_status);
    if (fs::exists(fs::symlink_status(to, error))) {
        // Only two folders can be merged. In other clashes both sides stay, and the result is true
        // so that the new place is used.
        if (!folder || !fs::is_directory(to, error))
            return true;
        bool all = true;
        // The recursive call stands before `&& all`, so one failed entry does not keep the
        // remaining ones from being moved.
        for (const auto& entry : fs::directory_iterator(from, error))
            all = move_without_overwriting(entry.path(), to / entry.path().filename()) && all;
        fs::remove(from, error); // only when it is empty now
        return all;
    }
    fs::create_directories(to.parent_path(), error);
    // A failure to create the parent folders is not tested here, since the rename then fails and
    // reports it.
    error.clear();
    fs::rename(from, to, error);
    if (!error)
        return true;
    // Rename cannot cross file systems, and only that failure is worth a copy; for others the old
    // place stays in use.
    if (error != std::errc::cross_device_link)
        return false;
    error.clear();
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        // Nothing was at `to` before the copy began, so this removes only the incomplete copy. The
        // original has not been touched yet.
        fs::remove_all(to, error);
        return false;
    }
    fs::remove_all(from, error);
    return true;
}

} // namespace

// Gives the path to use from now on. With user root "/h/.local/share" and root "/h/.config",
// "/h/.local/share/game/" becomes "/h/.config/game/" if the move succeeds and stays as it was if
// not. A path outside the user root, or an empty root, changes nothing.
std::string moved_out_of_user_root(const std::string& path, const std::string& root)
{
    const std::string user = user_root() + "/";
    if (path.rfind(user, 0) != 0 || root.empty())
        return path;
    const std::string moved = join(root, path.substr(user.size()));
    std::string old = path, now = moved;
    // The move needs both names without trailing slashes: the parent of "x/" is "x" itself, so the
    // target would be created as a folder before the rename. The returned string keeps its slash.
    while (old.size() > 1 && old.back() == '/')
        old.pop_back();
    while (now.size() > 1 && now.back() == '/')
        now.pop_back();
    return move_without_overwriting(old, now) ? moved : path;
}

std::string temp_folder()
{
    const char* value = std::getenv("TMPDIR");
    std::string s = value && *value ? value : "/tmp";
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// A value from testing::set_headless goes before the environment. Next a dummy or offscreen SDL
// driver means headless even with a display present; otherwise it is headless when DISPLAY and
// WAYLAND_DISPLAY are both unset or empty.
bool headless()
{
    {
        std::lock_guard<std::mutex> guard(g_headless_lock);
        if (g_headless_override)
            return *g_headless_override;
    }
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(display && *display) && !(wayland && *wayland);
}

// The inverse of path_from_utf8, which also accepts surrogate pairs and puts U+FFFD in place of
// what cannot be encoded.
std::string path_to_utf8(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char32_t>(wide[i]);
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out += static_cast<char>(c - 0xDC00); // a byte that was not UTF-8 in the name
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && static_cast<char32_t>(wide[i + 1]) >= 0xDC00 &&
                   static_cast<char32_t>(wide[i + 1]) <= 0xDFFF) {
            // A surrogate pair that came from 16-bit text.
            char32_t low = static_cast<char32_t>(wide[++i]);
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // low half was already consumed by the ++i above, so it is not mistaken for a raw
            // byte.
            encode(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), out);
        } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            encode(0xFFFD, out);
        } else {
            encode(c, out);
        }
    }
    return out;
}

std::wstring path_from_utf8(std::string_view narrow)
{
    std::wstring out;
    out.reserve(narrow.size());
    for (std::size_t i = 0; i < narrow.size();)
        out += static_cast<wchar_t>(decode(narrow, i));
    return out;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b)
{
    // Equal bytes need no decoding or folding.
    if (a == b)
        return true;
    return folded(a) == folded(b);
}

bool match_wildcard(std::string_view pattern, std::string_view name)
{
    // As on Windows, "*.*" matches names without a dot too, which the matcher alone would refuse.
    if (pattern == "*.*" || pattern == "*")
        return true;
    std::u32string p = folded(pattern);
    std::u32string n = folded(name);
    if (match_from(p, 0, n, 0))
        return true;
    // A trailing ".*" may match nothing at all, so "readme.*" also finds "readme".
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, U".*") == 0 && match_from(p.substr(0, p.size() - 2), 0, n, 0))
        return true;
    // A trailing dot asks for a name without an extension: "*." matches "makefile" but not
    // "a.txt".
    if (!p.empty() && p.back() == U'.' && n.find(U'.') == std::u32string::npos &&
        match_from(p.substr(0, p.size() - 1), 0, n, 0))
        return true;
    return false;
}

// Several errno values share one Windows code, so the mapping cannot be reversed. ENOENT always
// becomes "file not found"; where a missing folder must be told apart, callers use
// missing_path_error.
DWORD error_from_errno(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        // No Windows code that the code tests: the errno value travels on, and its message is the C library's.
        return APPLICATION_ERROR_MASK | static_cast<DWORD>(error & 0xFFFF);
    }
}

// Tells a missing file from a missing folder by testing the parent. For "/a/b/c.txt" the answer is
// "path not found" unless "/a/b" is a folder. A name without a slash lies in the current folder,
// so only the file can be missing.
DWORD missing_path_error(const std::string& native)
{
    std::string folder = native;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    // For an entry directly under the root the slash itself is kept, as the parent is "/" and not
    // an empty path.
    folder.erase(slash == 0 ? 1 : slash);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

namespace testing {
void set_headless(std::optional<bool> value)
{
    std::lock_guard<std::mutex> guard(g_headless_lock);
    g_headless_override = value;
}
} // namespace testing

} // namespace platform

// ---- file status -------------------------------------------------------------------------------------------

namespace platform {

namespace {

// Seconds from 1 January 1601, where FILETIME starts, to 1 January 1970: 134774 days of 86400
// seconds.
constexpr long long k_unix_epoch_in_filetime_seconds = 11644473600LL;

// Shared by both file_status forms. The path serves only to find the last component for the hidden
// attribute; the rest comes from sx. A folder's size stays 0.
bool from_statx(const struct statx& sx, const std::string& path, FileStatus& out)
{
    out = FileStatus{};
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (std::size_t slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (S_ISDIR(sx.stx_mode)) {
        out.attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        out.attributes = FILE_ATTRIBUTE_ARCHIVE;
        out.size = sx.stx_size;
    }
    // Follows the owner's write bit alone, not whether this process may write to the file.
    if (!(sx.stx_mode & S_IWUSR))
        out.attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        out.attributes |= FILE_ATTRIBUTE_HIDDEN;
    out.last_access = to_filetime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    out.last_write = to_filetime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    // Not every file system records a creation time; the mask tells whether this one did, and the
    // last write time stands in otherwise.
    if (sx.stx_mask & STATX_BTIME)
        out.creation = to_filetime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    else
        out.creation = out.last_write;
    return true;
}

} // namespace

bool file_status(const std::string& native, FileStatus& out)
{
    struct statx sx;
    // With no flags statx follows symbolic links, so the target is described and a link without a
    // target fails.
    if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    return from_statx(sx, native, out);
}

bool file_status(int fd, const std::string& name, FileStatus& out)
{
    struct statx sx;
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so the answer holds even
    // if the file has since been renamed or removed.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    return from_statx(sx, name, out);
}

// Counts 100 ns ticks and drops the remainder. Second 1 with 150 ns gives 116444736000000000 +
// 10000000 + 1. Times before 1601 cannot be expressed and become zero.
FILETIME to_filetime(long long seconds, long long nanoseconds)
{
    long long s = seconds + k_unix_epoch_in_filetime_seconds;
    if (s < 0)
        return FILETIME{0, 0};
    ULONGLONG ticks = static_cast<ULONGLONG>(s) * 10000000ULL + static_cast<ULONGLONG>(nanoseconds / 100);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void from_filetime(const FILETIME& time, long long& seconds, long long& nanoseconds)
{
    ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    seconds = static_cast<long long>(ticks / 10000000ULL) - k_unix_epoch_in_filetime_seconds;
    // The remainder is never negative, even before 1970: half a second before the epoch gives
    // seconds -1 and nanoseconds 500000000, the form timespec uses.
    nanoseconds = static_cast<long long>(ticks % 10000000ULL) * 100;
}

} // namespace platform

// ---- folders under their Windows names ---------------------------------------------------------------------

namespace {

template <class Char>
DWORD copy_out(const std::basic_string<Char>& text, DWORD size, Char* buffer)
{
    // Too small or no buffer: nothing is written and the result is the size needed with the
    // terminator. On success it is the length without it. For "/tmp/" a size of 5 returns 6, and a
    // size of 6 returns 5.
    if (!buffer || text.size() >= size)
        return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = Char{};
    return static_cast<DWORD>(text.size());
}

bool current_folder(std::string& out)
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // Only ERANGE means that the buffer was too small; it is then doubled and tried again.
        // Other errors would repeat forever.
        if (errno != ERANGE) {
            SetLastError(platform::error_from_errno(errno));
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
    out = buffer.data();
    return true;
}

BOOL set_current_folder(const char* name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string native = platform::native_path(name);
    if (::chdir(native.c_str()) != 0) {
        // Saved first, because missing_path_error makes a system call of its own that may change
        // errno.
        int e = errno;
        SetLastError(e == ENOENT    ? platform::missing_path_error(native)
                     : e == ENOTDIR ? static_cast<DWORD>(ERROR_DIRECTORY)
                                    : platform::error_from_errno(e));
        return FALSE;
    }
    return TRUE;
}

// The result ends in exactly one slash, as callers of GetTempPath append a file name directly. The
// root already is that slash.
std::string temp_path() { return platform::temp_folder() == "/" ? "/" : platform::temp_folder() + "/"; }

// There are no separate short names here: an existing path is returned just as the caller spelled
// it, and the resolved form serves only to test that it exists.
bool short_path(const char* name, std::string& out)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string native = platform::native_path(name);
    struct stat st;
    if (!*name || ::stat(native.c_str(), &st) != 0) {
        SetLastError(*name ? platform::missing_path_error(native) : static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
        return false;
    }
    out = name;
    return true;
}

// The buffer must hold a complete result of `length` characters. A path that ends in a slash has
// no file part and gets null; for "/a/b.txt" the pointer is buffer + 3.
template <class Char>
void set_file_part(Char* buffer, DWORD length, Char** file_part)
{
    if (!file_part)
        return;
    *file_part = nullptr;
    if (length == 0 || buffer[length - 1] == Char('/'))
        return;
    for (DWORD i = length; i > 0; --i) {
        if (buffer[i - 1] == Char('/')) {
            *file_part = buffer + i;
            return;
        }
    }
}

} // namespace

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    std::string folder;
    return current_folder(folder) ? copy_out(folder, size, buffer) : 0;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    std::string folder;
    return current_folder(folder) ? copy_out(platform::path_from_utf8(folder), size, buffer) : 0;
}

BOOL SetCurrentDirectoryA(LPCSTR name) { return set_current_folder(name); }

BOOL SetCurrentDirectoryW(LPCWSTR name)
{
    std::string narrow = name ? platform::path_to_utf8(name) : std::string();
    return set_current_folder(name ? narrow.c_str() : nullptr);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) { return copy_out(temp_path(), size, buffer); }

DWORD GetTempPathW(DWORD size, LPWSTR buffer) { return copy_out(platform::path_from_utf8(temp_path()), size, buffer); }

DWORD GetShortPathNameA(LPCSTR long_path, LPSTR short_path_buffer, DWORD size)
{
    std::string path;
    return short_path(long_path, path) ? copy_out(path, size, short_path_buffer) : 0;
}

DWORD GetShortPathNameW(LPCWSTR long_path, LPWSTR short_path_buffer, DWORD size)
{
    // The result may be written over the argument, so the argument is copied first.
    std::string narrow = long_path ? platform::path_to_utf8(long_path) : std::string();
    std::string path;
    if (!short_path(long_path ? narrow.c_str() : nullptr, path))
        return 0;
    return copy_out(platform::path_from_utf8(path), size, short_path_buffer);
}

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    DWORD length = copy_out(platform::full_path(name), size, buffer);
    // A length below the size means that copy_out wrote the text. The buffer is tested as well,
    // since with a null one the needed size may also be below `size`.
    if (buffer && length < size)
        set_file_part(buffer, length, file_part);
    return length;
}

DWORD GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* file_part)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    DWORD length = copy_out(platform::path_from_utf8(platform::full_path(platform::path_to_utf8(name))), size, buffer);
    if (buffer && length < size)
        set_file_part(buffer, length, file_part);
    return length;
}

namespace platform {

// Mode and result are those of fopen, after the path has been resolved like the other calls'
// paths.
std::FILE* open_file(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;
    const std::string native = native_path(path);
    FileStatus status;
    // Folders are refused beforehand, because fopen can open one for reading and only the reads
    // would then fail. A path without a status goes on to fopen, which may create it.
    if (file_status(native, status) && (status.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return std::fopen(native.c_str(), mode);
}

} // namespace platform
