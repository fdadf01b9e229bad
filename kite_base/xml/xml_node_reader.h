#pragma once
// The simple document model: a whole XML file read into a tree of nodes with the pull parser, and written back
// in a fixed layout.
#include <list>
#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

namespace oxlin::kite::xml {

class Attribute {
public:
    explicit Attribute(const std::string& name = std::string()) : name_(name) {}
    Attribute(const std::string& name, const std::wstring& value) : name_(name), value_(value) {}

    const std::string& name() const { return name_; }
    const std::wstring& value() const { return value_; }
    void set_value(const std::wstring& value) { value_ = value; }
    // Leading white space, an optional sign and decimal digits; 0 when there are none.
    int as_int() const;

private:
    std::string name_;
    std::wstring value_;
};

struct Node;
using NodePtr = boost::shared_ptr<Node>;
using NodeList = std::list<NodePtr>;

struct Node {
    using AttributeMap = std::map<std::string, Attribute>;

    std::string name;
    // The line of the element's start tag in the file it was read from; 0 for a node made in memory.
    int line = 0;
    // The last run of text read directly inside the element.
    std::wstring text;
    AttributeMap attributes;
    NodeList children;

    // The attribute of that name, or null.
    const Attribute* find_attribute(const std::string& attribute_name) const;
    Attribute* find_attribute(const std::string& attribute_name);
    // Sets the attribute's value, adding the attribute when it is missing.
    void set_attribute(const std::string& attribute_name, const std::wstring& value);
};

// Where and why a document stopped being well-formed: the parser's message and the line it was on.
struct ParseFailure {
    std::string text; // empty when the document read cleanly
    int line = 0;

    explicit operator bool() const { return !text.empty(); }
};

class XmlNodeReader {
public:
    // Loads the file when the path is not empty (the result is not reported).
    explicit XmlNodeReader(const std::string& path = std::string());

    // Replaces the tree by the file's content. Malformed XML never fails: what was read is kept. False for an
    // empty path or a file that cannot be opened.
    bool load(const std::string& path);
    // The first failure met by the last load: the parser's own, or a document that ended inside an element (the
    // line of that element's start tag). Readers that must not act on half a document test it; load's answer
    // stays true for such a document.
    const ParseFailure& last_failure() const { return failure_; }
    // Writes the tree (making the folders of the path). False when the file cannot be written.
    bool save(const std::string& path) const;

    // Paths are element names separated by "/" (or "\"), starting with a top-level element.
    NodePtr find_node(const std::string& path) const;
    void node(NodePtr& out, const std::string& path) const { out = find_node(path); }
    // True and the value when both the node and the attribute exist; out untouched otherwise.
    bool read_attribute(const std::string& path, const std::string& attribute_name, std::wstring& out) const;
    // Appends a new node named by the last component, creating the missing ancestors. Null for an empty path.
    NodePtr add_node(const std::string& path);

    NodeList& nodes() { return nodes_; }
    const NodeList& nodes() const { return nodes_; }
    // Whether the document is saved as UTF-8 (it was loaded from UTF-8).
    bool utf8() const { return utf8_; }
    void set_utf8(bool utf8) { utf8_ = utf8; }

private:
    NodeList nodes_;
    ParseFailure failure_;
    bool utf8_ = false;
};

} // namespace oxlin::kite::xml
