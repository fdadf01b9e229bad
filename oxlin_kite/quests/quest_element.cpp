/*
 * Turns the text attributes of a condition or action into typed values, and writes and reads
 * elements as binary records. The getters look up a key and leave the out value alone when it is
 * missing, so a caller can set its default beforehand. The list functions apply the single element
 * functions to each item, so both share one layout.
 */
#include "oxlin_kite/quests/quest_element.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>

#include "oxlin/io/stream.h"

namespace oxlin::kite::quests {

bool QuestElement::get_string(const std::string& key, std::string& out) const
{
    const auto it = attributes.find(key);
    if (it == attributes.end())
        return false;
    out = it->second;
    return true;
}

bool QuestElement::get_int(const std::string& key, int& out) const
{
    const auto it = attributes.find(key);
    if (it == attributes.end())
        return false;
    const std::string& text = it->second;
    std::size_t i = 0;
    // The cast is needed because isspace is undefined for negative values, which a plain char can
    // hold.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulate with a ceiling just past INT_MAX, so that INT_MIN still fits after negation.
    long long value = 0;
    // For "9999999999" the tenth digit would give 9999999999 and is held at 2147483648; the clamp
    // then makes it 2147483647. The cap on each round also keeps the product far from overflowing
    // long long, however many digits follow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    if (negative)
        value = -value;
    out = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    return true;
}

bool QuestElement::get_bool(const std::string& key, bool& out) const
{
    const auto it = attributes.find(key);
    if (it == attributes.end())
        return false;
    // Other spellings such as "1" or "True" give false in out, while the return value still says
    // that the attribute exists.
    out = it->second == "true";
    return true;
}

void write_element(io::OStream& stream, const QuestElement& element)
{
    stream.write_pod(std::uint32_t{0});
    io::write_chars(stream, element.name);
    io::write_string_map(stream, element.attributes);
}

void read_element(io::IStream& stream, QuestElement& element)
{
    std::uint32_t version = 0;
    stream.read_pod(version);
    io::read_string(stream, element.name);
    io::read_string_map(stream, element.attributes);
}

void write_elements(io::OStream& stream, const QuestElements& elements)
{
    io::write_list(stream, elements, write_element);
}

void read_elements(io::IStream& stream, QuestElements& elements) { io::read_list(stream, elements, read_element); }

} // namespace oxlin::kite::quests
