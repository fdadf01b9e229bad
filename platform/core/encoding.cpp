/*
 * Converts between wide text, with one code point to a character, and UTF-8, UTF-16 or
 * windows-1251, and builds MultiByteToWideChar and WideCharToMultiByte on the same parts. UTF-8 is
 * read by decode_utf8 and wide text by walk_wide; both hand code points to a sink that writes the
 * target form. Ill-formed input does not stop them: the sink or the caller is told of it, and the
 * Windows calls turn it into an error only when the flags ask for that. Those calls convert the
 * whole text first, then deliver copies it or reports its size.
 */
#include "platform/core/encoding.h"

#include <cstring>

#include "platform/win32/text.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Decodes UTF-8; every maximal ill-formed subpart becomes one U+FFFD and sets bad.
template <typename Sink>
void decode_utf8(const unsigned char* p, std::size_t n, Sink&& sink, bool& bad)
{
    // i stands at the start of a sequence on each turn, and every path moves it on by at least one
    // byte.
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            sink(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        // 0xC0 and 0xC1 are left out, as they could only begin overlong forms of ASCII.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            c = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0; // no overlong forms
            else if (b == 0xED)
                hi = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            c = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            // A continuation byte without a lead, or a byte that no sequence starts with; each one
            // gives its own U+FFFD.
            sink(kReplacement);
            bad = true;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            // The text ends inside the sequence.
            if (j >= n) {
                ok = false;
                break;
            }
            const unsigned char t = p[j];
            // Only the second byte has a narrowed range; later ones may be anything from 0x80 to
            // 0xBF.
            const unsigned char min = k == 0 ? lo : 0x80;
            const unsigned char max = k == 0 ? hi : 0xBF;
            if (t < min || t > max) {
                ok = false;
                break;
            }
            // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            c = (c << 6) | (t & 0x3F);
        }
        // j stands on the byte that did not fit, and that byte is read anew. E2 82 41 gives one
        // U+FFFD and then the letter A, so a damaged sequence does not swallow the text after it.
        if (!ok) {
            sink(kReplacement);
            bad = true;
            i = j; // the valid prefix is consumed with the lead byte
            continue;
        }
        sink(c);
        i = j;
    }
}

// Does not check c: the caller must pass no surrogate and nothing above U+10FFFF. U+20AC takes the
// third branch and gives E2 82 AC.
void encode_utf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Walks wide text as code points: adjacent surrogate pairs are joined (wide text made from UTF-16 by other
// means may hold them); lone surrogates and values beyond U+10FFFF are reported as invalid.
template <typename Sink>
void walk_wide(const wchar_t* p, std::size_t n, Sink&& sink)
{
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = static_cast<char32_t>(p[i]);
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. The bound on i keeps a high
        // surrogate at the end from reading past the text.
        if (is_high_surrogate(c) && i + 1 < n && is_low_surrogate(static_cast<char32_t>(p[i + 1]))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(p[i + 1]) - 0xDC00);
            ++i;
        }
        // A negative wchar_t has become a huge char32_t by now and is refused too. The sink still
        // gets the value as it was and chooses the replacement itself.
        const bool valid = c <= 0x10FFFF && !is_surrogate(c);
        sink(c, valid);
    }
}

// windows-1251, bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F. 0x98 is unassigned and maps to U+0098
// so that every byte survives a round trip.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

char32_t cp1251_decode(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return 0x0410 + (b - 0xC0);
    // Only 0x80 to 0xBF get here, so the index is 0 to 63: byte 0x88 reads entry 8, U+20AC.
    return kCp1251High[b - 0x80];
}

