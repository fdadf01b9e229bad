/*
 * Checks three small text helpers with tables of inputs and expected results: splitting lists at
 * semicolons, converting between wide text and UTF-8, and testing names and relative paths. Each
 * table row stands alone, and a failure prints the text that caused it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxlin/utils/ansi_text.h"
#include "oxlin/utils/plain_names.h"
#include "oxlin/utils/string_list.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(SplitList, PiecesTrimmedEmptyOnesKeptBetweenSeparators)
{
    // A blank piece is dropped only after the last separator: "a;" gives one piece, while ";"
    // gives the empty piece before it.
    struct Case {
        const char* text;
        Pieces pieces;
    } cases[] = {
        {"a;b", {"a", "b"}},
        {"a;;b", {"a", "", "b"}},
        {"a;", {"a"}},
        {"", {}},
        {"   ", {}},
        {";", {""}},
        {" a ; b ;a", {"a", "b", "a"}},
        {"a;  ;b", {"a", "", "b"}},
        {"a ;\t\n b c ;  ", {"a", "b c"}},
        {";x", {"", "x"}},
    };
    for (const Case& c : cases) {
        // Starts with an old entry to show that split_list replaces the contents and does not
        // append.
        Pieces pieces{"left over"};
        oxlin::split_list(c.text, pieces);
        EXPECT_EQ(pieces, c.pieces) << '"' << c.text << '"';
    }
}

TEST(AnsiText, RoundTripsThroughUtf8)
{
    const std::wstring wide = L"Ferma \x0436\x0451 \x65E5 \U0001F33B";
    const std::string narrow = oxlin::wstring_to_ansi(wide);
    EXPECT_EQ(narrow, "Ferma \xD0\xB6\xD1\x91 \xE6\x97\xA5 \xF0\x9F\x8C\xBB");
    EXPECT_EQ(oxlin::ansi_to_wstring(narrow), wide);
    EXPECT_EQ(oxlin::ansi_to_wstring("a\xFF"), L"a\xFFFD");
    // A lone surrogate has no UTF-8 form and becomes U+FFFD, which is EF BF BD.
    EXPECT_EQ(oxlin::wstring_to_ansi(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(oxlin::wstring_to_ansi(L""), "");
}

TEST(PlainNames, NamesAndContainedPaths)
{
    // Both slashes separate path parts, and an empty, "." or ".." part makes the path not
    // contained. The 64-character limit applies to plain names only. The text is a std::string so
    // that the row with a zero byte keeps its full length of 3.
    struct Case {
        std::string text;
        bool plain;
        bool contained;
    } cases[] = {
        {"", false, false},
        {"a_b-1", true, true},
        {std::string(64, 'x'), true, true},
        {std::string(65, 'x'), false, true},
        {"a/b", false, true},
        {"a\\b", false, true},
        {"..", false, false},
        {".", false, false},
        {"c:x", false, false},
        {"x/../y", false, false},
        {"x/./y", false, false},
        {"/x", false, false},
        {"\\x", false, false},
        {"x/", false, false},
        {"x//y", false, false},
        {"a b", false, true},
        {"\xD0\xB6", false, true},
        {std::string("a\0b", 3), false, false},
        {"images/town_1.png", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(oxlin::is_plain_name(c.text), c.plain) << '"' << c.text << '"';
        EXPECT_EQ(oxlin::is_contained_path(c.text), c.contained) << '"' << c.text << '"';
    }
}

} // namespace
