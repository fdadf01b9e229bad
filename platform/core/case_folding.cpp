/*
 * Folds letters to capitals by code point ranges, without the C library's locale. The wide
 * character version of fold_case holds the rules; the text versions and ascii_upper apply it to
 * each character, while ascii_lower does its own ASCII arithmetic.
 */
#include "platform/core/case_folding.h"

namespace platform {

namespace {

template <typename Char, typename Convert>
std::basic_string<Char> each_char(std::basic_string_view<Char> text, Convert convert)
{
    std::basic_string<Char> out(text);
    for (Char& c : out)
        c = convert(c);
    return out;
}

} // namespace

wchar_t fold_case(wchar_t c)
{
    if (c >= L'a' && c <= L'z')
        return static_cast<wchar_t>(c - 0x20);
    // U+00E9 becomes U+00C9. U+00F7 is the division sign, which would otherwise turn into the
    // multiplication sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<wchar_t>(c - 0x20);
    // The capital of this letter lies outside Latin-1, so no fixed distance reaches it.
    if (c == 0xFF)
        return 0x178;
    // U+03C2, the final sigma, stays as it is: U+03A2 is no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return static_cast<wchar_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<wchar_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<wchar_t>(c - 0x50);
    if (c == 0x491)
        return 0x490;
    return c;
}

std::wstring fold_case(std::wstring_view text)
{
    return each_char(text, [](wchar_t c) { return fold_case(c); });
}

std::string fold_case(std::string_view text)
{
    // Every letter that folds lies below U+0800 and folds to a letter below U+0800 and above U+007F: only single
    // bytes and well-formed two-byte sequences can change, and each keeps its length.
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char lead = static_cast<unsigned char>(out[i]);
        if (lead < 0x80) {
            out[i] = static_cast<char>(fold_case(static_cast<wchar_t>(lead)));
            continue;
        }
        // A lead byte at the very end gets 0 here, which fails the continuation test below.
        const unsigned char next = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0;
        if (lead < 0xC2 || lead > 0xDF || (next & 0xC0) != 0x80)
            continue;
        // The bytes D1 8F give U+044F, which folds to U+042F and is written back as D0 AF.
        const wchar_t folded = fold_case(static_cast<wchar_t>(((lead & 0x1F) << 6) | (next & 0x3F)));
        out[i] = static_cast<char>(0xC0 | (folded >> 6));
        out[i + 1] = static_cast<char>(0x80 | (folded & 0x3F));
        ++i;
    }
    return out;
}

char ascii_upper(char c)
{
    // Bytes from 0x80 up are parts of longer UTF-8 sequences and must not be folded as Latin-1
    // letters.
    return static_cast<unsigned char>(c) < 0x80 ? static_cast<char>(fold_case(static_cast<wchar_t>(c))) : c;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

wchar_t ascii_upper(wchar_t c) { return c >= 0 && c < 0x80 ? fold_case(c) : c; }

std::string ascii_upper(std::string_view text)
{
    return each_char(text, [](char c) { return ascii_upper(c); });
}

std::string ascii_lower(std::string_view text)
{
    return each_char(text, [](char c) { return ascii_lower(c); });
}

std::wstring ascii_upper(std::wstring_view text)
{
    return each_char(text, [](wchar_t c) { return ascii_upper(c); });
}

} // namespace platform
