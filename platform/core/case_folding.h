#pragma once
// The system's one case folding, and the C library's "C"-locale case conversion that is defined through it.
//
// fold_case is how names are compared without regard to case, as Windows compares file, registry, font and
// module names: ASCII, Latin-1, Greek and Cyrillic letters fold to their capitals. Every folded letter keeps its
// length in UTF-8, so folding a narrow text never moves a position in it.
//
// ascii_upper and ascii_lower change the ASCII letters only. They stand where the text is converted by the C
// library in the "C" locale (the one this program runs in; the framework's LowerCase, UpperCaseW and
// NormalizePath are defined that way) and where a stored key or a reported name must stay byte for byte as the
// format and the callers know it (pak entry keys, library names, the order of a folder listing). Upper-casing
// there is fold_case restricted to ASCII, so the two never disagree on an ASCII letter.
#include <string>
#include <string_view>

namespace platform {

// One character; other characters are returned unchanged.
wchar_t fold_case(wchar_t c);
// Every character of a wide text.
std::wstring fold_case(std::wstring_view text);
// Every character of a UTF-8 text; bytes that are not UTF-8 are kept as they are.
std::string fold_case(std::string_view text);

char ascii_upper(char c);
char ascii_lower(char c);
wchar_t ascii_upper(wchar_t c);
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);
std::wstring ascii_upper(std::wstring_view text);

} // namespace platform
