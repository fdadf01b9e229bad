#pragma once
// Reading the item kinds' entries of the items document: attributes are text, converted when present; an absent
// attribute leaves the value as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <pugixml.hpp>

namespace oxlin::brackenfold::item_document {

// The element at the path ("weapons/sword", "items/wells/well_1"); empty when absent.
pugi::xml_node entry(const std::string& path);

inline void read(const pugi::xml_node& node, const char* name, std::int32_t& value)
{
    if (const pugi::xml_attribute a = node.attribute(name))
        value = static_cast<std::int32_t>(std::strtol(a.value(), nullptr, 10));
}

inline void read(const pugi::xml_node& node, const char* name, float& value)
{
    if (const pugi::xml_attribute a = node.attribute(name))
        value = std::strtof(a.value(), nullptr);
}

inline void read(const pugi::xml_node& node, const char* name, std::string& value)
{
    if (const pugi::xml_attribute a = node.attribute(name))
        value = a.value();
}

} // namespace oxlin::brackenfold::item_document
