/*
 * Turns wide text into the bytes of an XML document and puts them on disk. A writer passes its
 * values through escape_text, builds the body, gives it to encode_document and hands the bytes to
 * write_file_whole. None of these checks names; is_writable_name does that separately.
 */
#include "kite_base/xml/xml_file_output.h"

#include <string_view>

#include "kite_base/files/stored_files.h"
#include "platform/core/encoding.h"
#include "platform/win32.h"

namespace oxlin::kite::xml {

std::wstring escape_text(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    // One pass over the characters, so the "&" that a replacement brings in is not escaped again:
    // "<&" gives "&lt;&amp;".
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'\'':
            out += L"&apos;";
            break;
        case L'\n':
            out += L"&cr;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string encode_document(const std::wstring& body, bool utf8)
{
    if (!utf8) {
        const std::string bytes = platform::wide_to_cp1251(body);
        // Converting back and comparing finds any character the code page could not hold.
        if (platform::cp1251_to_wide(bytes) == body)
            return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + bytes;
    }
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + platform::wide_to_utf8(body);
}

bool write_file_whole(const std::string& path, const std::string& bytes, std::error_code* error)
{
    return write_whole_file(path, bytes, false, error);
}

bool is_writable_name(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative numbers and fail
        // the test against 0x20.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || std::string_view("\"<>=/&").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace oxlin::kite::xml
