#pragma once
// What the data lint's parts share: the names of the documents they read, and the small readers of those
// documents (a value by path, the names of an element's children, the manifest's ids).
#include <map>
#include <set>
#include <string>

#include <pugixml.hpp>

#include "tests/data/support/data_set.h"

namespace data_test::detail {

inline constexpr const char* skin_doc = "xml/en/skin_en.xml";
inline constexpr const char* common_skin_doc = "xml/common_skin.xml";
inline constexpr const char* manifest_doc = "xml/resource.xml";
inline constexpr const char* locations[] = {"location_1", "location_2", "location_3", "location_4"};

// The attribute at "a/b/@c" of a document ("" when missing).
std::string value_at(const pugi::xml_document& doc, const std::string& path);
// "root/a/b" of an element.
std::string element_path(pugi::xml_node node);
std::set<std::string> children_names(const pugi::xml_node& node);
// The manifest's ids by kind ("Image", "Sound", "Font").
std::map<std::string, std::set<std::string>> manifest_ids(DataSet& data);
int to_int(const pugi::xml_node& node, const char* key, int fallback);

} // namespace data_test::detail
