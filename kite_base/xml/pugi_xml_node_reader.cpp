/*
 * Reads an XML file through the pak layer, lays the registered overlays over it, and edits and
 * saves the result by element path. load parses with load_document_file, then runs merge_node for
 * the overlays; merge_node updates matching elements with merge_attributes and takes absent ones
 * over with copy_element. The overlay registry is shared by all readers and consulted only during
 * load, so an overlay must be added before the load it is to affect. save writes in encoding_,
 * which load sets.
 */
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "kite_base/xml/pugi_xml_node_reader_testing.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "appframework/pak/pak_interface.h"
#include "appframework/xml/xml_parser.h"
#include "oxlin/core/exception.h"
#include "kite_base/xml/xml_file_output.h"
#include "platform/core/encoding.h"
#include "platform/win32.h"

namespace oxlin::kite::xml {

namespace {

const char prev_value_marker[] = "#prev_value#";

const SourceLocation load_error_location{"..\\src\\oxlin\\kite\\PugiXmlNodeReader", 171,
                                         "oxlin::kite::xml::PugiXmlNodeReader::load"};

// Overlays nested deeper than this are not merged further.
constexpr int max_merge_depth = 512;

// Created on first use, so overlays can be registered even during the static initialisation of
// other sources.
std::map<std::string, std::vector<std::string>>& overlay_registry()
{
    static std::map<std::string, std::vector<std::string>> registry;
    return registry;
}

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty path gives one empty part.
// make_node and select_or_create_node rely on this to refuse such paths.
std::vector<std::string> split_path(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

bool file_present(const std::string& path)
{
    if (PakInterface* pak = get_pak_interface())
        return pak->FileExists(path.c_str());
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

pugi::xml_parse_result load_document_file(pugi::xml_document& document, const std::string& path)
{
    pugi::xml_parse_result result;
    std::string bytes;
    // A missing file gets its own status because load accepts that one and throws on other
    // failures. Returning before load_buffer also keeps the old content of document, which
    // load_buffer would discard.
    if (!file_present(path)) {
        result.status = pugi::status_file_not_found;
        return result;
    }
    if (!Kite::ReadPakFileBytes(path, bytes)) {
        result.status = pugi::status_io_error;
        return result;
    }
    // load_buffer copies the bytes, so the local string may go away. parse_default drops comments
    // and processing instructions, so a saved document no longer has them.
    return document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
}

std::string replace_marker(const std::string& text, const std::string& previous)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        // The search goes on in text behind the marker, not in what was inserted, so a previous
        // value that contains the marker itself is not expanded again. With previous "10",
        // "#prev_value#0" gives "100".
        const std::size_t at = text.find(prev_value_marker, start);
        if (at == std::string::npos)
            return out + text.substr(start);
        out += text.substr(start, at - start) + previous;
        start = at + sizeof prev_value_marker - 1;
    }
}

void merge_attributes(pugi::xml_node target, pugi::xml_node source)
{
    for (pugi::xml_attribute attribute : source.attributes()) {
        pugi::xml_attribute own = target.attribute(attribute.name());
        // Copied into a string first, since set_value below may overwrite or free the characters
        // that own.value() points to.
        const std::string previous = own ? own.value() : "";
        if (!own)
            own = target.append_attribute(attribute.name());
        own.set_value(replace_marker(attribute.value(), previous).c_str());
    }
}

// An element the document lacks is taken over whole; its attributes refer to no previous value.
void copy_element(pugi::xml_node target, pugi::xml_node source)
{
    pugi::xml_node copy = target.append_copy(source);
    // append_copy has taken the whole subtree, text included; this list then leads to each element
    // in it without recursion, however deep the nesting.
    std::vector<pugi::xml_node> pending{copy};
    while (!pending.empty()) {
        pugi::xml_node node = pending.back();
        pending.pop_back();
        for (pugi::xml_attribute attribute : node.attributes())
            attribute.set_value(replace_marker(attribute.value(), std::string()).c_str());
        for (pugi::xml_node child : node.children())
            if (child.type() == pugi::node_element)
                pending.push_back(child);
    }
}

// Looks up each overlay element in the document by its path from the root, not below target. The
// lookup sees earlier additions: of two elements x that the document lacks, the first is copied
// and the second is merged into that copy, while two elements "x." are both copied.
void merge_node(pugi::xml_document& document, pugi::xml_node target, pugi::xml_node source, const std::string& path,
                int depth)
{
    // Depth 0 is the document itself. A call at 512 still merges and the one below it returns, so
    // deeper elements of the document stay as they are.
    if (depth > max_merge_depth)
        return;
    for (pugi::xml_node child : source.children()) {
        // Overlays carry elements and attributes; text, comments and instructions in them are not merged.
        if (child.type() != pugi::node_element)
            continue;
        const std::string name = child.name();
        const std::string child_path = path.empty() ? name : path + "/" + name;
        pugi::xml_node match;
        // Names ending with "." are repeated elements: always added.
        if (name.empty() || name.back() != '.')
            match = document.first_element_by_path(child_path.c_str(), '/');
        if (!match) {
            // Copied once; merging the copy again would apply "#prev_value#" twice and add "." children twice.
            copy_element(target, child);
            continue;
        }
        merge_attributes(match, child);
        merge_node(document, match, child, child_path, depth + 1);
    }
}

// A step of a path for select_or_create_node: a plain element name, optionally with a position [n], n from 1
// to 99999.
bool parse_step(const std::string& step, std::string& name, unsigned long& position)
{
    const std::size_t open = step.find('[');
    name = step.substr(0, open);
    position = 1;
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Bytes from 0x80 up pass so that UTF-8 names can go beyond ASCII. Quotes, "*", "(" and a
        // leading "." are refused, which keeps the XPath query a plain chain of child steps.
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        if (!(start || (i > 0 && ((c >= '0' && c <= '9') || c == '-' || c == '.'))))
            return false;
    }
    if (open == std::string::npos)
        return true;
    // The length from "[" on includes both brackets: 3 characters hold one digit, 7 hold five. For
    // "item[12]" it is 4, and position becomes 1, then 12.
    if (step.back() != ']' || step.size() - open < 3 || step.size() - open > 7)
        return false;
    position = 0;
    for (std::size_t i = open + 1; i + 1 < step.size(); ++i) {
        if (step[i] < '0' || step[i] > '9')
            return false;
        position = position * 10 + static_cast<unsigned long>(step[i] - '0');
    }
    return position >= 1;
}

pugi::xml_node select(const pugi::xml_document& document, const std::string& query)
{
    // select_node throws on a query it cannot parse; that counts as nothing found.
    try {
        return document.select_node(query.c_str()).node();
    } catch (const std::exception&) {
        return pugi::xml_node();
    }
}

} // namespace

