/*
 * Asks the Win32 API for the executable's path, the temporary folder or a short path, and leaves
 * it as ANSI text in a fixed PathBuffer. The getters clear the buffer first and return its length,
 * so 0 with empty text means failure. Names are taken apart as CharRange views that point into the
 * caller's text and copy nothing, with find_last_of as the scan underneath. make_exe_file_name
 * joins the two halves.
 */
#include "oxlin/core/module_names.h"

#include <cstring>
#include <string>

#include "platform/win32.h"

namespace oxlin {

namespace {

// Largest prefix of s of at most max bytes that does not end inside a UTF-8 sequence.
std::size_t fitting_length(std::string_view s, std::size_t max)
{
    if (s.size() <= max)
        return s.size();
    std::size_t n = max;
    // s[n] is the first byte left out; while it is a continuation byte, the cut would split a
    // character. For the bytes 61 C3 A9 and max 2, s[2] is A9, so n drops to 1 and only 61 stays.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

const char k_separators[] = "\\/";

} // namespace

// s must not point into this buffer, because clear overwrites the first byte before the copy.
void PathBuffer::assign(std::string_view s)
{
    clear();
    append(s);
}

void PathBuffer::append(std::string_view s)
{
    // One byte is held back for the terminator: at length 250 there is room for 9 bytes, at 259
    // for none.
    const std::size_t room = static_cast<std::size_t>(capacity - 1 - length);
    const std::size_t n = fitting_length(s, room);
    if (n > 0)
        std::memcpy(text + length, s.data(), n);
    length += static_cast<int>(n);
    text[length] = '\0';
}

int get_module_file_name(PathBuffer& buffer)
{
    buffer.clear();
    HMODULE module = GetModuleHandleA(nullptr);
    if (!module)
        return 0;
    wchar_t wide[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, wide, MAX_PATH);
    if (n == 0)
        return 0;
    const int count = static_cast<int>(n < MAX_PATH ? n : MAX_PATH - 1);
    // The first call only measures. Since count is explicit, the size includes no terminator.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return 0;
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, count, narrow.data(), bytes, nullptr, nullptr);
    buffer.assign(narrow);
    return buffer.length;
}

int get_module_base_name(PathBuffer& buffer)
{
    buffer.clear();
    HMODULE module = GetModuleHandleA(nullptr);
    if (!module)
        return 0;
    char name[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, name, MAX_PATH);
    if (n == 0)
        return 0;
    const CharRange all(name, name + (n < MAX_PATH ? n : MAX_PATH - 1));
    CharRange text = all;
    // Cut the extension only when the last of ".", "\" and "/" is a dot: dots in folder names stay.
    const char* after = find_last_of(text, CharRange(std::string_view(".\\/")));
    // "C:\a.b\game.exe" loses ".exe"; in "C:\a.b\game" the last match is a separator, so nothing
    // is cut. The first test keeps after[-1] from reading before the array.
    if (after != text.begin && after[-1] == '.')
        text.end = after - 1;
    text.begin = find_last_of(text, CharRange(std::string_view(k_separators)));
    buffer.assign(text.view());
    return buffer.length;
}

int get_temp_path(PathBuffer& buffer)
{
    buffer.clear();
    char path[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, path);
    // From MAX_PATH up, the result is the size needed and not a length.
    if (n == 0 || n >= MAX_PATH)
        return 0;
    buffer.assign(std::string_view(path, n));
    return buffer.length;
}

int get_short_path_name(PathBuffer& buffer, const wchar_t* long_path)
{
    buffer.clear();
    if (!long_path)
        return 0;
    wchar_t wide[MAX_PATH];
    const DWORD n = GetShortPathNameW(long_path, wide, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 0;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return 0;
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(n), narrow.data(), bytes, nullptr, nullptr);
    buffer.assign(narrow);
    return buffer.length;
}

// p stands one past the character tested, so a match at index 3 returns text.begin + 4. An empty
// range returns its begin without reading anything.
const char* find_last_of(CharRange text, CharRange set)
{
    for (const char* p = text.end; p != text.begin; --p) {
        const char c = p[-1];
        for (const char* s = set.begin; s != set.end; ++s)
            if (*s == c)
                return p;
    }
    return text.begin;
}

// "dir/game.exe" gives "dir", "game" and ".exe"; ".ini" gives an empty name and the extension
// ".ini". The results point into path and are valid only as long as its text.
void split_file_path(CharRange path, CharRange& folder, CharRange& name, CharRange& extension)
{
    const char* rest = find_last_of(path, CharRange(std::string_view(k_separators)));
    if (rest == path.begin)
        folder = CharRange();
    else
        folder = CharRange(path.begin, rest - 1);
    const CharRange tail(rest, path.end);
    const char* after_dot = find_last_of(tail, CharRange(std::string_view(".")));
    if (after_dot == tail.begin) {
        name = tail;
        extension = CharRange(tail.end, tail.end);
    } else {
        name = CharRange(tail.begin, after_dot - 1);
        extension = CharRange(after_dot - 1, tail.end);
    }
}

void make_exe_file_name(PathBuffer& buffer, const char* ending)
{
    // name points into this buffer, so it must live until assign has copied the text.
    PathBuffer module;
    if (get_module_file_name(module) > 0) {
        CharRange folder, name, extension;
        split_file_path(CharRange(module.view()), folder, name, extension);
        buffer.assign(name.view());
    } else {
        buffer.assign("_oxlin");
    }
    if (ending)
        buffer.append(ending);
}

} // namespace oxlin
