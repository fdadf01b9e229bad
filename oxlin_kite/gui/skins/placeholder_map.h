#pragma once
// Placeholder maps: keys such as "%price%" (delimiters included) with the texts that replace them. Narrow maps
// fill resource paths (a button's "%state%" sound, the skin's data paths), wide maps the texts shown to the player.
//
// Entries apply in key order, each to every occurrence of its key. A replacement may bring in a key that comes
// later in the order, which is then replaced too; the search for a key resumes after the text just inserted, so a
// value that holds its own key (a player named "%name%") is inserted once per occurrence and the apply ends.
#include <map>
#include <string>

namespace oxlin::kite {

template <class Char>
class PlaceholderMap {
public:
    using String = std::basic_string<Char>;

    void set(const String& key, const String& text) { map_[key] = text; }
    void set(const Char* key, const Char* text) { map_[String(key)] = String(text); }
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
            for (std::size_t at = text.find(key); at != String::npos; at = text.find(key, at)) {
                text.replace(at, key.size(), value);
                at += value.size();
            }
        }
    }

    bool empty() const { return map_.empty(); }
    const std::map<String, String>& entries() const { return map_; }

private:
    std::map<String, String> map_;
};

} // namespace oxlin::kite