PugiXmlNodeReader::PugiXmlNodeReader(const std::string& path)
{
    if (!path.empty())
        load(path);
}

bool PugiXmlNodeReader::load(const std::string& path)
{
    const pugi::xml_parse_result result = load_document_file(document_, path);
    if (result.status == pugi::status_file_not_found) {
        // A missing file is accepted: its overlays are still merged, and encoding_auto makes save
        // write UTF-8.
        encoding_ = pugi::encoding_auto;
    } else if (result.status != pugi::status_ok) {
        const std::string message = "Error loading " + path + " error offset: " + std::to_string(result.offset) +
                                    " error description: " + result.description();
        throw_runtime_error(load_error_location, message.c_str());
    } else {
        encoding_ = result.encoding;
    }

    const auto& registry = overlay_registry();
    auto entry = registry.find(path);
    if (entry != registry.end()) {
        // Each overlay works on the result of the ones before it, so "#prev_value#" in the second
        // stands for the value the first one set.
        for (const std::string& overlay_file : entry->second) {
            if (overlay_file.empty())
                continue;
            pugi::xml_document overlay;
            if (load_document_file(overlay, overlay_file).status != pugi::status_ok)
                continue; // a missing or malformed overlay is passed over
            merge_node(document_, document_, overlay, std::string(), 0);
        }
    }
    return true;
}

