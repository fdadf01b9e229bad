#pragma once
// Text conversions between the encodings the system meets: UTF-8 (narrow strings and the "ANSI code page"),
// wide strings (code points, as wchar_t is 32 bits here), UTF-16 as files store it, and windows-1251.
//
// Malformed input never fails and never reads past its end: each ill-formed UTF-8 sequence, lone surrogate or
// value beyond U+10FFFF becomes U+FFFD.
#include <string>
#include <string_view>

namespace platform {

std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

// Characters above U+FFFF become surrogate pairs.
std::u16string wide_to_utf16(std::wstring_view text);
// Surrogate pairs are joined; lone surrogates become U+FFFD.
std::wstring utf16_to_wide(std::u16string_view text);

std::wstring cp1251_to_wide(std::string_view text);
// Characters that windows-1251 cannot show become replacement (by default '?').
std::string wide_to_cp1251(std::wstring_view text, char replacement = '?');

// The 16-bit little-endian units of a wide text, as byte string; and back (a trailing odd byte becomes U+FFFD).
std::string utf16le_bytes(std::wstring_view text);
std::wstring from_utf16le_bytes(std::string_view bytes);

} // namespace platform
