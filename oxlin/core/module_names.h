#pragma once
// File names made after the executable (the log, its settings, dumps, configuration), over fixed path buffers.
#include <cstddef>
#include <string_view>

namespace oxlin {

// A path of at most MAX_PATH characters, terminator included. Functions fill it from the start and never write
// beyond it: a result that does not fit is cut.
struct PathBuffer {
    static constexpr int capacity = 260;
    char text[capacity] = {};
    int length = 0;

    const char* c_str() const { return text; }
    std::string_view view() const { return std::string_view(text, static_cast<std::size_t>(length)); }
    void clear()
    {
        text[0] = '\0';
        length = 0;
    }
    // Replaces the contents with s, cut to fit (never inside a UTF-8 sequence).
    void assign(std::string_view s);
    // Appends s, cut to fit.
    void append(std::string_view s);
};

// [begin, end) into a text; an empty range may be two null pointers.
struct CharRange {
    const char* begin = nullptr;
    const char* end = nullptr;

    CharRange() = default;
    CharRange(const char* b, const char* e) : begin(b), end(e) {}
    explicit CharRange(std::string_view s) : begin(s.data()), end(s.data() + s.size()) {}
    bool empty() const { return begin == end; }
    std::size_t size() const { return static_cast<std::size_t>(end - begin); }
    std::string_view view() const { return empty() ? std::string_view() : std::string_view(begin, size()); }
};

// Full file name of the executable; empty and 0 when the executable's module is not available.
int get_module_file_name(PathBuffer& buffer);
// The executable's file name without folder and extension; empty and 0 when the module is not available.
int get_module_base_name(PathBuffer& buffer);
// The temporary folder with its trailing separator; 0 on failure.
int get_temp_path(PathBuffer& buffer);
// The short form of a path (the path itself where there are no short names); 0 on failure.
int get_short_path_name(PathBuffer& buffer, const wchar_t* long_path);

// Scans text backwards; returns the position just after the last character that is in set, or text.begin.
const char* find_last_of(CharRange text, CharRange set);

// Splits at the last separator ("\" or "/") into folder and rest, then the rest at its last "." into name and
// extension (the dot belongs to the extension).
void split_file_path(CharRange path, CharRange& folder, CharRange& name, CharRange& extension);

// The executable's base name followed by ending ("game" + ".log"), or "_oxlin" + ending when the executable's
// module file name is not available.
void make_exe_file_name(PathBuffer& buffer, const char* ending);

} // namespace oxlin
