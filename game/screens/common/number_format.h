#pragma once
// Numbers as the game shows them to the player: money and prices with their digits grouped by threes, the
// separator being the first character of a localised skin text; and the switch of the developer aids.
#include <string>

namespace oxlin::brackenfold {

// The decimal text of the value with the first character of the skin text at the key (for example
// "root/delimiter/@text") between groups of three digits; ungrouped when that text is empty. Negative values are
// not grouped. The key's text is looked up again only when the key changes.
std::wstring format_number(int value, const std::string& delimiter_key);

// "debug/@cheats_enabled" of the application settings.
bool cheats_enabled();

} // namespace oxlin::brackenfold
