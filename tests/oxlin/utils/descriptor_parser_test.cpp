/*
 * Runs command text through Kite::DescParserW and compares what a handler receives. LoadFile
 * decodes a file and ParseCommand takes one command as text; both end in Recorder::HandleCommand,
 * which turns the element list back into text so that tests can compare plain strings. Define
 * commands fill the parser's table of names, which the later Resolve commands and the Get...Arg
 * calls look up, so the defines have to come first. A failure shows as a false return, with the
 * reason, where there is one, in GetErrorText.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxlin/utils/descriptor_parser.h"
#include "tests/support/temp_dir.h"

namespace {

using Kite::DataElement;
using Kite::ListDataElement;
using Kite::SingleDataElementW;

// Records every command as text with its line; "Define name value" defines, "Resolve ..." resolves its
// arguments, "Fail" fails.
class Recorder : public Kite::DescParserW {
public:
    // Element 0 is the command name and the arguments follow it. Returning false stops the parse.
    bool HandleCommand(ListDataElement& command) override
    {
        const std::wstring name = ElementToString(*command.list_[0]);
        // A Define with any other number of elements falls through and is recorded like an
        // ordinary command.
        if (name == L"Define" && command.list_.size() == 3) {
            // The define gets a clone, so the command list still holds all its own elements
            // afterwards.
            AddDefine(ElementToString(*command.list_[1]), command.list_[2]->Clone());
            return true;
        }
        if (name == L"Resolve") {
            ListDataElement args;
            for (std::size_t i = 1; i < command.list_.size(); ++i)
                args.list_.push_back(command.list_[i]->Clone());
            ListDataElement out;
            // ResolveList has already set the error text, so the failure is only passed on.
            if (!ResolveList(args, out))
                return false;
            commands.push_back(L"resolved " + ElementToString(out));
            return true;
        }
        if (name == L"Fail")
            return SetError(L"custom failure");
        commands.push_back(ElementToString(command));
        lines.push_back(GetCurrentLine());
        return true;
    }

    // Entry i of both vectors belongs to the same command only while no Resolve has run, since
    // Resolve adds its text without a line.
    std::vector<std::wstring> commands;
    std::vector<int> lines;
};

// Builds file bytes with a byte-order mark in front. Only the low 16 bits of each character are
// kept, so the text must stay below U+10000; U+0416 becomes 04 16 in big-endian order and 16 04 in
// little-endian order.
std::string utf16(const std::wstring& text, bool big_endian)
{
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : text) {
        const char lo = static_cast<char>(c & 0xFF);
        const char hi = static_cast<char>((c >> 8) & 0xFF);
        bytes += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

TEST(DescriptorParser, CommandsListsAndComments)
{
    ox_test::TempDir dir;
    const std::string file = dir.write("a.txt", "# heading comment\r\n"
                                                "A 1, 2; B (3 4) x\r\n"
                                                "  # indented comment\n"
                                                ";C 1 # note;\n"
                                                "D 'x;y' \"q\\\"r\"\n"
                                                "  (1,(2, 3)) end;;   ;\n"
                                                "E 'a\\'b' c\\d\n");
    Recorder parser;
    ASSERT_TRUE(parser.LoadFile(file)) << std::string(parser.GetErrorText().begin(), parser.GetErrorText().end());
    const std::vector<std::wstring> expected = {L"(A, 1, 2)", L"(B, (3, 4), x)", L"(C, 1, #, note)",
                                                L"(D, 'x;y', \"q\"r\", (1, (2, 3)), end)", L"(E, 'a'b', cd)"};
    EXPECT_EQ(parser.commands, expected);
    // A command's line is that of its first stored character, the line feed after a ";" included.
    EXPECT_EQ(parser.lines, (std::vector<int>{2, 2, 4, 4, 6}));
    EXPECT_EQ(parser.GetCurrentLine(), 0);
}

TEST(DescriptorParser, Utf16InBothByteOrdersReadsLikeBytes)
{
    ox_test::TempDir dir;
    const std::wstring text = L"A 1, 2;\r\nB (3 4) 'x';\r\n";
    for (bool big_endian : {false, true}) {
        Recorder parser;
        ASSERT_TRUE(parser.LoadFile(dir.write("u.txt", utf16(text + L"C \u0416\u00E9", big_endian))));
        EXPECT_EQ(parser.commands, (std::vector<std::wstring>{L"(A, 1, 2)", L"(B, (3, 4), 'x')", L"(C, \u0416\u00E9)"}))
            << big_endian;
    }
    // One byte per character without a byte-order mark.
    Recorder bytes;
    ASSERT_TRUE(bytes.LoadFile(dir.write("b.txt", "C \xE9")));
    EXPECT_EQ(bytes.commands, (std::vector<std::wstring>{L"(C, \u00E9)"}));
}

TEST(DescriptorParser, ErrorTexts)
{
    // A list must be set apart from the element before it, so x(1) is refused where B (3 4) is
    // accepted. When a list and a quote are both left open, the quote is the one reported.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"A (1", L"Unterminated List"},
        {L"A 1)", L"Unexpected List End"},
        {L"A x(1)", L"Unexpected List Start"},
        {L"(1) A", L"Missing Command"},
        {L"A 'abc", L"Unterminated Single Quotes"},
        {L"A \"abc", L"Unterminated Double Quotes"},
        {L"A (1 'x", L"Unterminated Single Quotes"},
        {L"Resolve 1 nothing", L"Unable to Dereference \"nothing\""},
        {L"Fail", L"custom failure"},
    };
    for (const auto& [command, error] : cases) {
        // A new parser for each case, so that an error text left by the case before cannot satisfy
        // the check.
        Recorder parser;
        EXPECT_FALSE(parser.ParseCommand(command)) << command;
        EXPECT_EQ(parser.GetErrorText(), error) << command;
    }
    Recorder parser;
    EXPECT_TRUE(parser.ParseCommand(L"  \t "));
    EXPECT_TRUE(parser.commands.empty());
    // Hostile nesting is refused, not followed until the stack runs out.
    EXPECT_FALSE(parser.ParseCommand(L"A " + std::wstring(100000, L'(')));
    EXPECT_FALSE(parser.GetErrorText().empty());
}

TEST(DescriptorParser, FirstFailingCommandStopsTheFile)
{
    ox_test::TempDir dir;
    Recorder parser;
    EXPECT_FALSE(parser.LoadFile(dir.write("f.txt", "A 1;\nB (2;\nC 3;")));
    // Commands are handled as they are read: A has already taken effect when B fails, and C is not
    // reached.
    EXPECT_EQ(parser.commands, (std::vector<std::wstring>{L"(A, 1)"}));
    EXPECT_EQ(parser.GetErrorText(), L"Unterminated List");
    EXPECT_FALSE(parser.LoadFile(dir.str() + "/missing.txt"));
    // A file that cannot be read leaves no text, so callers must go by the return value.
    EXPECT_EQ(parser.GetErrorText(), L""); // cleared by the next load
}

TEST(DescriptorParser, QuotesAndLiterals)
{
    using P = Kite::DescParserW;
    // A doubled quote inside the quotes stands for one, while a quote of the other kind is left
    // alone. Two quotes and nothing else give one quote character, not an empty string.
    EXPECT_EQ(P::StripQuotes(L"'it''s'"), L"it's");
    EXPECT_EQ(P::StripQuotes(L"\"a'b\""), L"a'b");
    EXPECT_EQ(P::StripQuotes(L"plain'"), L"plain'");
    EXPECT_EQ(P::StripQuotes(L"''"), L"'");
    // Among these samples a literal begins with a digit, a sign or a quote, so .5 counts as a
    // name.
    for (const wchar_t* literal : {L"1", L"-2", L"+3", L"'q'", L"\"q\""})
        EXPECT_TRUE(P::IsLiteral(literal)) << literal;
    for (const wchar_t* name : {L"x1", L"", L".5"})
        EXPECT_FALSE(P::IsLiteral(name)) << name;
}

TEST(DescriptorParser, DefinesAndArguments)
{
    Recorder parser;
    ASSERT_TRUE(parser.ParseCommand(L"Define Colors ('red', 2, Size)"));
    ASSERT_TRUE(parser.ParseCommand(L"Define size 12"));
    ASSERT_TRUE(parser.ParseCommand(L"Define NAME 'it''s'"));
    ASSERT_TRUE(parser.ParseCommand(L"Define Numbers (1, -2, 0x10)"));
    ASSERT_TRUE(parser.ParseCommand(L"Define Mixed (1, (2))"));
    // Names are matched without regard to case.
    ASSERT_NE(parser.FindDefine(L"SIZE"), nullptr);
    EXPECT_EQ(parser.FindDefine(L"missing"), nullptr);

    // The name size becomes 12, and colors, in a list of its own, becomes the stored list, hence
    // the two pairs of brackets. The contents of a define are not resolved further: Size stays a
    // name and 'red' keeps its quotes.
    ASSERT_TRUE(parser.ParseCommand(L"Resolve 'a b' 5 size (colors) \"\""));
    EXPECT_EQ(parser.commands.back(), L"resolved (a b, 5, 12, (('red', 2, Size)), \")"); // "" is one quote

    std::wstring text;
    EXPECT_TRUE(parser.GetStringArg(SingleDataElementW(L"name"), text));
    EXPECT_EQ(text, L"it's");
    EXPECT_TRUE(parser.GetStringArg(SingleDataElementW(L"'x'"), text));
    EXPECT_EQ(text, L"x");
    // A name that leads to a list is no string, and neither is a list passed directly.
    EXPECT_FALSE(parser.GetStringArg(SingleDataElementW(L"colors"), text));
    EXPECT_FALSE(parser.GetStringArg(ListDataElement(), text));

    ListDataElement list;
    EXPECT_TRUE(parser.GetListArg(SingleDataElementW(L"Numbers"), list));
    EXPECT_EQ(Kite::DescParserW::ElementToString(list), L"(1, -2, 0x10)");
    EXPECT_FALSE(parser.GetListArg(SingleDataElementW(L"size"), list));

    std::vector<int> ints;
    EXPECT_TRUE(parser.GetIntListArg(SingleDataElementW(L"numbers"), ints));
    EXPECT_EQ(ints, (std::vector<int>{1, -2, 16}));
    EXPECT_FALSE(parser.GetIntListArg(SingleDataElementW(L"colors"), ints)); // 'red' is no number
    // A failed conversion also clears the values left by the call before, so no partial or old
    // result remains.
    EXPECT_TRUE(ints.empty());

    std::vector<std::wstring> strings;
    EXPECT_TRUE(parser.GetStringListArg(SingleDataElementW(L"colors"), strings));
    EXPECT_EQ(strings, (std::vector<std::wstring>{L"'red'", L"2", L"Size"})); // as stored
    EXPECT_FALSE(parser.GetStringListArg(SingleDataElementW(L"size"), strings));
    // The nested (2) makes the whole list fail, although its first element is a plain value.
    EXPECT_FALSE(parser.GetStringListArg(SingleDataElementW(L"mixed"), strings));
    EXPECT_TRUE(strings.empty());
    EXPECT_FALSE(parser.GetStringListArg(SingleDataElementW(L"ghost"), strings));
    EXPECT_EQ(parser.GetErrorText(), L"Unable to Dereference \"ghost\"");

    ListDataElement given;
    given.list_.push_back(new SingleDataElementW(L"size"));
    given.list_.push_back(new SingleDataElementW(L"'2.5'"));
    std::vector<double> doubles;
    EXPECT_TRUE(parser.GetDoubleListArg(given, doubles));
    // Here the elements themselves are resolved: size is looked up and gives 12, and '2.5' loses
    // its quotes before it is converted.
    EXPECT_EQ(doubles, (std::vector<double>{12, 2.5}));

    // Copies are deep.
    ListDataElement copy;
    copy = given;
    // list_ holds pointers, so a copy that shared them would show the changed text too.
    static_cast<SingleDataElementW*>(given.list_[0])->string_ = L"changed";
    EXPECT_EQ(Kite::DescParserW::ElementToString(copy), L"(size, '2.5')");
}

// Serves one fixed path from memory and refuses every other, so a successful load proves that the
// parser went through the reader.
class MemoryReader : public Kite::DescFileReader {
public:
    bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) override
    {
        if (path != "pak/font.txt")
            return false;
        const std::string text = "A 1;";
        bytes.assign(text.begin(), text.end());
        return true;
    }
};

TEST(DescriptorParser, ReadsThroughAnInstalledReader)
{
    MemoryReader reader;
    // The reader is set outside the parser and lives on this stack frame, so it must be taken out
    // before the test returns. The results are stored first and checked after that.
    Kite::SetDescFileReader(&reader);
    Recorder parser;
    const bool found = parser.LoadFile("pak/font.txt");
    const bool other = parser.LoadFile("elsewhere.txt");
    Kite::SetDescFileReader(nullptr);
    EXPECT_TRUE(found);
    EXPECT_FALSE(other);
    EXPECT_EQ(parser.commands, (std::vector<std::wstring>{L"(A, 1)"}));
}

} // namespace
