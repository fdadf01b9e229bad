#pragma once
// The framework's string conversion, formatting and number parsing helpers. They report failure only through
// their results (false, an empty string, 0).
#include <string>
#include <vector>

namespace Kite {

std::wstring UpperCaseW(const std::wstring& text);
std::string LowerCase(const std::string& text);
// Without leading and trailing white space (isspace).
std::string TrimBlanks(const std::string& text);

// One wide character per byte, the byte's value (no code page).
std::wstring WidenBytes(const std::string& text);
std::wstring StringToWide(const std::string& text);
// Wide text in the narrow code page (UTF-8); text that cannot be converted gives an empty string.
std::string WideToMultiByte(const std::wstring& text);
std::string WideToString(const std::wstring& text);

// printf-style formatting of any length. (Wide formats use %ls for wide strings and %s for narrow ones.)
std::string PrintfToString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::wstring PrintfToWString(const wchar_t* format, ...);

// Decimal digits grouped by "," in threes (1234567 gives 1,234,567); a negative value gives an empty string.
std::wstring GroupThousandsW(int value);

// Decimal with an optional leading "-", or hexadecimal after "0x" / "0X" at the very start. Any other character,
// or a value that does not fit an int, fails with out = 0.
bool ParseInt(const std::string& text, int& out);
bool ParseIntW(const std::wstring& text, int& out);
// An optional "-", digits, optionally "." and more digits; no exponent. Anything else fails with out = 0.
bool ParseDoubleW(const std::wstring& text, double& out);
// Hexadecimal digits only (no prefix); another character fails, out keeping the digits added before it.
bool ParseHex(const std::string& text, unsigned& out);
// The integers at the start of the text and after every ",", in order.
void ParseIntListW(const std::wstring& text, std::vector<int>& out);

// The name of a Direct3D result code ("Unknown" for codes it does not know).
std::string GetDirectXErrorString(int result);

} // namespace Kite