// Returns -1 when windows-1251 has no byte for c.
int cp1251_encode(char32_t c)
{
    if (c < 0x80)
        return static_cast<int>(c);
    if (c >= 0x0410 && c <= 0x044F)
        return static_cast<int>(0xC0 + (c - 0x0410));
    // The way back searches the same table, so the two directions cannot disagree: U+20AC is found
    // at 8 and gives 0x88.
    for (int i = 0; i < 64; ++i)
        if (kCp1251High[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

std::wstring utf8_to_wide(std::string_view text)
{
    std::wstring out;
    // Enough for any input, as no byte yields more than one character.
    out.reserve(text.size());
    // Required by decode_utf8 but not reported: callers see damage only as U+FFFD in the text.
    bool bad = false;
    decode_utf8(
        reinterpret_cast<const unsigned char*>(text.data()), text.size(),
        [&](char32_t c) { out += static_cast<wchar_t>(c); }, bad);
    return out;
}

std::string wide_to_utf8(std::wstring_view text)
{
    std::string out;
    // Only a first guess; the string grows when characters take several bytes.
    out.reserve(text.size());
    walk_wide(text.data(), text.size(), [&](char32_t c, bool valid) { encode_utf8(valid ? c : kReplacement, out); });
    return out;
}

std::u16string wide_to_utf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    walk_wide(text.data(), text.size(), [&](char32_t c, bool valid) {
        if (!valid)
            c = kReplacement;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    });
    return out;
}

std::wstring utf16_to_wide(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A pair becomes one wide character, so the result can be shorter than the input.
        if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (is_surrogate(c)) {
            // A surrogate without its partner, in either order.
            c = kReplacement;
        }
        out += static_cast<wchar_t>(c);
    }
    return out;
}

std::wstring cp1251_to_wide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (char ch : text)
        out += static_cast<wchar_t>(cp1251_decode(static_cast<unsigned char>(ch)));
    return out;
}

std::string wide_to_cp1251(std::wstring_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    // Validity needs no test here: surrogates and values beyond U+10FFFF have no byte in the code
    // page and get the replacement like any other unknown character.
    walk_wide(text.data(), text.size(), [&](char32_t c, bool) {
        const int b = cp1251_encode(c);
        out += b < 0 ? replacement : static_cast<char>(b);
    });
    return out;
}

std::string utf16le_bytes(std::wstring_view text)
{
    const std::u16string units = wide_to_utf16(text);
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        // Low byte first: U+0416 becomes 16 04.
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::wstring from_utf16le_bytes(std::string_view bytes)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Takes whole pairs only. The casts to unsigned char keep a byte from 0x80 up from spreading
    // its sign bit over the other half of the unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    std::wstring out = utf16_to_wide(units);
    // An odd last byte is half a unit and shows as one U+FFFD instead of vanishing.
    if (bytes.size() % 2 != 0)
        out += static_cast<wchar_t>(kReplacement);
    return out;
}

} // namespace platform

// ---- Windows code-page conversions ----

using namespace platform;

