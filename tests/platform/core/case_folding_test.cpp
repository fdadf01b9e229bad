// The one case folding: characters, wide and UTF-8 texts, and the ASCII-only conversions defined through it.
#include "platform/core/case_folding.h"

#include <gtest/gtest.h>

namespace {

TEST(CaseFolding, FoldsTheLettersWindowsComparesWithoutCase)
{
    struct Case {
        wchar_t in, out;
    };
    const Case cases[] = {
        {L'a', L'A'},   {L'z', L'Z'},   {L'A', L'A'},   {L'[', L'['},   {L'_', L'_'},   {0xE9, 0xC9},
        {0xF7, 0xF7},   {0xFF, 0x178},  {0x3B1, 0x391}, {0x3C2, 0x3C2}, {0x3C9, 0x3A9}, {0x430, 0x410},
        {0x44F, 0x42F}, {0x451, 0x401}, {0x45F, 0x40F}, {0x491, 0x490}, {0x101, 0x101}, {0x10400, 0x10400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::fold_case(c.in), c.out) << std::hex << static_cast<unsigned>(c.in);
    EXPECT_EQ(platform::fold_case(std::wstring_view(L"d\u00e9j\u00e0 \u0451\u0436")), L"D\u00c9J\u00c0 \u0401\u0416");
}

TEST(CaseFolding, Utf8TextKeepsItsLengthAndEveryByteThatIsNotUtf8)
{
    // "déjà ёж ÿ" folds letter by letter, each in as many bytes as before.
    EXPECT_EQ(platform::fold_case(std::string_view("d\xC3\xA9j\xC3\xA0 \xD1\x91\xD0\xB6 \xC3\xBF")),
              "D\xC3\x89J\xC3\x80 \xD0\x81\xD0\x96 \xC5\xB8");
    // A lone lead byte, a lead before a non-continuation, a truncated sequence and a three-byte character.
    const std::string odd("a\xC3"
                          "b\xD1\xD1\x91\xE2\x82\xAC\xC3",
                          10);
    EXPECT_EQ(platform::fold_case(std::string_view(odd)), std::string("A\xC3"
                                                                      "B\xD1\xD0\x81\xE2\x82\xAC\xC3",
                                                                      10));
}

TEST(CaseFolding, AsciiConversionsChangeOnlyAsciiLetters)
{
    EXPECT_EQ(platform::ascii_upper(std::string_view("abz_[\xC3\xA9]")), "ABZ_[\xC3\xA9]");
    EXPECT_EQ(platform::ascii_lower(std::string_view("ABZ_[\xC3\x89]")), "abz_[\xC3\x89]");
    EXPECT_EQ(platform::ascii_upper(std::wstring_view(L"abc\u00e9\u0436")), L"ABC\u00e9\u0436");
    for (int c = 0; c < 0x80; ++c) {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(platform::ascii_upper(ch), static_cast<char>(platform::fold_case(static_cast<wchar_t>(c))));
        EXPECT_EQ(platform::ascii_lower(ch), c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : ch);
    }
}

} // namespace
