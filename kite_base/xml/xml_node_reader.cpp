/*
 * Reads an XML file into a tree of shared nodes, finds and adds nodes by path, and writes the tree
 * back with fixed indentation. load drives the pull parser and keeps a stack of the elements still
 * open; failure_ holds the first failure and utf8_ the encoding that save asks for. find_node and
 * add_node walk the tree with split and find_child. save turns it into text with write_node, then
 * calls encode_document and write_file_whole.
 */
#include "kite_base/xml/xml_node_reader.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <new>
#include <vector>

#include <boost/make_shared.hpp>

#include "appframework/xml/xml_parser.h"
#include "oxlin/files/file_system.h"
#include "kite_base/xml/xml_file_output.h"
#include "platform/core/encoding.h"

namespace oxlin::kite::xml {

namespace {

// Elements nested deeper than this are skipped: the tree is walked recursively when it is written and freed.
constexpr std::size_t max_depth = 256;

// Keeps empty parts and leaves them to the callers: find_node refuses a path such as "a//b",
// add_node drops the empty part.
std::vector<std::string> split(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

NodePtr find_child(const NodeList& list, const std::string& name)
{
    for (const NodePtr& node : list)
        if (node && node->name == name)
            return node;
    return NodePtr();
}

void indent(std::wstring& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, L' '); }

// A node without a name is left out with everything below it. Attributes go one to a line, and the
// text is written after the children, wherever it stood in the file that was read.
void write_node(std::wstring& out, const Node& node, int depth)
{
    if (node.name.empty())
        return;
    const std::wstring name = platform::utf8_to_wide(node.name);
    indent(out, depth);
    out += L"<" + name;
    if (!node.attributes.empty()) {
        out += L"\r\n";
        for (const auto& [key, attribute] : node.attributes) {
            indent(out, depth + 1);
            out += platform::utf8_to_wide(key) + L"=\"" + escape_text(attribute.value()) + L"\"\r\n";
        }
        indent(out, depth);
    }
    const bool bare = node.children.empty() && node.text.empty();
    if (bare)
        out += L"/";
    out += L">";
    for (const NodePtr& child : node.children) {
        out += L"\r\n";
        if (child)
            write_node(out, *child, depth + 1);
    }
    if (bare)
        return;
    if (!node.text.empty()) {
        out += L"\r\n";
        indent(out, depth + 1);
        out += escape_text(node.text);
    }
    out += L"\r\n";
    indent(out, depth);
    out += L"</" + name + L">";
}

} // namespace

int Attribute::as_int() const
{
    const wchar_t* p = value_.c_str();
    while (*p != L'\0' && std::iswspace(static_cast<wint_t>(*p)))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    long long n = 0;
    // n stops at 2147483648, one above INT_MAX, so the multiplication cannot overflow and
    // "-2147483648" still comes out exactly, while "3000000000" is clamped to INT_MAX below.
    // Reading ends at the first other character: "12px" gives 12, and no digits give 0.
    for (; *p >= L'0' && *p <= L'9'; ++p)
        n = std::min<long long>(n * 10 + (*p - L'0'), static_cast<long long>(INT_MAX) + 1);
    if (negative)
        n = -n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

const Attribute* Node::find_attribute(const std::string& attribute_name) const
{
    auto it = attributes.find(attribute_name);
    return it == attributes.end() ? nullptr : &it->second;
}

Attribute* Node::find_attribute(const std::string& attribute_name)
{
    auto it = attributes.find(attribute_name);
    return it == attributes.end() ? nullptr : &it->second;
}

void Node::set_attribute(const std::string& attribute_name, const std::wstring& value)
{
    attributes.insert_or_assign(attribute_name, Attribute(attribute_name, value));
}

XmlNodeReader::XmlNodeReader(const std::string& path)
{
    if (!path.empty())
        load(path);
}

// The old tree is dropped first, so a file that cannot be opened leaves no nodes. A result of true
// means only that the file was opened: a malformed document gives true as well, with failure_
// filled in and the nodes that could be read kept.
bool XmlNodeReader::load(const std::string& path)
{
    nodes_.clear();
    failure_ = ParseFailure();
    std::string name = path;
    std::replace(name.begin(), name.end(), '/', '\\');
    if (name.empty())
        return false;
    Kite::XMLParser parser;
    if (!parser.OpenDocument(name))
        return false;
    // Only a file that began with the UTF-8 byte-order mark is written back as UTF-8; one that merely declares it
    // goes back as windows-1251 (or as UTF-8 with the mark when that cannot hold its text).
    utf8_ = parser.GetEncoding() == Kite::XMLParser::ENCODING_UTF8 && parser.HasByteOrderMark();

    // A failed read ends the innermost open node as its end tag would; reading then goes on where the parser
    // stopped, so everything that can be read is kept.
    std::vector<Node*> open;
    // Counts the open elements within a part that is passed over; while it is above 0, no nodes
    // are made and text is dropped.
    std::size_t skipped = 0;
    Kite::XMLElement element;
    for (;;) {
        const bool got = parser.NextElement(&element);
        if (!got && !failure_) {
            // The parser's failure flag stays set once raised, so the first time it is seen is its first failure.
            if (parser.IsFailed()) {
                failure_.text = platform::wide_to_utf8(parser.ErrorText());
                failure_.line = parser.GetLineNumber();
            } else if (!open.empty() && skipped == 0) {
                failure_.text = "Element '" + open.back()->name + "' Is Not Closed";
                failure_.line = open.back()->line;
            } else if (skipped > 0) {
                failure_.text = "Unexpected End of File";
                failure_.line = parser.GetLineNumber();
            }
        }
        // When a file ends with a and, inside it, b still open, the first failed read records that
        // b is not closed and pops it, the second pops a, and the third finds nothing open and
        // leaves the loop.
        if (!got || element.type == Kite::XMLElement::TYPE_END) {
            if (skipped > 0)
                --skipped;
            else if (open.empty())
                break;
            else
                open.pop_back();
            continue;
        }
        if (element.type == Kite::XMLElement::TYPE_TEXT) {
            // The text is assigned, not appended: when several runs arrive for one element, the
            // last one stays.
            if (!open.empty() && skipped == 0)
                open.back()->text = element.value;
            continue;
        }
        if (element.type != Kite::XMLElement::TYPE_START)
            continue;
        // 256 levels are kept. With 256 elements open, a start tag sets skipped to 1 and one
        // inside it makes it 2; their end tags bring it back to 0, so the next end tag closes the
        // right node.
        if (skipped > 0 || open.size() >= max_depth) {
            ++skipped;
            continue;
        }
        NodePtr node = boost::make_shared<Node>();
        node->name = platform::wide_to_utf8(element.value);
        node->line = parser.GetElementLineNumber();
        for (const auto& [key, value] : element.attributes) {
            const std::string attribute_name = platform::wide_to_utf8(key);
            node->attributes.emplace(attribute_name, Attribute(attribute_name, value));
        }
        (open.empty() ? nodes_ : open.back()->children).push_back(node);
        // The plain pointer stays valid because the tree owns the node through the entry just
        // added; a growing list moves the NodePtr, not the Node.
        open.push_back(node.get());
    }
    return true;
}

bool XmlNodeReader::save(const std::string& path) const
{
    try {
        if (path.empty())
            return false;
        // Needed here because write_file_whole does not create folders.
        create_parent_directories(path.c_str());
        // encode_document puts the body directly after the declaration, so the line ends between
        // them must come from here.
        std::wstring body = L"\r\n\r\n";
        for (const NodePtr& node : nodes_)
            if (node)
                write_node(body, *node, 0);
        return write_file_whole(path, encode_document(body, utf8_));
    } catch (const std::exception&) {
        return false;
    }
}

// Follows the first match at each level and does not go back: with two elements a of which only
// the second holds b, "a/b" finds nothing.
NodePtr XmlNodeReader::find_node(const std::string& path) const
{
    const NodeList* list = &nodes_;
    NodePtr found;
    for (const std::string& part : split(path)) {
        if (part.empty())
            return NodePtr();
        found = find_child(*list, part);
        if (!found)
            return NodePtr();
        list = &found->children;
    }
    return found;
}

bool XmlNodeReader::read_attribute(const std::string& path, const std::string& attribute_name, std::wstring& out) const
{
    NodePtr node = find_node(path);
    if (!node)
        return false;
    const Attribute* attribute = node->find_attribute(attribute_name);
    if (!attribute)
        return false;
    out = attribute->value();
    return true;
}

NodePtr XmlNodeReader::add_node(const std::string& path)
{
    std::vector<std::string> parts = split(path);
    // Leading, doubled and trailing separators disappear here; a path of nothing else gives an
    // empty pointer.
    parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
    if (parts.empty())
        return NodePtr();
    NodeList* list = &nodes_;
    // Parents are reused when present, the last part is not: adding "a/b" twice to an empty tree
    // leaves one a with two b.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        NodePtr next = find_child(*list, parts[i]);
        if (!next) {
            next = boost::make_shared<Node>();
            next->name = parts[i];
            list->push_back(next);
        }
        list = &next->children;
    }
    NodePtr node = boost::make_shared<Node>();
    node->name = parts.back();
    list->push_back(node);
    return node;
}

} // namespace oxlin::kite::xml
