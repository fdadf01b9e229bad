/*
 * Turns a descriptor file into commands and hands them to a subclass one at a time. LoadFile
 * fetches the bytes through the installed reader and decodes them, ExecuteText cuts the text at
 * semicolons, and ParseCommand has ParseList build a tree of tokens and lists for HandleCommand.
 * Tokens keep their quote characters through parsing, because the argument helpers that handlers
 * call use them to tell a quoted string from a defined name. Defined values sit in one map owned
 * by the parser, so a lookup finds only what has been defined so far. The first command that fails
 * stops the file.
 */
#include "oxlin/utils/descriptor_parser.h"

#include <cwctype>

#include "oxlin/files/file.h"
#include "oxlin/utils/string_utils.h"

namespace Kite {

// The elements are raw pointers that the destructor deletes, so two lists sharing them would
// delete them twice. Cloning a nested list comes back here, which makes the copy deep.
ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true)
{
    list_.reserve(other.list_.size());
    for (const DataElement* element : other.list_)
        list_.push_back(element->Clone());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other)
{
    if (this != &other) {
        // The clones are made before Clear runs because other may be a list nested inside this
        // one, which Clear would delete.
        std::vector<DataElement*> copy;
        copy.reserve(other.list_.size());
        for (const DataElement* element : other.list_)
            copy.push_back(element->Clone());
        Clear();
        list_ = std::move(copy);
    }
    return *this;
}

ListDataElement::~ListDataElement() { Clear(); }

void ListDataElement::Clear()
{
    for (DataElement* element : list_)
        delete element;
    list_.clear();
}

namespace {

class PlainFileReader : public DescFileReader {
public:
    bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) override
    {
        bytes.clear();
        oxlin::File file;
        if (!file.open(path.c_str(), oxlin::open_in | oxlin::open_binary))
            return false;
        unsigned char block[oxlin::AbstractFile::page_size];
        for (;;) {
            // Only the bytes counted by this read are appended, so a short read adds nothing stale
            // from the block before.
            const DWORD got = file.read(block, sizeof block);
            if (got == 0)
                break;
            bytes.insert(bytes.end(), block, block + got);
        }
        file.close();
        return true;
    }
};

PlainFileReader g_plain_reader;
// Null selects g_plain_reader, decided anew at each LoadFile. The one pointer serves all parsers
// and is not owned here.
DescFileReader* g_reader = nullptr;

// The file's characters: UTF-16 after a byte-order mark (FF FE little-endian, FE FF big-endian), else one
// character per byte.
std::wstring decode(const std::vector<unsigned char>& bytes)
{
    std::wstring text;
    // 509 is 0xFF + 0xFE (255 + 254). Two bytes reach that sum only as this pair, in either order,
    // so one test finds both marks and the first byte tells them apart.
    if (bytes.size() >= 2 && bytes[0] + bytes[1] == 509) {
        const bool big_endian = bytes[0] == 0xFE;
        text.reserve(bytes.size() / 2);
        // Starts past the mark; an odd byte left at the end has no partner and is dropped. The
        // bytes 00 41 give 0x0041 in big-endian order and 0x4100 in little-endian order.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const unsigned unit = big_endian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8);
            // A surrogate pair becomes one code point.
            if (unit >= 0xDC00 && unit < 0xE000 && !text.empty()) {
                const unsigned high = static_cast<unsigned>(text.back());
                if (high >= 0xD800 && high < 0xDC00) {
                    text.back() = static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                    continue;
                }
            }
            text.push_back(static_cast<wchar_t>(unit));
        }
    } else {
        text.reserve(bytes.size());
        for (unsigned char b : bytes)
            text.push_back(static_cast<wchar_t>(b));
    }
    return text;
}

bool is_quote(wchar_t c) { return c == L'\'' || c == L'"'; }

} // namespace

void SetDescFileReader(DescFileReader* reader) { g_reader = reader; }

DescParserW::~DescParserW()
{
    for (auto& [name, value] : defines_)
        delete value;
}

bool DescParserW::SetError(const std::wstring& text)
{
    // The constant false lets a parsing step record its error and fail in a single return
    // statement.
    error_ = text;
    return false;
}

