/*
 * Checks names and relative paths character by character and part by part, without touching the
 * file system.
 */
#include "oxlin/utils/plain_names.h"

namespace oxlin {

namespace {

constexpr std::size_t max_plain_name = 64;

bool is_name_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_name_separator(char c) { return c == '/' || c == '\\'; }

} // namespace

bool is_plain_name(std::string_view name)
{
    if (name.empty() || name.size() > max_plain_name)
        return false;
    for (char c : name)
        if (!is_name_char(c))
            return false;
    return true;
}

bool is_contained_path(std::string_view path)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < path.size() && !is_name_separator(path[end]))
            ++end;
        const std::string_view part = path.substr(start, end - start);
        // A separator at the start, at the end or doubled shows up as an empty part, so "/a", "a/"
        // and "a//b" all fail here.
        if (part.empty() || part == "." || part == "..")
            return false;
        for (char c : part)
            if (c == ':' || static_cast<unsigned char>(c) < 0x20)
                return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}

} // namespace oxlin
