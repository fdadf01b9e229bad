#pragma once
// The editable XML document: pugixml over a file read through the pak layer, addressed by "/"-separated element
// paths, saved with indentation. Overlay files registered for a document (downloaded patches) are merged into it
// every time it is loaded.
//
// pugixml works in UTF-8 here; paths and names are UTF-8, attribute values are handed out wide.
#include <string>

#include <pugixml.hpp>

namespace oxlin::kite::xml {

class PugiXmlNodeReader {
public:
    // Loads the file when the path is not empty (load errors propagate).
    explicit PugiXmlNodeReader(const std::string& path = std::string());

    // Reads and parses the file, then merges its overlays. A missing file leaves the document as it was. A
    // malformed one throws std::runtime_error ("Error loading <path> error offset: <n> error description: ...").
    bool load(const std::string& path);
    // Writes the document with two-space indentation and a byte-order mark in the encoding it was loaded in.
    // False when the file cannot be written (the folders are not created here).
    bool save(const std::string& path);

    pugi::xml_node root() const { return document_.root(); }
    pugi::xml_document& document() { return document_; }
    pugi::xml_encoding encoding() const { return encoding_; }

    // The first element at the path from the root; an empty node when absent.
    pugi::xml_node node(const std::string& path) const;
    bool read_attribute(const std::string& path, const std::string& name, std::wstring& out) const;
    // Appends the attribute to the node at the path (made when absent); meant for attributes that are missing.
    pugi::xml_node write_attribute(const std::string& path, const std::string& name, const std::wstring& value);
    void remove_attribute(const std::string& path, const std::string& name);
    // Walks from the root creating what is missing; the last element is always appended anew. An empty component
    // gives an empty node.
    pugi::xml_node make_node(const std::string& path);
    // Each step is a name or name[n] (n from 1, an XPath position); elements are appended until the step is
    // found. Any other step gives an empty node.
    pugi::xml_node select_or_create_node(const std::string& path);

    // Registers an overlay for the document loaded under that path ("\" counts as "/" here, but load looks the
    // path up exactly as it is given).
    static void add_overlay(const std::string& document_path, const std::string& overlay_file);

private:
    pugi::xml_document document_;
    pugi::xml_encoding encoding_ = pugi::encoding_auto;
};

} // namespace oxlin::kite::xml
