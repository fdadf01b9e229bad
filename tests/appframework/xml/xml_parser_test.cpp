/*
 * Feeds small documents to the pull parser through temporary files and checks what comes out. The
 * parse helper opens a file, calls NextElement until it returns false and flattens the elements
 * into short strings, closing with "end" or the error and its line. A table of byte strings and
 * expected lines covers syntax, encodings and failures. The remaining tests look at what those
 * lines cannot show: the attribute map itself, the parser's state around opening, and entity
 * decoding on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appframework/xml/xml_parser.h"
#include "platform/core/encoding.h"
#include "tests/support/temp_dir.h"

namespace {

std::string narrow(const std::wstring& text) { return platform::wide_to_utf8(text); }

// One line per element, then "end" or "fail:<text>:<line>".
std::vector<std::string> parse(const std::string& bytes)
{
    // Declared before the parser and so destroyed after it, which keeps the directory in place
    // while the parser exists.
    ox_test::TempDir dir;
    Kite::XMLParser parser;
    std::vector<std::string> out;
    if (!parser.OpenDocument(dir.write("doc.xml", bytes))) {
        out.push_back("cannot open");
        return out;
    }
    // One element is reused for the whole document, so the cases also show that attributes of an
    // earlier tag do not leak into a later one.
    Kite::XMLElement e;
    // The limit turns a parser that never reports the end into a failed comparison instead of a
    // hang.
    for (int guard = 0; guard < 1000 && parser.NextElement(&e); ++guard) {
        std::string line;
        switch (e.type) {
        case Kite::XMLElement::TYPE_START:
            line = "S[" + narrow(e.section) + "]" + narrow(e.value);
            if (!e.attributes.empty()) {
                line += "{";
                // Walks attribute_order because the map is sorted by key and would lose the
                // document's order. A repeated name would print twice, both times with the value
                // held in the map.
                for (std::size_t i = 0; i < e.attribute_order.size(); ++i)
                    line += (i ? "," : "") + narrow(e.attribute_order[i]) + "=" +
                            narrow(e.attributes.at(e.attribute_order[i]));
                line += "}";
            }
            break;
        case Kite::XMLElement::TYPE_END:
            line = "E[" + narrow(e.section) + "]" + narrow(e.value);
            break;
        case Kite::XMLElement::TYPE_TEXT:
            line = "T[" + narrow(e.section) + "]" + narrow(e.value);
            break;
        case Kite::XMLElement::TYPE_INSTRUCTION:
            // The bar separates the target from the rest, whose leading space is kept: "xml|
            // version=...".
            line = "P[" + narrow(e.section) + "]" + narrow(e.value) + "|" + narrow(e.instruction);
            break;
        default:
            line = "?" + std::to_string(e.type);
        }
        out.push_back(line);
    }
    // NextElement returns false both at the end and on an error, so IsFailed has to tell them
    // apart.
    out.push_back(parser.IsFailed()
                      ? "fail:" + narrow(parser.ErrorText()) + ":" + std::to_string(parser.GetLineNumber())
                      : "end");
    return out;
}

using ParsedLines = std::vector<std::string>;

struct ParseCase {
    const char* name;
    // A string built from a literal stops at the first zero byte, so UTF-16 input is put together
    // by functions that return std::string.
    std::string bytes;
    ParsedLines expected;
};

const std::string utf8_bom = "\xEF\xBB\xBF";

std::string utf16be(const std::wstring& text)
{
    // Swaps the two bytes of each 16-bit unit, so "<" goes from 3C 00 to 00 3C, then puts the
    // big-endian mark in front. A character above FFFF takes two units, and their order stays as
    // it was.
    std::string le = platform::utf16le_bytes(text);
    for (std::size_t i = 0; i + 1 < le.size(); i += 2)
        std::swap(le[i], le[i + 1]);
    return "\xFE\xFF" + le;
}

TEST(XmlParserTest, ElementsAttributesTextAndErrors)
{
    // The brackets hold the path of open elements. A start line gives the parents alone and an end
    // line includes the element itself, so s inside r gives "S[r]s" and then "E[r/s]s". A
    // self-closing tag yields both lines. Elements read before an error are still expected, and
    // the failure carries the line reached: "</b>" after two line breaks fails on 3. The byte E0
    // reads as U+00E0 when no encoding is declared, but as U+0430 under windows-1251.
    const std::vector<ParseCase> cases = {
        {"simple", "<a>x</a>", {"S[]a", "T[a]x", "E[a]a", "end"}},
        {"attribute order", "<a c=\"1\" b=\"2\"></a>", {"S[]a{c=1,b=2}", "E[a]a", "end"}},
        {"apostrophes are no quotes", "<a x='1'></a>", {"S[]a{x='1'}", "E[a]a", "end"}},
        {"valueless attributes", "<a x y=\"2\"></a>", {"S[]a{x=,y=2}", "E[a]a", "end"}},
        {"lone valueless attribute", "<a x></a>", {"S[]a{x=}", "E[a]a", "end"}},
        {"empty quoted value", "<a x=\"\" y = \"2\"></a>", {"S[]a{x=,y=2}", "E[a]a", "end"}},
        {"quoted specials kept", "<a x=\"<b> = /\"></a>", {"S[]a{x=<b> = /}", "E[a]a", "end"}},
        {"comment", "<r><!-- note <x> --></r>", {"S[]r", "E[r]r", "end"}},
        {"comment needs white space", "<!--note-->", {"S[]!--note--", "end"}},
        {"instruction", "<?xml version=\"1.0\"?><a/>", {"P[]xml| version=\"1.0\"", "S[]a", "E[a]a", "end"}},
        {"entities", "<a>a &amp; b &foo; c</a>", {"S[]a", "T[a]a & b & c", "E[a]a", "end"}},
        {"ampersand alone", "<a>a & b</a>", {"S[]a", "T[a]a & b", "E[a]a", "end"}},
        {"character reference", "<a>&#65;</a>", {"S[]a", "T[a]&", "E[a]a", "end"}},
        {"entities in attributes", "<a x=\"a&lt;b&cr;c&quot;\"/>", {"S[]a{x=a<b\nc\"}", "E[a]a", "end"}},
        {"white space collapsed", "<a>  one \n  two  </a>", {"S[]a", "T[a]one two", "E[a]a", "end"}},
        {"quoted text verbatim", "<a>say \"x  <y>\" ok</a>", {"S[]a", "T[a]say \"x  <y>\" ok", "E[a]a", "end"}},
        {"self closing",
         "<a x=\"1\"/><b x=\"1\" /><c/>",
         {"S[]a{x=1}", "E[a]a", "S[]b{x=1}", "E[b]b", "S[]c", "E[c]c", "end"}},
        {"quoted slash does not close",
         "<a path=\"data/\"><b/></a>",
         {"S[]a{path=data/}", "S[a]b", "E[a/b]b", "E[a]a", "end"}},
        {"unquoted slash closes", "<a path=data/><b/>", {"S[]a{path=data}", "E[a]a", "S[]b", "E[b]b", "end"}},
        {"sections", "<r><s><t/></s></r>", {"S[]r", "S[r]s", "S[r/s]t", "E[r/s/t]t", "E[r/s]s", "E[r]r", "end"}},
        {"unclosed elements not reported", "<a><b>", {"S[]a", "S[a]b", "end"}},
        {"empty file", "", {"end"}},
        {"white space only", " \r\n\t\n", {"end"}},
        {"end without start", "</a>", {"fail:Unexpected End:1"}},
        {"mismatched end", "<a>\n\n</b>", {"S[]a", "fail:End 'b' Doesn't Match Start 'a':3"}},
        {"less-than in tag", "<a\n<b>", {"fail:Unexpected '<':2"}},
        {"greater-than in text", "<a>x></a>", {"S[]a", "fail:Unexpected '>':1"}},
        {"greater-than between elements", "<a/>\n>", {"S[]a", "E[a]a", "fail:Unexpected '>':2"}},
        {"control character", "<a>\n\x01</a>", {"S[]a", "fail:Illegal Character:2"}},
        {"end of file in tag", "<a x=\"1", {"fail:Unexpected End of File:1"}},
        {"end of file in text", "<a>text", {"S[]a", "fail:Unexpected End of File:1"}},
        {"utf-8 invalid in tag", utf8_bom + "<a \xC0\x80/>", {"fail:Unexpected End of File:1"}},
        {"utf-8 invalid between elements", utf8_bom + "<a/>\xC0\x80", {"S[]a", "E[a]a", "fail:Illegal Character:1"}},
        {"utf-8 with mark",
         utf8_bom + "<a x=\"\xD0\xB6\">\xF0\x9F\x98\x80</a>",
         {"S[]a{x=\xD0\xB6}", "T[a]\xF0\x9F\x98\x80", "E[a]a", "end"}},
        {"utf-16 big-endian",
         utf16be(L"<a x=\"\x436\">\x1F600</a>"),
         {"S[]a{x=\xD0\xB6}", "T[a]\xF0\x9F\x98\x80", "E[a]a", "end"}},
        {"utf-16 little-endian",
         "\xFF\xFE" + platform::utf16le_bytes(L"<a x=\"\x436\">\x1F600</a>"),
         {"S[]a{x=\xD0\xB6}", "T[a]\xF0\x9F\x98\x80", "E[a]a", "end"}},
        {"undeclared bytes are characters", "<a>\xE0</a>", {"S[]a", "T[a]\xC3\xA0", "E[a]a", "end"}},
        {"declared windows-1251",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xE0</a>",
         {"P[]xml| version=\"1.0\" encoding=\"windows-1251\"", "S[]a", "T[a]\xD0\xB0", "E[a]a", "end"}},
        {"declared utf-8 without mark",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xD0\xB0</a>",
         {"P[]xml| version=\"1.0\" encoding=\"UTF-8\"", "S[]a", "T[a]\xD0\xB0", "E[a]a", "end"}},
        {"crlf in quotes", "<a x=\"1\r\n2\"/>", {"S[]a{x=1\n2}", "E[a]a", "end"}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(parse(c.bytes), c.expected) << c.name;
}

TEST(XmlParserTest, AttributeMapIsOrderedByKeyAndRepeatedKeysListedAgain)
{
    ox_test::TempDir dir;
    Kite::XMLParser parser;
    ASSERT_TRUE(parser.OpenDocument(dir.write("a.xml", "<a c=\"1\" b=\"2\" c=\"3\"/>")));
    Kite::XMLElement e;
    ASSERT_TRUE(parser.NextElement(&e));
    // The three attributes leave two keys, since the second c overwrites the first and its value 3
    // remains. The order list still names c twice, so its length can exceed the map's.
    ASSERT_EQ(e.attributes.size(), 2u);
    EXPECT_EQ(e.attributes.begin()->first, L"b");
    EXPECT_EQ(e.attributes.at(L"c"), L"3");
    EXPECT_EQ(e.attribute_order, (std::vector<std::wstring>{L"c", L"b", L"c"}));
}

TEST(XmlParserTest, OpenFailureAndLineCounting)
{
    Kite::XMLParser missing;
    // The line number is 0 until a document opens. A failed open leaves it there, and NextElement
    // then returns false.
    EXPECT_EQ(missing.GetLineNumber(), 0);
    EXPECT_FALSE(missing.OpenDocument("/nonexistent/folder/x.xml"));
    EXPECT_TRUE(missing.IsFailed());
    EXPECT_EQ(missing.ErrorText(), L"Unable to open file /nonexistent/folder/x.xml");
    EXPECT_EQ(missing.GetLineNumber(), 0);
    Kite::XMLElement e;
    EXPECT_FALSE(missing.NextElement(&e));

    ox_test::TempDir dir;
    Kite::XMLParser parser;
    const std::string name = dir.write("b.xml", "<a>\n<b/>\n</a>\n");
    ASSERT_TRUE(parser.OpenDocument(name));
    EXPECT_EQ(parser.DocumentName(), name);
    EXPECT_EQ(parser.GetLineNumber(), 1);
    // The empty body is enough: the loop just drains the document so that the final line number
    // can be read.
    while (parser.NextElement(&e)) {
    }
    EXPECT_FALSE(parser.IsFailed());
    // Counting starts at 1 and the document has three line breaks, the last after the closing tag,
    // which gives 4.
    EXPECT_EQ(parser.GetLineNumber(), 4);
}

TEST(XmlParserTest, DecodeXmlEntities)
{
    EXPECT_EQ(Kite::DecodeXmlEntities(L"&lt;&amp;&gt;&quot;&apos;&nbsp;&cr;"), L"<&>\"' \n");
    // Decoding is a single pass: the "&" made from "&amp;" is not joined with the "lt;" after it
    // and decoded again.
    EXPECT_EQ(Kite::DecodeXmlEntities(L"a&amp;lt;b"), L"a&lt;b");
    // Everything from "&" to the next ";" is taken as an entity name, spaces included. An unknown
    // one shrinks to a bare "&", so "& y;" loses its y.
    EXPECT_EQ(Kite::DecodeXmlEntities(L"x & y; z"), L"x & z");
    // Without a closing ";" there is no entity, and the text stays as it is.
    EXPECT_EQ(Kite::DecodeXmlEntities(L"tail &"), L"tail &");
}

} // namespace
