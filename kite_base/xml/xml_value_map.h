#pragma once
// A small XML document read into a flat map from attribute paths ("language/@lang", "slot.2/@n") to texts.
#include <map>
#include <string>

namespace oxlin::kite {

class XmlValueMap {
public:
    using ValueMap = std::map<std::string, std::string>;

    XmlValueMap() = default;
    explicit XmlValueMap(const char* file) { load(file); }

    // Replaces the map by the file's attributes. Keys are the element path below the root element, "/@" and the
    // attribute name; repeated elements whose names end with "." are numbered from 1 within their parent. A
    // syntax error ends the reading (the keys before it remain). False when the file cannot be opened.
    bool load(const char* file);

    // The text at the key; empty when the key is missing.
    std::string get_string(const std::string& key) const;

    bool loaded() const { return loaded_; }
    // Whether the last file opened was read whole: a root element, no syntax error and nothing left open at its
    // end (the parser ends quietly at the end of the bytes, even inside an element).
    bool whole() const { return whole_; }
    const ValueMap& values() const { return values_; }

private:
    ValueMap values_;
    bool loaded_ = false;
    bool whole_ = false;
};

} // namespace oxlin::kite
