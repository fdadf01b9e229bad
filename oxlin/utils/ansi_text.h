#pragma once
// Conversions between wide text and the narrow "ANSI code page", which is UTF-8 here. Names, talkers and element
// attributes read from XML arrive wide and are kept narrow; texts the player sees go back to wide.
#include <string>

namespace oxlin {

// Characters that cannot be encoded (lone surrogates, values beyond U+10FFFF) become U+FFFD.
std::string wstring_to_ansi(const std::wstring& text);
// Ill-formed sequences become U+FFFD; nothing is read past the end.
std::wstring ansi_to_wstring(const std::string& text);

} // namespace oxlin
