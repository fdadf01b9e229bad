/*
 * Checks the text conversions between narrow code pages, wide text and UTF-16, both through the
 * Win32 calls and through the platform functions. The two helpers wrap the Win32 pair of a size
 * query followed by the real conversion, and the tables run them in both directions. Further tests
 * cover malformed input, error codes, the replacement character for 1251, and a comparison of the
 * 1251 table with iconv.
 */
#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

#include "platform/core/encoding.h"
#include "platform/win32.h"

namespace {

// The first call, with no output buffer, only asks for the length; the second must write exactly
// that many characters. The input length is passed explicitly, so embedded zeros are converted and
// no terminator is added. When the query gives 0, the second call is skipped and the result is
// empty.
std::wstring to_wide(UINT cp, const std::string& bytes, DWORD flags = 0)
{
    const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    if (n > 0) {
        EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
    }
    return out;
}

std::string to_narrow(UINT cp, const std::wstring& text)
{
    // The two null pointers at the end ask for no default character and no report of its use, and
    // UTF-8 accepts nothing else for the default character.
    const int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    if (n > 0) {
        EXPECT_EQ(
            WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr), n);
    }
    return out;
}

struct Case {
    const char* name;
    UINT code_page;
    std::string bytes;
    std::wstring wide;
};

TEST(CodePages, ConvertBothWays)
{
    // CP_ACP is expected to behave as UTF-8 here, as the row "cyrillic as ansi" shows. Wide
    // characters hold whole code points, so U+1F600 is one element and not a surrogate pair.
    const Case cases[] = {
        {"ascii", CP_ACP, "Hello, farm!", L"Hello, farm!"},
        {"cyrillic utf-8", CP_UTF8, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", L"Привет"},
        {"cyrillic as ansi", CP_ACP, "\xD0\x9F\xD1\x80\xD0\xB8", L"При"},
        {"cyrillic 1251", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2", L"Привет"},
        {"1251 specials", 1251, "\xA8\xB8\xB9\x88\x85\xA5", L"Ёё№€…Ґ"},
        {"above U+FFFF", CP_UTF8, "a\xF0\x9F\x98\x80z", L"a\U0001F600z"},
        {"highest code points", CP_UTF8, "\xF4\x8F\xBF\xBF\xEF\xBF\xBF", L"\U0010FFFF\uFFFF"},
        {"embedded zero", CP_UTF8, std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_wide(c.code_page, c.bytes), c.wide);
        EXPECT_EQ(to_narrow(c.code_page, c.wide), c.bytes);
    }
}

TEST(CodePages, MalformedUtf8BecomesReplacementCharacters)
{
    // The number of replacements matters. A valid but unfinished start such as E2 82 yields one
    // U+FFFD. In E0 80 AF the second byte is not allowed after E0, so each of the three bytes is
    // replaced separately.
    const struct {
        const char* name;
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"truncated at the end", "ab\xC3", L"ab\xFFFD"},
        {"truncated before ascii", "a\xC3(", L"a\xFFFD("},
        {"truncated three-byte", "\xE2\x82", L"\xFFFD"},
        {"overlong", "\xC0\xAF", L"\xFFFD\xFFFD"},
        {"overlong three-byte", "\xE0\x80\xAF", L"\xFFFD\xFFFD\xFFFD"},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"surrogate", "\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"stray continuation", "\x80x", L"\xFFFDx"},
        {"invalid byte", "\xFF", L"\xFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::utf8_to_wide(c.bytes), c.wide);
        EXPECT_EQ(to_wide(CP_UTF8, c.bytes), c.wide);
        // Clearing the error first proves that the strict call sets it: with MB_ERR_INVALID_CHARS
        // the same bytes are refused instead of replaced.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                      nullptr, 0),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
    // Lone surrogates and out-of-range values in wide text.
    EXPECT_EQ(platform::wide_to_utf8(std::wstring(1, static_cast<wchar_t>(0xDC00)) + L"x"), "\xEF\xBF\xBDx");
    // 0x110000 is one past the highest code point, so it has no UTF-8 form and becomes EF BF BD.
    EXPECT_EQ(platform::wide_to_utf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
}

TEST(CodePages, LengthsSizeQueriesAndErrors)
{
    // -1: up to and including the terminating zero.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "abc", -1, nullptr, 0), 4);
    wchar_t wide[8];
    // With the buffer filled with '#', the string comparison passes only if the call wrote the
    // terminating zero itself.
    std::fill(std::begin(wide), std::end(wide), L'#');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 8), 4);
    EXPECT_STREQ(wide, L"abc");
    // An explicit length of 3 covers no terminator, so none is written or counted.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 8), 3);
    // U+044F takes two bytes in UTF-8, and the terminator makes three.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u044F", -1, nullptr, 0, nullptr, nullptr), 3);

    // Each row carries its own call as a lambda without captures, which converts to a plain
    // function pointer.
    const struct {
        const char* name;
        int (*call)();
        DWORD error;
    } failures[] = {
        {"short wide output",
         [] {
             // Six letters and the terminator need seven places, but only three are offered.
             wchar_t out[3];
             return MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, out, 3);
         },
         ERROR_INSUFFICIENT_BUFFER},
        {"short narrow output",
         [] {
             // The call is told of one byte although two are needed, so the character may not be
             // split.
             char out[2];
             return WideCharToMultiByte(CP_UTF8, 0, L"\u044F", 1, out, 1, nullptr, nullptr);
         },
         ERROR_INSUFFICIENT_BUFFER},
        {"empty input", [] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, nullptr, 0); }, ERROR_INVALID_PARAMETER},
        {"null input", [] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, nullptr, 0); },
         ERROR_INVALID_PARAMETER},
        {"length below -1", [] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -2, nullptr, 0); },
         ERROR_INVALID_PARAMETER},
        {"unknown code page", [] { return MultiByteToWideChar(437, 0, "abc", -1, nullptr, 0); },
         ERROR_INVALID_PARAMETER},
        {"utf-8 with a default char",
         [] { return WideCharToMultiByte(CP_UTF8, 0, L"a", -1, nullptr, 0, "?", nullptr); }, ERROR_INVALID_PARAMETER},
        {"utf-8 with other flags", [] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", -1, nullptr, 0); },
         ERROR_INVALID_FLAGS},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        SetLastError(0);
        EXPECT_EQ(f.call(), 0);
        EXPECT_EQ(GetLastError(), f.error);
    }
}

