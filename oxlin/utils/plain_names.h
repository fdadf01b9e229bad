#pragma once
// The rules that names from files (saved games, quest files, skins) must pass before they become part of a file
// or skin path, so that no data file can reach outside the folders it belongs to.
#include <string_view>

namespace oxlin {

// 1 to 64 characters, each of A-Z, a-z, 0-9, "_" and "-".
bool is_plain_name(std::string_view name);

// A relative path of one or more parts separated by "/" or "\": no empty, "." or ".." part, no leading separator,
// no drive or other ":", no control character.
bool is_contained_path(std::string_view path);

} // namespace oxlin