DataElement* DescParserW::FindDefine(const std::wstring& name)
{
    // The element found stays owned by defines_, and AddDefine on the same name deletes it, so a
    // caller that wants to keep it must clone it.
    const auto found = defines_.find(UpperCaseW(name));
    return found == defines_.end() ? nullptr : found->second;
}

void DescParserW::AddDefine(const std::wstring& name, DataElement* value)
{
    // Indexing creates a null slot for a new name, and deleting null does nothing, so new and
    // existing names share this path. The comparison protects an element that is stored again
    // under its own name.
    DataElement*& slot = defines_[UpperCaseW(name)];
    if (slot != value)
        delete slot;
    slot = value;
}

bool DescParserW::LoadFile(const std::string& path)
{
    // A reader that fails leaves the error text empty, unlike the parse errors below. The defines
    // are not cleared here, so names carry over from one loaded file to the next.
    error_.clear();
    current_line_ = 0;
    std::vector<unsigned char> bytes;
    DescFileReader* reader = g_reader ? g_reader : &g_plain_reader;
    if (!reader->ReadFile(path, bytes))
        return false;
    bool ok = true;
    ExecuteText(decode(bytes), ok);
    current_command_.clear();
    // With the line back at 0 on return, GetCurrentLine is useful only while a command runs, for
    // example inside HandleCommand or an override of SetError.
    current_line_ = 0;
    return ok;
}

// Cuts the text into commands and executes each until one fails.
void DescParserW::ExecuteText(const std::wstring& text, bool& ok)
{
    int line = 1;
    int command_line = 0;
    // Set again after each stored line feed, even inside quotes, so indentation, blank lines and
    // lines starting with # also vanish in the middle of a command or a quoted string.
    bool line_start = true;
    bool in_single = false;
    bool in_double = false;
    bool escaped = false;
    current_command_.clear();

    auto execute = [&]() {
        if (!current_command_.empty()) {
            current_line_ = command_line;
            ok = ParseCommand(current_command_);
        }
        current_command_.clear();
        return ok;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r')
            continue;
        if (line_start) {
            if (c == L' ' || c == L'\t')
                continue;
            if (c == L'\n') {
                ++line;
                continue;
            }
            if (c == L'#') {
                // A comment line: dropped up to its line feed, which is then skipped as at any line start.
                while (i + 1 < text.size() && text[i + 1] != L'\n')
                    ++i;
                continue;
            }
            line_start = false;
        }
        if (escaped) {
            escaped = false;
        } else if (in_single || in_double) {
            // The backslash is only noted here, so that the next character cannot close the
            // quotes. Both characters stay in the command text, since ParseList interprets the
            // escape again.
            if (c == L'\\')
                escaped = true;
            else if (c == L'\'' && in_single)
                in_single = false;
            else if (c == L'"' && in_double)
                in_double = false;
        } else if (c == L';' && (cmd_sep_ & separator_semicolon)) {
            // The semicolon itself is not stored. Without the option flag this branch is never
            // taken and the whole file forms one command.
            if (!execute())
                return;
            continue;
        } else if (c == L'\'') {
            in_single = true;
        } else if (c == L'"') {
            in_double = true;
        }
        if (current_command_.empty())
            command_line = line;
        current_command_.push_back(c);
        // The line feed has been kept in the command because ParseList needs it to part the last
        // word of one line from the first word of the next.
        if (c == L'\n') {
            ++line;
            line_start = true;
        }
    }
    // The last command needs no closing semicolon.
    execute();
}

bool DescParserW::ParseCommand(const std::wstring& text)
{
    // This local list owns the whole tree and dies on return, so a handler must clone any element
    // it wants to keep.
    ListDataElement command;
    if (!ParseList(text, &command, false, nullptr))
        return false;
    // Text made of separators alone, such as the line feed after the last semicolon, counts as
    // success.
    if (command.list_.empty())
        return true;
    if (command.list_.front()->is_list_)
        return SetError(L"Missing Command");
    return HandleCommand(command);
}