TEST(CodePages, Cp1251UsesTheDefaultCharForWhatItCannotShow)
{
    // The flag and the buffer are reused by the calls below, so each call has to write the flag
    // anew.
    BOOL used = FALSE;
    char out[8] = {};
    EXPECT_EQ(WideCharToMultiByte(1251, 0, L"a\u4E2D\u044F", 3, out, 8, nullptr, &used), 3);
    EXPECT_EQ(std::string(out, 3), "a?\xFF");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(1251, 0, L"a\U0001F600", 2, out, 8, "#", &used), 2);
    EXPECT_EQ(std::string(out, 2), "a#"); // one character, one default char
    // The flag is still TRUE from the call before, so this shows that a conversion without
    // substitutions sets it to FALSE.
    EXPECT_EQ(WideCharToMultiByte(1251, 0, L"ab", 2, out, 8, "#", &used), 2);
    EXPECT_FALSE(used);
    EXPECT_EQ(platform::wide_to_cp1251(L"x\u00E9y"), "x?y");
}

TEST(CodePages, Cp1251TableMatchesTheSystemConverter)
{
    // UTF-32LE gives four bytes per character and, with its byte order named, no byte order mark,
    // so a single output unit is enough.
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x98)
            continue; // unassigned
        char in = static_cast<char>(b);
        unsigned char out[4] = {};
        char* pin = &in;
        char* pout = reinterpret_cast<char*>(out);
        size_t in_left = 1, out_left = 4;
        ASSERT_NE(iconv(cd, &pin, &in_left, &pout, &out_left), static_cast<size_t>(-1)) << b;
        // Three bytes are enough to rebuild the value, since no code point exceeds 0x10FFFF.
        const wchar_t expected = static_cast<wchar_t>(out[0] | out[1] << 8 | out[2] << 16);
        EXPECT_EQ(platform::cp1251_to_wide(std::string(1, in)), std::wstring(1, expected)) << std::hex << b;
    }
    iconv_close(cd);

    // Every byte survives a round trip, the unassigned one included.
    std::string all;
    // The loop starts at 1, so the zero byte is not part of this check.
    for (int b = 1; b < 0x100; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(platform::wide_to_cp1251(platform::cp1251_to_wide(all)), all);
}

TEST(Utf16, SurrogatePairsAndLittleEndianBytes)
{
    // The pair follows from 0x1F600 - 0x10000 = 0xF600: the upper ten bits, 0x3D, are added to
    // 0xD800 and the lower ten, 0x200, to 0xDC00.
    EXPECT_EQ(platform::wide_to_utf16(L"A\U0001F600"), (std::u16string{u'A', 0xD83D, 0xDE00}));
    EXPECT_EQ(platform::utf16_to_wide(std::u16string{0xD83D, 0xDE00}), L"\U0001F600");
    // Only the unpaired half is replaced; the ordinary character after it must not be swallowed.
    EXPECT_EQ(platform::utf16_to_wide(std::u16string{0xD83D, u'x'}), L"\xFFFDx");
    EXPECT_EQ(platform::utf16_to_wide(std::u16string{u'x', 0xDE00}), L"x\xFFFD");
    EXPECT_EQ(platform::utf16_to_wide(std::u16string{0xDE00, 0xD83D}), L"\xFFFD\xFFFD"); // wrong order

    const std::string bytes = platform::utf16le_bytes(L"A\u0416\U0001F600");
    // The length of 8 is given because the text holds zero bytes: two bytes each for A and U+0416,
    // four for the pair.
    EXPECT_EQ(bytes, std::string("A\0\x16\x04\x3D\xD8\x00\xDE", 8));
    EXPECT_EQ(platform::from_utf16le_bytes(bytes), L"A\u0416\U0001F600");
    // An odd byte at the end cannot form a unit and becomes one U+FFFD.
    EXPECT_EQ(platform::from_utf16le_bytes(std::string("A\0B", 3)), L"A\xFFFD");
    EXPECT_EQ(platform::from_utf16le_bytes(""), L"");
}

} // namespace
