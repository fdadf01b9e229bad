/*
 * Pulls XML elements one at a time out of a document held whole in memory. OpenDocument loads the
 * bytes and picks an encoding; NextElement then runs a state machine over the characters from
 * read_char, which takes pushed-back characters before decoding new ones. Pushback lets a text end
 * at the start of the next tag and lets an empty tag come out as a start and an end. section_
 * carries the path of open tags from call to call, and end tags are checked against it.
 * NextElement returns false both at the end and on an error; failed_ tells them apart.
 */
#include "appframework/xml/xml_parser.h"

#include <cstdio>
#include <cwctype>

#include "appframework/pak/pak_interface.h"
#include "platform/core/case_folding.h"
#include "platform/core/encoding.h"

namespace Kite {

namespace {

// The cast matters because iswspace takes a wint_t.
bool is_space(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

bool ends_with(const std::wstring& text, wchar_t c) { return !text.empty() && text.back() == c; }

// The encoding named by an XML declaration at the very start of the bytes, case-folded; empty when there is none.
std::string declared_encoding(const std::string& bytes)
{
    // Comparing from position 0 is valid even for empty or very short input, which simply does not
    // match.
    if (bytes.compare(0, 5, "<?xml") != 0)
        return std::string();
    std::size_t end = bytes.find("?>");
    // The declaration has to close within about the first 1024 bytes; beyond that the document
    // counts as undeclared, so a stray match deep in the file is not used.
    if (end == std::string::npos || end > 1024)
        return std::string();
    const std::string declaration = bytes.substr(0, end);
    std::size_t at = declaration.find("encoding");
    if (at == std::string::npos)
        return std::string();
    at = declaration.find('=', at);
    if (at == std::string::npos)
        return std::string();
    std::size_t open = declaration.find_first_of("\"'", at);
    if (open == std::string::npos)
        return std::string();
    // The closing quote must be the same character as the opening one, so both quote styles work
    // and the other kind may appear inside.
    std::size_t close = declaration.find(declaration[open], open + 1);
    if (close == std::string::npos)
        return std::string();
    return platform::fold_case(std::string_view(declaration).substr(open + 1, close - open - 1));
}

// windows-1251 bytes 0x80..0xFF as characters.
const std::wstring& windows_1251_upper_half()
{
    // Built once, on first use, with one entry for each byte in order, so byte b sits at index b -
    // 0x80.
    static const std::wstring table = [] {
        std::wstring wide;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const std::wstring one = platform::cp1251_to_wide(std::string(1, static_cast<char>(b)));
            // A byte that does not convert to exactly one character gets U+FFFD; skipping it would
            // shift every later entry.
            wide += one.size() == 1 ? one[0] : L'\xFFFD';
        }
        return wide;
    }();
    return table;
}

} // namespace

void XMLElement::clear()
{
    type = TYPE_NONE;
    section.clear();
    value.clear();
    instruction.clear();
    attributes.clear();
    attribute_order.clear();
}

// Replaces the named entities in one pass. An ampersand with no semicolon after it stays as it is,
// and an unknown name becomes a bare ampersand, so "a&foo;b" gives "a&b".
std::wstring DecodeXmlEntities(const std::wstring& text)
{
    static const struct {
        const wchar_t* name;
        wchar_t c;
    } entities[] = {{L"lt", L'<'},    {L"amp", L'&'},  {L"gt", L'>'}, {L"quot", L'"'},
                    {L"apos", L'\''}, {L"nbsp", L' '}, {L"cr", L'\n'}};
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        std::size_t semicolon = c == L'&' ? text.find(L';', i + 1) : std::wstring::npos;
        if (semicolon == std::wstring::npos) {
            out += c;
            continue;
        }
        const std::wstring name = text.substr(i + 1, semicolon - i - 1);
        wchar_t replacement = L'&';
        for (const auto& entity : entities)
            if (name == entity.name) {
                replacement = entity.c;
                break;
            }
        out += replacement;
        // Scanning resumes after the semicolon, so replaced text is not decoded again: "&amp;lt;"
        // yields "&lt;" and not "<".
        i = semicolon;
    }
    return out;
}