bool DescParserW::ParseList(const std::wstring& text, ListDataElement* out, bool nested, int* position)
{
    std::size_t pos = position ? static_cast<std::size_t>(*position) : 0;
    bool in_single = false;
    bool in_double = false;
    bool escaped = false;
    // The token being built, or null between tokens. Quotes do not end a token, so ab"c d" is a
    // single one, and its quote characters are kept.
    SingleDataElementW* token = nullptr;

    auto append = [&](wchar_t c) {
        if (token == nullptr) {
            // The token joins the list at its first character, so a later error leaks nothing: the
            // owner of out frees it.
            token = new SingleDataElementW;
            out->list_.push_back(token);
        }
        token->string_.push_back(c);
    };

    while (pos < text.size()) {
        const wchar_t c = text[pos++];
        if (escaped) {
            escaped = false;
            append(c);
            continue;
        }
        if (c == L'\'' && !in_double) {
            in_single = !in_single;
            append(c);
            continue;
        }
        if (c == L'"' && !in_single) {
            in_double = !in_double;
            append(c);
            continue;
        }
        // The backslash is dropped and the next character is taken literally, in or out of quotes:
        // a\,b gives the one token a,b.
        if (c == L'\\') {
            escaped = true;
            continue;
        }
        if (in_single || in_double) {
            append(c);
            continue;
        }
        if (c == L')') {
            if (!nested)
                return SetError(L"Unexpected List End");
            if (position)
                *position = static_cast<int>(pos);
            return true;
        }
        if (c == L'(') {
            // A list must be parted from a token before it: a(b) fails, while (a)b gives a list
            // and then a token.
            if (token != nullptr)
                return SetError(L"Unexpected List Start");
            // With 256 lists open, the next "(" is refused. Each level costs one recursive call.
            if (depth_ >= max_list_depth)
                return SetError(L"List Nested Too Deep");
            ListDataElement* list = new ListDataElement;
            out->list_.push_back(list);
            // The nested call starts after the "(" and reports where it stopped. In a (b c) d it
            // starts at index 3 and leaves 7, just past the ")".
            int inner = static_cast<int>(pos);
            ++depth_;
            const bool ok = ParseList(text, list, true, &inner);
            // Lowered before the result is checked, so a failed list does not leave the depth
            // raised for later commands.
            --depth_;
            if (!ok)
                return false;
            pos = static_cast<std::size_t>(inner);
            continue;
        }
        // Commas and blanks are equal and may repeat, so a,,b gives two tokens and no empty one.
        // Carriage returns are not separators here because ExecuteText has already removed them.
        if (c == L' ' || c == L'\t' || c == L'\n' || c == L',') {
            token = nullptr;
            continue;
        }
        append(c);
    }
    // Quotes are checked before the list, since an open quote swallows the ")" and would otherwise
    // be reported as an unterminated list.
    if (in_single)
        return SetError(L"Unterminated Single Quotes");
    if (in_double)
        return SetError(L"Unterminated Double Quotes");
    if (nested)
        return SetError(L"Unterminated List");
    if (position)
        *position = static_cast<int>(pos);
    return true;
}

bool DescParserW::IsLiteral(const std::wstring& token)
{
    if (token.empty())
        return false;
    // Only the first character counts, so ResolveList never looks up a name that starts with a
    // digit or a sign.
    const wchar_t c = token[0];
    return (c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || is_quote(c);
}

std::wstring DescParserW::StripQuotes(const std::wstring& token)
{
    if (token.empty() || !is_quote(token[0]))
        return token;
    const wchar_t quote = token[0];
    std::wstring result;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // The other kind of quote is ordinary text here. For 'it''s' the outer quotes are dropped
        // and the inner pair gives one, so the result is it's.
        if (token[i] != quote) {
            result.push_back(token[i]);
        } else if (i + 1 < token.size() && token[i + 1] == quote) {
            result.push_back(quote);
            ++i;
        }
    }
    return result;
}

bool DescParserW::DereferenceError(const std::wstring& token)
{
    return SetError(L"Unable to Dereference \"" + token + L"\"");
}

