#pragma once
// The game's small text helpers: money and prices shown with their digits grouped by threes (the separator is a
// localised skin text, looked up once per key and kept until another key is asked for), and the switch of the
// developer aids (cheat keys, debug overlays, the shop's editing mode).
#include <string>

namespace oxlin::brackenfold {

// The decimal text of value with the first character of the skin text at delimiter_key inserted between groups
// of three digits; negatives and values below 10 stay ungrouped, an empty separator text leaves the digits alone.
// Callers pass "root/delimiter/@text".
std::wstring format_number(int value, const std::string& delimiter_key);

// The read-only configuration value "debug/@cheats_enabled" (false unless the application configuration sets it).
bool cheats_enabled();

} // namespace oxlin::brackenfold