// Reads through the pak interface when there is one, else straight from disk. The output is
// cleared first, so it is empty when the file cannot be opened.
bool ReadPakFileBytes(const std::string& name, std::string& bytes)
{
    bytes.clear();
    PakInterface* pak = get_pak_interface();
    PakFile* file = pak ? pak->FOpen(name.c_str(), "r") : p_fopen(name.c_str(), "r");
    if (file == nullptr)
        return false;
    char chunk[1024];
    for (;;) {
        int n = pak ? pak->FRead(chunk, 1, static_cast<int>(sizeof chunk), file)
                    : static_cast<int>(std::fread(chunk, 1, sizeof chunk, file->file));
        // Zero or a negative count ends the loop, so a read error is treated like the end of the
        // file and what was read so far is kept.
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    if (pak) {
        pak->FClose(file);
    } else {
        // Without a pak interface the wrapper and the C file inside it are released separately,
        // both by this function.
        std::fclose(file->file);
        delete file;
    }
    return true;
}

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() = default;

bool XMLParser::OpenDocument(const std::string& file)
{
    // The whole document is read at once; the readers below decode it from memory.
    if (!ReadPakFileBytes(file, bytes_)) {
        line_number_ = 0;
        failed_ = true;
        error_text_ = L"Unable to open file ";
        for (char c : file)
            error_text_ += static_cast<wchar_t>(static_cast<unsigned char>(c));
        return false;
    }
    // Position and pushback are reset so that nothing left from an earlier document is read as
    // part of this one.
    position_ = 0;
    pushback_.clear();
    const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(bytes_[i]); };
    encoding_ = ENCODING_BYTES;
    byte_order_mark_ = false;
    // UTF-16 is recognised only by its mark, in either byte order. The mark itself is not skipped
    // here: read_utf16_char needs it to learn the byte order, and read_utf8_char drops its own.
    if (bytes_.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        encoding_ = ENCODING_UTF16;
        byte_order_mark_ = true;
    } else if (bytes_.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        encoding_ = ENCODING_UTF8;
        byte_order_mark_ = true;
    } else {
        // Without a byte-order mark the declaration decides; an undeclared document is read byte by byte.
        const std::string declared = declared_encoding(bytes_);
        if (declared == "UTF-8" || declared == "UTF8")
            encoding_ = ENCODING_UTF8;
        else if (declared == "WINDOWS-1251" || declared == "CP1251")
            encoding_ = ENCODING_WINDOWS_1251;
    }
    file_name_ = file;
    // An empty path means no open tags. first_char_ must be true for the decoders to accept a
    // byte-order mark.
    section_.clear();
    line_number_ = 1;
    element_line_ = 0;
    failed_ = false;
    error_text_.clear();
    first_char_ = true;
    byte_swap_ = false;
    open_ = true;
    return true;
}

// Always returns false, so callers can record the error and leave in one statement.
bool XMLParser::fail(const wchar_t* text)
{
    failed_ = true;
    error_text_ = text;
    return false;
}

// pushback_ is a stack read from its back, so the text is stored in reverse and comes out in its
// original order.
void XMLParser::push_back(const std::wstring& text)
{
    for (auto it = text.rbegin(); it != text.rend(); ++it)
        pushback_.push_back(*it);
}

XMLParser::Read XMLParser::read_char(wchar_t& c)
{
    // Pushed-back characters come first even when the bytes are used up; an empty tag at the very
    // end of a document still gets its end element this way.
    if (!pushback_.empty()) {
        c = pushback_.back();
        pushback_.pop_back();
        return Read::character;
    }
    if (!open_)
        return Read::end;
    switch (encoding_) {
    case ENCODING_BYTES:
        return read_byte_char(c, false);
    case ENCODING_WINDOWS_1251:
        return read_byte_char(c, true);
    case ENCODING_UTF8:
        return read_utf8_char(c);
    case ENCODING_UTF16:
        return read_utf16_char(c);
    }
    return Read::end;
}

XMLParser::Read XMLParser::read_byte_char(wchar_t& c, bool windows_1251)
{
    if (position_ >= bytes_.size())
        return Read::end;
    unsigned char b = static_cast<unsigned char>(bytes_[position_++]);
    // Files are read as text: a CR LF pair is one line feed.
    if (b == '\r' && position_ < bytes_.size() && bytes_[position_] == '\n')
        b = static_cast<unsigned char>(bytes_[position_++]);
    c = (windows_1251 && b >= 0x80) ? windows_1251_upper_half()[b - 0x80] : static_cast<wchar_t>(b);
    return Read::character;
}

