/*
 * Converts between wide strings and UTF-8 strings by handing both directions to the platform
 * encoding helpers.
 */
#include "oxlin/utils/ansi_text.h"

#include "platform/core/encoding.h"

namespace oxlin {

std::string wstring_to_ansi(const std::wstring& text) { return platform::wide_to_utf8(text); }

std::wstring ansi_to_wstring(const std::string& text) { return platform::utf8_to_wide(text); }

} // namespace oxlin