namespace {

// Both utf8 kinds convert UTF-8; they differ in the flags and default characters the Windows calls
// accept for them.
enum class Page { utf8_strict, utf8_ansi, cp1251, unknown };

Page page_of(UINT code_page)
{
    switch (code_page) {
    case CP_UTF8:
        return Page::utf8_strict;
    // The system's own code pages all mean UTF-8 here.
    case CP_ACP:
    case CP_OEMCP:
    case CP_MACCP:
    case CP_THREAD_ACP:
        return Page::utf8_ansi;
    case 1251:
        return Page::cp1251;
    default:
        return Page::unknown;
    }
}

// 0 is what both conversion calls return on failure, so callers can return this directly.
int fail_conversion(DWORD code)
{
    SetLastError(code);
    return 0;
}

// Copies a converted result to the caller's buffer, or reports the size needed.
template <typename Char>
int deliver(const std::basic_string<Char>& result, Char* output, int output_size)
{
    // The result count is an int, so a longer text cannot be reported.
    if (result.size() > 0x7FFFFFFFu)
        return fail_conversion(ERROR_INVALID_PARAMETER);
    const int needed = static_cast<int>(result.size());
    // Size 0 asks for the length only; the output pointer is not used and may be null.
    if (output_size == 0)
        return needed;
    // Checked before copying, so a buffer that is too small is left untouched.
    if (needed > output_size)
        return fail_conversion(ERROR_INSUFFICIENT_BUFFER);
    // No terminating zero is added; there is one only if the converted source included it.
    std::memcpy(output, result.data(), result.size() * sizeof(Char));
    return needed;
}

} // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH source, int source_length, LPWSTR output, int output_size)
{
    // A length of -1 means zero-terminated text; other negative lengths are refused, and so is a
    // null output with a size above 0.
    if (!source || source_length == 0 || source_length < -1 || output_size < 0 || (output_size > 0 && !output))
        return fail_conversion(ERROR_INVALID_PARAMETER);
    const Page page = page_of(code_page);
    if (page == Page::unknown)
        return fail_conversion(ERROR_INVALID_PARAMETER);
    if (page == Page::utf8_strict) {
        if (flags & ~MB_ERR_INVALID_CHARS)
            return fail_conversion(ERROR_INVALID_FLAGS);
    } else {
        if (flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS))
            return fail_conversion(ERROR_INVALID_FLAGS);
        if ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))
            return fail_conversion(ERROR_INVALID_FLAGS);
    }
    // With -1 the terminating zero is converted and counted too: "ab" gives 3.
    const std::size_t n = source_length == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(source_length);

    std::wstring result;
    // Every byte has a mapping here, so MB_ERR_INVALID_CHARS has nothing to reject.
    if (page == Page::cp1251) {
        result = platform::cp1251_to_wide(std::string_view(source, n));
    } else {
        bool bad = false;
        result.reserve(n);
        decode_utf8(
            reinterpret_cast<const unsigned char*>(source), n, [&](char32_t c) { result += static_cast<wchar_t>(c); },
            bad);
        // Without the flag, damaged input succeeds with U+FFFD in its place.
        if (bad && (flags & MB_ERR_INVALID_CHARS))
            return fail_conversion(ERROR_NO_UNICODE_TRANSLATION);
    }
    return deliver(result, output, output_size);
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH source, int source_length, LPSTR output, int output_size,
                        LPCCH default_char, LPBOOL used_default_char)
{
    if (!source || source_length == 0 || source_length < -1 || output_size < 0 || (output_size > 0 && !output))
        return fail_conversion(ERROR_INVALID_PARAMETER);
    const Page page = page_of(code_page);
    if (page == Page::unknown)
        return fail_conversion(ERROR_INVALID_PARAMETER);
    if (page == Page::utf8_strict) {
        // CP_UTF8 takes no default character, not even a null-initialised flag to fill in, so
        // below only the other pages can have one.
        if (default_char || used_default_char)
            return fail_conversion(ERROR_INVALID_PARAMETER);
        if (flags & ~WC_ERR_INVALID_CHARS)
            return fail_conversion(ERROR_INVALID_FLAGS);
    } else if (page == Page::cp1251) {
        if (flags & WC_ERR_INVALID_CHARS)
            return fail_conversion(ERROR_INVALID_FLAGS);
    }
    // Cleared before converting, so it is defined even if the buffer then proves too small.
    if (used_default_char)
        *used_default_char = FALSE;
    const std::size_t n = source_length == -1 ? std::wcslen(source) + 1 : static_cast<std::size_t>(source_length);

    std::string result;
    result.reserve(n);
    bool used_default = false;
    bool invalid = false;
    if (page == Page::cp1251) {
        const char replacement = default_char ? *default_char : '?';
        walk_wide(source, n, [&](char32_t c, bool) {
            const int b = cp1251_encode(c);
            // A joined surrogate pair is one character here and gives one replacement, not two.
            if (b < 0) {
                used_default = true;
                result += replacement;
            } else {
                result += static_cast<char>(b);
            }
        });
    } else {
        walk_wide(source, n, [&](char32_t c, bool valid) {
            if (valid) {
                encode_utf8(c, result);
                return;
            }
            // Every valid character has a UTF-8 form, so only lone surrogates and values out of
            // range come here.
            invalid = true;
            if (default_char) {
                used_default = true;
                result += *default_char;
            } else {
                encode_utf8(kReplacement, result);
            }
        });
        if (invalid && (flags & WC_ERR_INVALID_CHARS))
            return fail_conversion(ERROR_NO_UNICODE_TRANSLATION);
    }
    // Also set when the caller only asks for the size, since the text is converted in full either
    // way.
    if (used_default_char && used_default)
        *used_default_char = TRUE;
    return deliver(result, output, output_size);
}
