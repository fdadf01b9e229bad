#pragma once
// A small, lenient pull parser for the XML-like data files: one element (start tag, end tag, run of text or
// processing instruction) per call, with the path of the open elements kept for the caller. It knows no DTDs,
// CDATA sections, namespaces or character references; only the double quote quotes.
#include <map>
#include <string>
#include <vector>

namespace Kite {

struct XMLElement {
    enum Type : int {
        TYPE_NONE = 0,
        TYPE_START = 1,
        TYPE_END = 2,
        TYPE_TEXT = 3,
        TYPE_INSTRUCTION = 4,
        TYPE_COMMENT = 5, // never returned
    };
    using AttributeMap = std::map<std::wstring, std::wstring>;

    int type = TYPE_NONE;
    // The open elements when this one began: a start tag's parent path, an end tag's own path, a text's enclosing
    // element.
    std::wstring section;
    // Tag name, text, or the target of a processing instruction.
    std::wstring value;
    // The rest of a processing instruction, leading white space included.
    std::wstring instruction;
    AttributeMap attributes;
    // The keys in the order they were read (a key repeated in the tag is listed again).
    std::vector<std::wstring> attribute_order;

    void clear();
};

// Copies text, replacing the entities &lt; &amp; &gt; &quot; &apos; &nbsp; (a plain space) and &cr; (a line
// feed). An unknown name between "&" and ";" gives a single "&"; an "&" with no ";" after it stays as it is.
std::wstring DecodeXmlEntities(const std::wstring& text);

// Reads a whole file through the pak file API (the archives first, then the disk; the C library when no pak
// interface is published). False when it cannot be opened.
bool ReadPakFileBytes(const std::string& name, std::string& bytes);

class XMLParser {
public:
    // How the characters of the open document are decoded.
    enum Encoding : int {
        ENCODING_BYTES,        // each byte is the character of the same value
        ENCODING_WINDOWS_1251, // declared windows-1251, no byte-order mark
        ENCODING_UTF8,         // byte-order mark EF BB BF, or declared utf-8
        ENCODING_UTF16,        // byte-order mark FF FE or FE FF
    };

    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Opens one document per parser object. False with the error text set when the file cannot be opened.
    bool OpenDocument(const std::string& file);
    // The next element. False at the end of the document (failed flag clear) or on a failure (set, with the error
    // text and the line number telling where).
    bool NextElement(XMLElement* element);

    bool IsFailed() const { return failed_; }
    std::wstring ErrorText() const { return error_text_; }
    std::string DocumentName() const { return file_name_; }
    int GetLineNumber() const { return line_number_; }
    // The path of the elements open now: not empty at the end of a document cut short inside one.
    const std::wstring& OpenElements() const { return section_; }
    // The line on which the element last returned began (the "<" of a tag, the first character of a text).
    int GetElementLineNumber() const { return element_line_; }

    Encoding GetEncoding() const { return encoding_; }
    bool HasByteOrderMark() const { return byte_order_mark_; }

private:
    enum class Read { character, end, invalid };

    Read read_char(wchar_t& c);
    Read read_byte_char(wchar_t& c, bool windows_1251);
    Read read_utf8_char(wchar_t& c);
    Read read_utf16_char(wchar_t& c);
    bool next_unit(unsigned& unit);
    void push_back(const std::wstring& text);
    bool fail(const wchar_t* text);
    static void store_attribute(XMLElement* element, const std::wstring& key, const std::wstring& value);

    std::string file_name_;
    std::wstring error_text_;
    int line_number_ = 0;
    int element_line_ = 0;
    bool open_ = false;
    bool failed_ = false;
    std::wstring section_;
    std::vector<wchar_t> pushback_;
    std::string bytes_;
    std::size_t position_ = 0;
    Encoding encoding_ = ENCODING_UTF8;
    bool byte_order_mark_ = false;
    bool first_char_ = false;
    bool byte_swap_ = false;
};

} // namespace Kite
