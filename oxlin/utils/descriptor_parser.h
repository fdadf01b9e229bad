#pragma once
// The descriptor reader: text files of commands, each a command name followed by arguments that may be numbers,
// quoted strings, names defined earlier, or parenthesised lists. A subclass handles the commands (the image-font
// descriptor is the one in use).
#include <map>
#include <string>
#include <vector>

namespace Kite {

// The value of one argument.
class DataElement {
public:
    explicit DataElement(bool is_list) : is_list_(is_list) {}
    virtual ~DataElement() = default;
    // A new deep copy.
    virtual DataElement* Clone() const = 0;

    bool is_list_;

protected:
    DataElement(const DataElement&) = default;
    DataElement& operator=(const DataElement&) = default;
};

// One token as written, quote characters and all.
class SingleDataElementW : public DataElement {
public:
    explicit SingleDataElementW(std::wstring text = std::wstring()) : DataElement(false), string_(std::move(text)) {}
    DataElement* Clone() const override { return new SingleDataElementW(string_); }

    std::wstring string_;
};

// A list of elements that it owns; copies clone every element.
class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other);
    ~ListDataElement() override;
    DataElement* Clone() const override { return new ListDataElement(*this); }

    // Deletes every element.
    void Clear();

    std::vector<DataElement*> list_;
};

// Where descriptor files come from: plain files unless the pak layer installs its own reader.
class DescFileReader {
public:
    virtual ~DescFileReader() = default;
    // The whole file; false when it cannot be opened or read.
    virtual bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) = 0;
};

// Installs the reader LoadFile uses; null restores the plain-file reader. The caller keeps it alive.
void SetDescFileReader(DescFileReader* reader);

class DescParserW {
public:
    // Option flag: a ";" outside quotes ends a command.
    static constexpr int separator_semicolon = 1;
    // Lists nested deeper than this are refused instead of exhausting the stack.
    static constexpr int max_list_depth = 256;

    DescParserW() = default;
    DescParserW(const DescParserW&) = delete;
    DescParserW& operator=(const DescParserW&) = delete;
    // Deletes the defines' values too: subclasses must not delete them themselves.
    virtual ~DescParserW();

    // Stores the text and returns false.
    virtual bool SetError(const std::wstring& text);
    // The define of the name, regardless of case, or null.
    virtual DataElement* FindDefine(const std::wstring& name);
    virtual bool HandleCommand(ListDataElement& command) = 0;

    // Reads and executes a whole file (UTF-16 in either byte order with its byte-order mark, else one byte per
    // character); false after the first failing command or when the file cannot be read.
    bool LoadFile(const std::string& path);
    // Splits and executes one command.
    bool ParseCommand(const std::wstring& text);
    // Splits text from *position (0 when null) into out; nested is true inside a parenthesised list, which the
    // matching ")" ends (leaving *position after it).
    bool ParseList(const std::wstring& text, ListDataElement* out, bool nested, int* position);

    // Defines a name (stored upper-cased), replacing and deleting an earlier value; takes the element.
    void AddDefine(const std::wstring& name, DataElement* value);

    // Argument helpers of the command handlers.
    // A literal begins with a digit, "-", "+" or a quote.
    static bool IsLiteral(const std::wstring& token);
    // A quoted token without its quote characters; a doubled quote gives one. Other tokens come back unchanged.
    static std::wstring StripQuotes(const std::wstring& token);
    // Copies in to out with quotes stripped and defined names replaced by their values.
    bool ResolveList(const ListDataElement& in, ListDataElement& out);
    // A token's text; a list as "(" + its elements joined by ", " + ")".
    static std::wstring ElementToString(const DataElement& element);
    bool GetStringArg(const DataElement& element, std::wstring& out);
    bool GetListArg(const DataElement& element, ListDataElement& out);
    bool GetStringListArg(const DataElement& element, std::vector<std::wstring>& out);
    bool GetIntListArg(const DataElement& element, std::vector<int>& out);
    bool GetDoubleListArg(const DataElement& element, std::vector<double>& out);

    const std::wstring& GetErrorText() const { return error_; }
    int GetCurrentLine() const { return current_line_; }

protected:
    bool DereferenceError(const std::wstring& token);
    void ExecuteText(const std::wstring& text, bool& ok);

    int cmd_sep_ = separator_semicolon;
    std::wstring error_;
    int current_line_ = 0;
    std::wstring current_command_;
    std::map<std::wstring, DataElement*> defines_;

private:
    int depth_ = 0;
};

} // namespace Kite
