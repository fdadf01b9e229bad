/*
 * Flattens an XML file into a map with one entry per attribute, keys and values in UTF-8. load
 * pulls elements from the parser one at a time, keeps a temporary table of running numbers for
 * names ending in ".", and stores the attributes of a start tag under its numbered path.
 * get_string then reads that map, which stays until the next load clears it, even when that load
 * cannot open its file.
 */
#include "kite_base/xml/xml_value_map.h"

#include "appframework/xml/xml_parser.h"
#include "platform/core/encoding.h"

namespace oxlin::kite {

bool XmlValueMap::load(const char* file)
{
    values_.clear();
    loaded_ = false;
    whole_ = false;
    Kite::XMLParser parser;
    if (file == nullptr || !parser.OpenDocument(file))
        return false;
    loaded_ = true;

    // Running numbers of the "."-elements, by their raw element path; they live while one file is read.
    std::map<std::string, int> counters;
    Kite::XMLElement element;
    bool rooted = false;
    while (parser.NextElement(&element)) {
        rooted = rooted || element.type == Kite::XMLElement::TYPE_START;
        if (element.type == Kite::XMLElement::TYPE_END) {
            // The numbering restarts inside each new parent: forget the counters below the closed element.
            const std::string closed = platform::wide_to_utf8(element.section) + "/";
            // The map is ordered, so the keys with this prefix stand together from lower_bound on.
            // The closing "/" keeps siblings out: "cfg/a/" does not match "cfg/ab.".
            for (auto it = counters.lower_bound(closed); it != counters.end() && it->first.starts_with(closed);)
                it = counters.erase(it);
            continue;
        }
        if (element.type != Kite::XMLElement::TYPE_START || element.attributes.empty())
            continue;
        const std::string raw = platform::wide_to_utf8(element.section) + "/" + platform::wide_to_utf8(element.value);
        if (raw.back() == '.')
            ++counters[raw];

        std::string path;
        for (std::size_t start = 0;;) {
            const std::size_t slash = raw.find('/', start);
            const std::size_t end = slash == std::string::npos ? raw.size() : slash;
            if (start > 0)
                path += '/';
            path += raw.substr(start, end - start);
            // The lookup uses the raw prefix, not the numbered path, so ancestors get their
            // numbers too: with 2 counted for "cfg/slot.", "cfg/slot./item" becomes
            // "cfg/slot.2/item".
            auto counter = counters.find(raw.substr(0, end));
            if (counter != counters.end())
                path += std::to_string(counter->second);
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        path += "/@";
        const std::size_t root_end = path.find('/');
        const std::string prefix = path.substr(root_end + 1);
        // When a path without numbering repeats, the later value of the same attribute replaces
        // the earlier one.
        for (const auto& [name, value] : element.attributes)
            values_[prefix + platform::wide_to_utf8(name)] = platform::wide_to_utf8(value);
    }
    whole_ = rooted && !parser.IsFailed() && element.section.empty();
    return true;
}

std::string XmlValueMap::get_string(const std::string& key) const
{
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

} // namespace oxlin::kite