bool DescParserW::ResolveList(const ListDataElement& in, ListDataElement& out)
{
    // Since out is emptied first, it must not be the same list as in. After a failure it holds the
    // elements resolved up to that point.
    out.Clear();
    for (const DataElement* element : in.list_) {
        if (element->is_list_) {
            ListDataElement* list = new ListDataElement;
            // Attached before it is filled, so that out owns it if the recursion fails.
            out.list_.push_back(list);
            if (!ResolveList(static_cast<const ListDataElement&>(*element), *list))
                return false;
            continue;
        }
        const std::wstring& text = static_cast<const SingleDataElementW*>(element)->string_;
        if (text.empty())
            continue;
        if (is_quote(text[0])) {
            out.list_.push_back(new SingleDataElementW(StripQuotes(text)));
        } else if (IsLiteral(text)) {
            out.list_.push_back(new SingleDataElementW(text));
        } else if (const DataElement* define = FindDefine(text)) {
            // A copy is needed because out deletes its elements. The value goes in as stored,
            // without another round of lookups.
            out.list_.push_back(define->Clone());
        } else {
            return DereferenceError(text);
        }
    }
    return true;
}

std::wstring DescParserW::ElementToString(const DataElement& element)
{
    if (!element.is_list_)
        return static_cast<const SingleDataElementW&>(element).string_;
    std::wstring text = L"(";
    const auto& list = static_cast<const ListDataElement&>(element).list_;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += L", ";
        text += ElementToString(*list[i]);
    }
    return text + L")";
}

bool DescParserW::GetStringArg(const DataElement& element, std::wstring& out)
{
    out.clear();
    if (element.is_list_)
        return false;
    const std::wstring& text = static_cast<const SingleDataElementW&>(element).string_;
    // The lookup uses the token with its quotes still on, so 'Foo' does not match a define named
    // Foo. An unknown name is no error here: its own text is the result.
    if (const DataElement* define = FindDefine(text)) {
        if (define->is_list_)
            return false;
        out = StripQuotes(static_cast<const SingleDataElementW*>(define)->string_);
        return true;
    }
    out = StripQuotes(text);
    return true;
}

bool DescParserW::GetListArg(const DataElement& element, ListDataElement& out)
{
    if (element.is_list_)
        return ResolveList(static_cast<const ListDataElement&>(element), out);
    const DataElement* define = FindDefine(static_cast<const SingleDataElementW&>(element).string_);
    // This failure sets no error text, whereas a failing ResolveList has already set one through
    // DereferenceError.
    if (define == nullptr || !define->is_list_)
        return false;
    out = static_cast<const ListDataElement&>(*define);
    return true;
}

bool DescParserW::GetStringListArg(const DataElement& element, std::vector<std::wstring>& out)
{
    out.clear();
    ListDataElement resolved;
    // Points at either the resolved copy or the define itself, which saves cloning a list that is
    // only read.
    const ListDataElement* items = &resolved;
    if (element.is_list_) {
        if (!ResolveList(static_cast<const ListDataElement&>(element), resolved))
            return false;
    } else {
        const std::wstring& name = static_cast<const SingleDataElementW&>(element).string_;
        const DataElement* define = FindDefine(name);
        if (define == nullptr)
            return DereferenceError(name);
        if (!define->is_list_)
            return false;
        items = static_cast<const ListDataElement*>(define); // its items as stored
    }
    for (const DataElement* item : items->list_) {
        // The result must be flat; clearing out ensures that no partial list is left when false is
        // returned.
        if (item->is_list_) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<const SingleDataElementW*>(item)->string_);
    }
    return true;
}

bool DescParserW::GetIntListArg(const DataElement& element, std::vector<int>& out)
{
    out.clear();
    std::vector<std::wstring> texts;
    if (!GetStringListArg(element, texts))
        return false;
    for (const std::wstring& text : texts) {
        int value = 0;
        // On this failure out keeps the values converted so far, so callers should use it only
        // after true. An empty list succeeds with no values.
        if (!ParseIntW(text, value))
            return false;
        out.push_back(value);
    }
    return true;
}

bool DescParserW::GetDoubleListArg(const DataElement& element, std::vector<double>& out)
{
    out.clear();
    std::vector<std::wstring> texts;
    if (!GetStringListArg(element, texts))
        return false;
    for (const std::wstring& text : texts) {
        double value = 0;
        if (!ParseDoubleW(text, value))
            return false;
        out.push_back(value);
    }
    return true;
}

} // namespace Kite
