/*
 * Cuts path strings at their last separator without touching the disk; the stem is then cut from
 * the file name.
 */
#include "kite_base/files/path_names.h"

namespace oxlin::kite {

namespace {

std::string::size_type last_separator(const std::string& path) { return path.find_last_of("\\/"); }

} // namespace

std::string path_file_name(const std::string& path)
{
    const auto at = last_separator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string path_directory(const std::string& path)
{
    const auto at = last_separator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string path_stem(const std::string& path)
{
    // The folder goes first, so a dot in its name cannot count: "a.b/tree" gives "tree",
    // "x/tree.tar.gz" gives "tree.tar".
    const std::string name = path_file_name(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace oxlin::kite