// Decodes one character from its lead byte and continuation bytes. Malformed sequences give
// Read::invalid; the loop repeats only to step over a byte-order mark.
XMLParser::Read XMLParser::read_utf8_char(wchar_t& c)
{
    for (;;) {
        if (position_ >= bytes_.size())
            return Read::end;
        unsigned lead = static_cast<unsigned char>(bytes_[position_++]);
        if (lead == '\r' && position_ < bytes_.size() && bytes_[position_] == '\n')
            lead = static_cast<unsigned char>(bytes_[position_++]);
        if (lead < 0x80) {
            first_char_ = false;
            c = static_cast<wchar_t>(lead);
            return Read::character;
        }
        // A continuation byte cannot start a character.
        if ((lead & 0xC0) == 0x80)
            return Read::invalid;
        static const unsigned masks[] = {0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
        int count = -1;
        unsigned mask = 0;
        // Entry i matches a lead byte followed by i continuation bytes. For 0xC3, masking with
        // 0xE0 gives 0xC0, the expected pattern, so count is 1. Leads from 0xFC up match nothing
        // and leave count at -1.
        for (int i = 0; i < 5; ++i)
            if ((lead & masks[i]) == ((masks[i] << 1) & masks[i])) {
                count = i;
                mask = masks[i];
                break;
            }
        if (count <= 0)
            return Read::invalid;
        // Keeps the payload bits of the lead; each continuation adds six more. For C3 A9 the value
        // starts at 3 and becomes (3 << 6) | 0x29 = 0xE9.
        unsigned long value = lead & ~mask & 0xFF;
        unsigned first_continuation = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= bytes_.size())
                return Read::invalid;
            const unsigned b = static_cast<unsigned char>(bytes_[position_++]);
            if ((b & 0xC0) != 0x80)
                return Read::invalid;
            if (i == 0)
                first_continuation = b;
            value = (value << 6) | (b & 0x3F);
        }
        // A value written with more bytes than it needs is refused. C0 and C1 are always overlong;
        // for E0, F0 and F8 it depends on the top payload bits of the first continuation, which is
        // why that byte was kept.
        const bool overlong = (count == 1 && (lead & 0x3E) == 0) ||
                              (count == 2 && (lead & 0x1F) == 0 && (first_continuation & 0x20) == 0) ||
                              (count == 3 && (lead & 0x0F) == 0 && (first_continuation & 0x30) == 0) ||
                              (count == 4 && (lead & 0x07) == 0 && (first_continuation & 0x38) == 0);
        if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
            return Read::invalid;
        // The mark is dropped only as the first character of the document; later on the same code
        // is returned as an ordinary character.
        if (value == 0xFEFF && first_char_) {
            first_char_ = false;
            continue;
        }
        first_char_ = false;
        // Five-byte forms and the highest four-byte ones exceed the Unicode range and become
        // U+FFFD instead of failing the parse.
        c = value > 0x10FFFF ? L'\xFFFD' : static_cast<wchar_t>(value);
        return Read::character;
    }
}

bool XMLParser::next_unit(unsigned& unit)
{
    // A single byte left over cannot form a unit; it is skipped and the document ends. Units are
    // put together low byte first, so 41 00 gives 0x0041.
    if (bytes_.size() - position_ < 2) {
        position_ = bytes_.size();
        return false;
    }
    unit = static_cast<unsigned char>(bytes_[position_]) | (static_cast<unsigned char>(bytes_[position_ + 1]) << 8);
    position_ += 2;
    return true;
}

XMLParser::Read XMLParser::read_utf16_char(wchar_t& c)
{
    unsigned unit = 0;
    if (!next_unit(unit))
        return Read::end;
    if (first_char_) {
        first_char_ = false;
        if (unit == 0xFEFF || unit == 0xFFFE) {
            // The mark reads as 0xFFFE when the file stores the high byte first; from then on each
            // unit has its bytes swapped.
            byte_swap_ = unit == 0xFFFE;
            if (!next_unit(unit))
                return Read::end;
        }
    }
    const auto swap = [this](unsigned u) { return byte_swap_ ? ((u >> 8) | ((u & 0xFF) << 8)) : u; };
    unit = swap(unit);
    if (unit < 0xD800 || unit > 0xDFFF) {
        c = static_cast<wchar_t>(unit);
        return Read::character;
    }
    unsigned low = 0;
    // A surrogate counts only as a high one followed at once by a low one. The second unit needs
    // the same byte swap before it is tested.
    if (unit <= 0xDBFF && next_unit(low)) {
        low = swap(low);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            c = static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            return Read::character;
        }
    }
    // A broken surrogate ends the document.
    position_ = bytes_.size();
    return Read::end;
}

