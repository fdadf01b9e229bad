#pragma once
// One condition or action of a quest: a copy of an XML element's name and attributes. The quest framework knows a
// few element names itself; every other one is the game's vocabulary and reaches it through QuestsEvents.
#include <map>
#include <string>
#include <vector>

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::kite::quests {

struct QuestElement {
    std::string name;
    // Every attribute of the element, ascending by key, converted to narrow text.
    std::map<std::string, std::string> attributes;

    // Each getter answers whether the attribute exists and writes the out value only then.
    bool get_string(const std::string& key, std::string& out) const;
    // Leading white space, an optional sign and decimal digits, as atoi reads them (0 without digits); a value
    // out of range saturates at INT_MIN or INT_MAX.
    bool get_int(const std::string& key, int& out) const;
    // True exactly for the value "true".
    bool get_bool(const std::string& key, bool& out) const;
};

using QuestElements = std::vector<QuestElement>;

// The element record: u32 version 0, the name, u32 attribute count, then key and value of each attribute.
void write_element(io::OStream& stream, const QuestElement& element);
void read_element(io::IStream& stream, QuestElement& element);
// A u32 count (0xFFFFFFFE: the real count follows), then the element records; reading stops at the first failure.
void write_elements(io::OStream& stream, const QuestElements& elements);
void read_elements(io::IStream& stream, QuestElements& elements);

} // namespace oxlin::kite::quests
