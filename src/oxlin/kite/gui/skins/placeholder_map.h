#pragma once
// Placeholder maps: keys such as "%state%" or "%price%" (delimiters included) with the texts that replace them,
// applied to a text by replacing every occurrence of every key. The narrow map serves resource paths (a button's
// "%state%" sound path), the wide one the texts shown to the player.
//
// Keys are applied in ascending order, so a value may bring in a key that comes later in the order and it is
// replaced too. A value that contains its own key is inserted once per occurrence in the original text: the search
// goes on after the inserted value, so such a value cannot make the replacement run forever.
#include <map>
#include <string>

namespace oxlin::kite {

template <class Ch>
class PlaceholderMap {
public:
    using String = std::basic_string<Ch>;

    void set(const String& key, const String& text) { map_[key] = text; }
    void set(const Ch* key, const Ch* text) { map_[String(key)] = String(text); }
    // The decimal text of n: a minus sign for negatives, no grouping.
    void set_int(const String& key, int n)
    {
        const std::string digits = std::to_string(n);
        map_[key] = String(digits.begin(), digits.end());
    }

    void apply(String& text) const
    {
        for (const auto& [key, value] : map_) {
            if (key.empty())
                continue;
            typename String::size_type from = 0;
            for (;;) {
                const auto at = text.find(key, from);
                if (at == String::npos)
                    break;
                text.replace(at, key.size(), value);
                from = at + value.size();
            }
        }
    }

    const std::map<String, String>& entries() const { return map_; }

private:
    std::map<String, String> map_;
};

} // namespace oxlin::kite