bool PugiXmlNodeReader::save(const std::string& path)
{
    std::ostringstream out;
    document_.save(out, "  ", pugi::format_indent | pugi::format_write_bom, encoding_);
    return write_file_whole(path, out.str());
}

pugi::xml_node PugiXmlNodeReader::node(const std::string& path) const
{
    return document_.first_element_by_path(path.c_str(), '/');
}

bool PugiXmlNodeReader::read_attribute(const std::string& path, const std::string& name, std::wstring& out) const
{
    // A path that is not found gives an empty node, and that gives an empty attribute, so one test
    // covers both cases; out then keeps its value.
    pugi::xml_attribute attribute = node(path).attribute(name.c_str());
    if (!attribute)
        return false;
    out = platform::utf8_to_wide(attribute.value());
    return true;
}

pugi::xml_node PugiXmlNodeReader::write_attribute(const std::string& path, const std::string& name,
                                                  const std::wstring& value)
{
    pugi::xml_node found = node(path);
    if (!found)
        found = make_node(path);
    // append_attribute does not look for an attribute of the same name. On the empty node that
    // make_node returns for a path with an empty part it does nothing.
    found.append_attribute(name.c_str()).set_value(platform::wide_to_utf8(value).c_str());
    return found;
}

void PugiXmlNodeReader::remove_attribute(const std::string& path, const std::string& name)
{
    pugi::xml_node found = node(path);
    if (found)
        found.remove_attribute(name.c_str());
}

// Called twice with "a/b" on an empty document, this leaves one a holding two b. Elements made
// before an empty part is met stay: "a//b" still leaves a.
pugi::xml_node PugiXmlNodeReader::make_node(const std::string& path)
{
    const std::vector<std::string> parts = split_path(path);
    pugi::xml_node current = document_.root();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty())
            return pugi::xml_node();
        if (i + 1 == parts.size())
            return current.append_child(parts[i].c_str());
        pugi::xml_node child = current.child(parts[i].c_str());
        current = child ? child : current.append_child(parts[i].c_str());
    }
    return pugi::xml_node();
}

// Steps are checked one at a time, so a bad one leaves the elements of earlier steps in place:
// "a/b[0]" creates a when it is absent and then returns an empty node.
pugi::xml_node PugiXmlNodeReader::select_or_create_node(const std::string& path)
{
    pugi::xml_node current = document_.root();
    std::string query;
    for (const std::string& step : split_path(path)) {
        std::string name;
        unsigned long position = 0;
        if (!parse_step(step, name, position))
            return pugi::xml_node();
        if (!query.empty())
            query += '/';
        query += step;
        pugi::xml_node found = select(document_, query);
        if (!found) {
            // Append up to the position in one go; a step that the new elements do not meet is given up.
            unsigned long count = 0;
            for (pugi::xml_node child = current.child(name.c_str()); child; child = child.next_sibling(name.c_str()))
                ++count;
            // For item[3] with one item present, count is 1 and target is 3, so two are appended.
            // target is at least count + 1, so something is added before the second lookup.
            for (unsigned long i = count, target = std::max(position, count + 1); i < target; ++i)
                current.append_child(name.c_str());
            found = select(document_, query);
            if (!found)
                return pugi::xml_node();
        }
        current = found;
    }
    return current;
}

void PugiXmlNodeReader::add_overlay(const std::string& document_path, const std::string& overlay_file)
{
    std::string key = document_path;
    std::replace(key.begin(), key.end(), '\\', '/');
    // Repeats are not filtered: a file added twice is merged twice.
    overlay_registry()[key].push_back(overlay_file);
}

namespace testing {
// Documents already loaded keep what was merged into them; later loads find no overlays until new
// ones are added.
void clear_overlays() { overlay_registry().clear(); }
} // namespace testing

} // namespace oxlin::kite::xml