// A repeated key keeps the last value but is listed once more in attribute_order. A lone slash is
// left out of the order list, as it is tag syntax and not a named attribute.
void XMLParser::store_attribute(XMLElement* element, const std::wstring& key, const std::wstring& value)
{
    element->attributes[key] = value;
    if (key != L"/")
        element->attribute_order.push_back(key);
}

// One loop on purpose: a state machine over the characters of one element (tag, attributes, quotes, text,
// comments), whose states are the loop's locals; split, each part would take and hand back all of them.
bool XMLParser::NextElement(XMLElement* element)
{
    // Each round parses one element from a clean state; only a comment brings a second round, so
    // callers never receive one.
    for (;;) {
        element->clear();
        // Taken before the element changes the path: for b inside a, the start element carries
        // "a", while its text and its end element carry "a/b".
        element->section = section_;
        bool pending_space = false;
        bool in_quotes = false;
        bool quote_closed = false;
        bool in_attributes = false;
        bool in_attribute_value = false;
        // Whether the attribute value ends with a "/" typed outside quotes: only such a "/" closes the element.
        bool value_slash_unquoted = false;
        std::wstring key;
        std::wstring attribute_value;
        std::wstring last_key;
        bool finished = false;

        while (!finished) {
            wchar_t c = 0;
            const Read read = read_char(c);
            if (read != Read::character) {
                // Input that stops inside an element is an error. Between elements, the plain end
                // returns false without setting failed_.
                if (element->type != XMLElement::TYPE_NONE)
                    return fail(L"Unexpected End of File");
                if (read == Read::invalid)
                    return fail(L"Illegal Character");
                return false;
            }
            if (c == L'\n')
                ++line_number_;

            // The type as it was before this character. The code near the end of the loop reads
            // element->type again, because a first ordinary character has just turned TYPE_NONE
            // into text.
            const int type = element->type;
            if (type == XMLElement::TYPE_COMMENT) {
                std::wstring& text = element->instruction;
                text += c;
                // The closing marks are recognised only once they have been appended, so they are
                // cut off again: three characters here, two for an instruction.
                const std::size_t n = text.size();
                if (c == L'>' && n >= 3 && text[n - 2] == L'-' && text[n - 3] == L'-') {
                    text.resize(n - 3);
                    finished = true;
                }
                continue;
            }
            if (type == XMLElement::TYPE_INSTRUCTION) {
                // Characters go to value, the instruction's name, until the first whitespace; that
                // whitespace makes the other string non-empty, so everything after it follows
                // there, leading space included.
                std::wstring& text =
                    (element->instruction.empty() && !is_space(c)) ? element->value : element->instruction;
                text += c;
                const std::size_t n = text.size();
                if (c == L'>' && n >= 2 && text[n - 2] == L'?') {
                    text.resize(n - 2);
                    finished = true;
                }
                continue;
            }
            const bool in_tag = type == XMLElement::TYPE_START || type == XMLElement::TYPE_END;
            bool ordinary = false;
            // Quotes inside a tag are dropped and only switch the state; in text they are kept.
            // Between quotes, angle brackets, equals signs and whitespace count as ordinary
            // characters.
            if (c == L'"') {
                in_quotes = !in_quotes;
                if (!in_quotes)
                    quote_closed = true;
                if (in_tag)
                    continue;
                ordinary = true;
            } else if (in_quotes) {
                ordinary = true;
            } else if (c == L'<') {
                if (type == XMLElement::TYPE_TEXT) {
                    // The bracket belongs to the next element, so it is handed back for the
                    // following call to start with.
                    pushback_.push_back(c);
                    finished = true;
                } else if (type == XMLElement::TYPE_NONE) {
                    element->type = XMLElement::TYPE_START;
                    element_line_ = line_number_;
                } else {
                    return fail(L"Unexpected '<'");
                }
                continue;
            } else if (c == L'>') {
                if (type == XMLElement::TYPE_START) {
                    quote_closed = false;
                    // An empty tag shows its slash in one of three places: alone as the key when a
                    // space precedes it, at the end of an unquoted stretch of the last attribute
                    // value, or at the end of the name when there are no attributes.
                    bool empty = false;
                    if (key == L"/") {
                        empty = true;
                    } else {
                        // The last attribute is still pending here, because attributes are
                        // otherwise stored only when whitespace and a further character follow
                        // them.
                        if (!key.empty()) {
                            const std::wstring decoded_key = DecodeXmlEntities(key);
                            std::wstring decoded_value = DecodeXmlEntities(attribute_value);
                            last_key = key;
                            if (value_slash_unquoted && ends_with(decoded_value, L'/')) {
                                decoded_value.pop_back();
                                empty = true;
                            }
                            store_attribute(element, decoded_key, decoded_value);
                            key.clear();
                            attribute_value.clear();
                        }
                        if (last_key.empty() && ends_with(element->value, L'/')) {
                            element->value.pop_back();
                            empty = true;
                        }
                    }
                    if (empty) {
                        // The matching end tag is queued as input, so the next call returns an
                        // ordinary end element and the path shrinks by the usual route.
                        push_back(L"</" + element->value + L">");
                        key.clear();
                    }
                    if (!section_.empty())
                        section_ += L'/';
                    // The name is added before its entities are decoded; the end tag's name is
                    // still undecoded when it is compared, so the two match.
                    section_ += element->value;
                    finished = true;
                } else if (type == XMLElement::TYPE_END) {
                    const std::size_t slash = section_.rfind(L'/');
                    if (slash == std::wstring::npos && section_.empty())
                        return fail(L"Unexpected End");
                    // Only the innermost open tag may be closed: with the path "a/b" the end tag
                    // must name b, and the path is then cut back to "a".
                    const std::wstring last = slash == std::wstring::npos ? section_ : section_.substr(slash + 1);
                    if (last != element->value) {
                        error_text_ = L"End '" + element->value + L"' Doesn't Match Start '" + last + L"'";
                        failed_ = true;
                        return false;
                    }
                    section_.resize(slash == std::wstring::npos ? 0 : slash);
                    finished = true;
                } else {
                    return fail(L"Unexpected '>'");
                }
                continue;
            } else if ((c == L'/' || c == L'?') && type == XMLElement::TYPE_START && element->value.empty()) {
                element->type = c == L'/' ? XMLElement::TYPE_END : XMLElement::TYPE_INSTRUCTION;
                continue;
            } else if (is_space(c)) {
                // Whitespace is only noted, and only after the value has begun. Leading and
                // trailing blanks thus vanish and a run becomes one space: "  a   b " gives "a b",
                // and text of blanks alone makes no element.
                if (!element->value.empty())
                    pending_space = true;
                // A comment is recognised by the whitespace after its opening marks; from the next
                // character on, everything is collected without regard to quotes or brackets.
                if (type == XMLElement::TYPE_START && element->value == L"!--")
                    element->type = XMLElement::TYPE_COMMENT;
                continue;
            } else if (static_cast<unsigned>(c) <= 0x20) {
                return fail(L"Illegal Character");
            } else {
                ordinary = true;
            }

            if (!ordinary)
                continue;
            if (element->type == XMLElement::TYPE_NONE) {
                element->type = XMLElement::TYPE_TEXT;
                element_line_ = line_number_;
            }
            if (element->type == XMLElement::TYPE_END || element->type == XMLElement::TYPE_TEXT) {
                if (pending_space) {
                    element->value += L' ';
                    pending_space = false;
                }
                element->value += c;
                continue;
            }
            // Start tag.
            if (pending_space) {
                // The first gap ends the tag's name. A later gap ends an attribute if its key is
                // not followed by an equals sign, or if its value has characters or was closed by
                // quotes. So blanks around the equals sign are allowed, and a quoted empty value
                // still counts as complete.
                if (!in_attributes) {
                    in_attributes = true;
                    in_attribute_value = false;
                } else if ((!in_attribute_value && c != L'=') ||
                           (in_attribute_value && (!attribute_value.empty() || quote_closed))) {
                    store_attribute(element, DecodeXmlEntities(key), DecodeXmlEntities(attribute_value));
                    key.clear();
                    attribute_value.clear();
                    last_key = key;
                    in_attribute_value = false;
                }
                pending_space = false;
            }
            if (!in_attributes) {
                element->value += c;
            } else if (c == L'=' && !in_quotes) {
                in_attribute_value = true;
                // Forgets the quotes of the previous attribute; otherwise a blank after this
                // equals sign would end the attribute before its value began.
                quote_closed = false;
            } else if (in_attribute_value) {
                attribute_value += c;
                value_slash_unquoted = c == L'/' && !in_quotes;
            } else {
                key += c;
            }
        }

        if (!key.empty())
            store_attribute(element, DecodeXmlEntities(key), DecodeXmlEntities(attribute_value));
        // Decoded last, after the name has served for the path and the queued end tag, both of
        // which need the raw spelling.
        element->value = DecodeXmlEntities(element->value);
        if (element->type != XMLElement::TYPE_COMMENT)
            return true;
    }
}

} // namespace Kite
