#pragma once
// Numbers as the game shows prices and money: digit groups of three separated by the localised separator text.
#include <string>

namespace oxlin::brackenfold {

// 1234567 with the separator "," reads "1,234,567"; a negative number keeps its sign in front. The separator is
// the main skin's text at the key ("root/delimiter/@text").
std::wstring format_number(int number, const std::string& separator_key);
// The same with the separator given.
std::wstring group_digits(int number, const std::wstring& separator);

} // namespace oxlin::brackenfold
