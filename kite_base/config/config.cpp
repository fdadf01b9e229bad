/*
 * Keeps configuration as text in sections_ and moves it between memory and an XML file, converting
 * to numbers only when a value is asked for. Typed values announce themselves through
 * register_value; load then fills sections_ from the file, and read_values lets each registered
 * value add its default or mend a text that does not convert. Both read_values and
 * drop_unregistered belong after load, because load clears the store, defaults included. Lookups
 * by path go through find_attribute, which relies on split_path, and save turns the flat section
 * names back into nested elements.
 */
#include "kite_base/config/config.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <iterator>
#include <set>

#include "appframework/xml/xml_parser.h"
#include "oxlin/core/exception.h"
#include "kite_base/files/player_notices.h"
#include "kite_base/xml/xml_file_output.h"
#include "oxlin/core/log.h"
#include "platform/core/encoding.h"

namespace oxlin::kite {

namespace {

// False when nothing is left from `from` on, so an empty text and a lone "-" or "+" are refused as
// numbers.
bool all_digits(const std::string& text, std::size_t from)
{
    if (from >= text.size())
        return false;
    for (std::size_t i = from; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Decimal digits from `from` on, at most limit.
bool parse_digits(const std::string& text, std::size_t from, unsigned long long limit, unsigned long long& out)
{
    if (!all_digits(text, from))
        return false;
    out = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        out = out * 10 + static_cast<unsigned>(text[i] - '0');
        // Checking after every digit keeps out at or below limit before the next multiplication,
        // so digits of any length cannot overflow 64 bits. With limit 2147483647, "2147483648"
        // passes through 214748364 and is refused at its last digit. On failure out holds a
        // partial value, which is why the callers pass a local variable.
        if (out > limit)
            return false;
    }
    return true;
}

// Where conversion failures are reported from.
const char attribute_source_file[] = "src/oxlin/kite/ConfigAttribute";

// Only logs; the caller puts the default into the store afterwards, so the rejected text must be
// passed in before it is overwritten.
void warn_invalid(const std::string& key, const std::string& text, const std::string& fallback)
{
    warning_log << "Invalid value \"" << text << "\" of \"" << key << "\" in the configuration; the default "
                << fallback << " is used instead" << std::endl;
}

// A section of the file: its own entries and the sections nested in it.
struct SectionTree {
    // Borrowed from the store's map, and null for a parent that exists only through its children:
    // with "a/b" stored but no "a", the node "a" has no entries.
    const Config::Section* entries = nullptr;
    std::map<std::string, SectionTree> children;
};

// Appends one element and, recursively, the sections nested in it. An entry whose key is not a
// writable XML name is left out with a warning, while the rest of the section is still written.
void write_section(std::wstring& out, const std::string& name, const SectionTree& tree, int depth)
{
    std::vector<const Config::Entry*> entries;
    if (tree.entries)
        for (const Config::Entry& entry : *tree.entries) {
            if (xml::is_writable_name(entry.first))
                entries.push_back(&entry);
            else
                warning_log << "Configuration key \"" << entry.first << "\" of \"" << name << "\" cannot be written"
                            << std::endl;
        }
    // Checked after the filtering, so a section whose keys were all refused leaves no empty
    // element behind, unless it has children.
    if (entries.empty() && tree.children.empty())
        return;
    const std::wstring indent(static_cast<std::size_t>(depth) * 2, L' ');
    const std::wstring wide_name = platform::utf8_to_wide(name);
    out += indent + L"<" + wide_name;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out += L"\r\n" + indent + L"  " + platform::utf8_to_wide(entries[i]->first) + L"=\"" +
               xml::escape_text(platform::utf8_to_wide(entries[i]->second.text())) + L"\"";
        // Without children the element closes itself behind its last attribute. The early return
        // above guarantees at least one entry in that case, so this line is always reached for it.
        if (i + 1 == entries.size() && tree.children.empty())
            out += L"/>";
    }
    if (tree.children.empty()) {
        out += L"\r\n";
        return;
    }
    out += L">\r\n";
    for (const auto& [child_name, child] : tree.children)
        write_section(out, child_name, child, depth + 1);
    out += indent + L"</" + wide_name + L">\r\n";
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// ConfigAttribute

ConfigAttribute& ConfigAttribute::operator=(bool value)
{
    text_ = value ? "true" : "false";
    return *this;
}

ConfigAttribute& ConfigAttribute::operator=(int value)
{
    text_ = std::to_string(value);
    return *this;
}

ConfigAttribute& ConfigAttribute::operator=(unsigned int value)
{
    text_ = std::to_string(value);
    return *this;
}

ConfigAttribute& ConfigAttribute::operator=(float value)
{
    text_ = format_float(value);
    return *this;
}

ConfigAttribute& ConfigAttribute::operator=(const std::string& text)
{
    text_ = text;
    return *this;
}

std::string ConfigAttribute::format_float(float value)
{
    char buffer[64];
    // Nine significant digits are enough for any finite float to come back unchanged when its text
    // is read again.
    std::snprintf(buffer, sizeof buffer, "%.*g", 9, static_cast<double>(value));
    return buffer;
}

ConfigAttribute::operator bool() const { return text_ == "true" || text_ == "1"; }

bool ConfigAttribute::to_int(int& out) const
{
    const bool negative = !text_.empty() && text_[0] == '-';
    const std::size_t from = (!text_.empty() && (text_[0] == '-' || text_[0] == '+')) ? 1 : 0;
    unsigned long long magnitude = 0;
    // The negative range reaches one further: "-2147483648" has the magnitude 2147483648, which is
    // allowed only after a minus sign. The negation below is done in long long because that
    // magnitude does not fit an int.
    if (!parse_digits(text_, from, negative ? 2147483648ULL : 2147483647ULL, magnitude))
        return false;
    out = negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

bool ConfigAttribute::to_uint(unsigned int& out) const
{
    const bool negative = !text_.empty() && text_[0] == '-';
    const std::size_t from = (!text_.empty() && (text_[0] == '-' || text_[0] == '+')) ? 1 : 0;
    unsigned long long magnitude = 0;
    if (!parse_digits(text_, from, UINT_MAX, magnitude))
        return false;
    out = static_cast<unsigned int>(magnitude);
    // Unsigned subtraction wraps, so "-1" gives 4294967295.
    if (negative)
        out = 0u - out;
    return true;
}

bool ConfigAttribute::to_float(float& out) const
{
    const char* begin = text_.data();
    const char* end = begin + text_.size();
    // from_chars takes a minus sign but no plus, so one leading plus is skipped here. It stays in
    // place before a second sign or when it stands alone, which makes "+-1" and "+" fail below.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    if (begin == end)
        return false;
    float value = 0;
    const auto [ptr, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // A number out of float's range reports an error, and ptr short of end means trailing
    // characters: "1.5x" stops at the "x" and is refused. out is untouched on both failures.
    if (error != std::errc() || ptr != end)
        return false;
    out = value;
    return true;
}

ConfigAttribute::operator int() const
{
    int value = 0;
    if (!to_int(value))
        throw_domain_error({attribute_source_file, 0, "oxlin::kite::ConfigAttribute::operator int"},
                           "Cannot convert value to Int");
    return value;
}

ConfigAttribute::operator unsigned int() const
{
    unsigned int value = 0;
    if (!to_uint(value))
        throw_domain_error({attribute_source_file, 0, "oxlin::kite::ConfigAttribute::operator unsigned int"},
                           "Cannot convert value to UInt");
    return value;
}

ConfigAttribute::operator float() const
{
    float value = 0;
    if (!to_float(value))
        throw_domain_error({attribute_source_file, 0, "oxlin::kite::ConfigAttribute::operator float"},
                           "Cannot convert value to float");
    return value;
}

// ---------------------------------------------------------------------------------------------------------------
// Config

void Config::register_value(BasicConfigValue* value)
{
    // The pointer is kept but not owned, so the value must outlive every later use of the list.
    // Registration comes from base-class-typed objects still under construction, so no virtual
    // method may be called here.
    if (value)
        values_.push_back(value);
}

bool Config::read_values()
{
    bool wrote = false;
    for (BasicConfigValue* value : values_)
        if (value->register_default())
            wrote = true;
    return wrote;
}

void Config::split_path(const std::string& path, std::string& section, std::string& key)
{
    const std::size_t at = path.rfind('@');
    if (at == std::string::npos) {
        section.clear();
        key = path;
        return;
    }
    key = path.substr(at + 1);
    // Cuts off the "@" and the one character before it, taken to be the slash. In
    // "options/@music_volume" the "@" is at 8, so the section is the first 7 characters,
    // "options"; "@volume" belongs to the section with the empty name.
    section = at > 0 ? path.substr(0, at - 1) : std::string();
}

bool Config::load(const char* file, bool* damaged)
{
    sections_.clear();
    if (damaged != nullptr)
        *damaged = false;
    Kite::XMLParser parser;
    // A folder or a pipe in the file's place is damage; a pipe would also block the read.
    const bool plain = file != nullptr && (is_plain_file(file) || !path_exists(file));
    if (!plain || !parser.OpenDocument(file)) {
        // A missing file returns false with damaged still false, which lets the caller tell it
        // from a file that is there but cannot be read.
        if (damaged != nullptr && file != nullptr)
            *damaged = path_exists(file);
        return false;
    }
    Kite::XMLElement element;
    bool rooted = false;
    while (parser.NextElement(&element)) {
        // Noted before elements without attributes are skipped, so a document holding nothing but
        // a bare root still counts as whole.
        if (element.type == Kite::XMLElement::TYPE_START)
            rooted = true;
        if (element.type != Kite::XMLElement::TYPE_START || element.attributes.empty())
            continue;
        // The root element's own name is dropped: "root/options" is the section "options".
        const std::string raw = platform::wide_to_utf8(element.section) + "/" + platform::wide_to_utf8(element.value);
        // Elements with the same path share one list, their entries appended in file order;
        // find_attribute then sees the first of any repeated key.
        Section& section = sections_[raw.substr(raw.find('/') + 1)];
        for (const auto& [name, value] : element.attributes)
            section.emplace_back(platform::wide_to_utf8(name), ConfigAttribute(platform::wide_to_utf8(value)));
    }
    // The parser ends quietly at the end of the bytes even inside an element: a section still open there means
    // the file was cut short.
    if (damaged != nullptr)
        *damaged = parser.IsFailed() || !element.section.empty() || !rooted;
    // True even for a damaged document, whose attributes read so far stay in the store; only
    // damaged reveals it.
    return true;
}

std::vector<std::string> Config::drop_unregistered()
{
    std::set<std::string> known;
    for (const BasicConfigValue* value : values_)
        known.insert(value->key());
    std::vector<std::string> dropped;
    for (auto section = sections_.begin(); section != sections_.end();) {
        // Rebuilds the full path as registered values spell it, "options/@" plus the key, or "@"
        // plus the key for the unnamed section. The comparison is exact text.
        const std::string prefix = section->first.empty() ? "@" : section->first + "/@";
        section->second.remove_if([&](const Entry& entry) {
            if (known.count(prefix + entry.first) != 0)
                return false;
            dropped.push_back(prefix + entry.first);
            return true;
        });
        // erase returns the following section, so the loop must not advance again after removing
        // one.
        section = section->second.empty() ? sections_.erase(section) : std::next(section);
    }
    return dropped;
}

// Builds a tree from the slash-separated names, then writes it under a single root element, which
// load strips again. "options" and "options/sound" become one options element with sound inside
// it.
bool Config::save(const char* file, std::error_code* error) const
{
    if (file == nullptr)
        return false;
    // Sections whose names hold "/" are written as elements nested in their parents.
    SectionTree top;
    for (const auto& [name, entries] : sections_) {
        SectionTree* tree = &top;
        bool writable = true;
        for (std::size_t start = 0;;) {
            const std::size_t slash = name.find('/', start);
            const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!xml::is_writable_name(part)) {
                writable = false;
                break;
            }
            // Creates the node on first use. If a later part of the name proves unwritable, the
            // nodes made so far stay without entries, and write_section omits those that end up
            // empty.
            tree = &tree->children[part];
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        if (!writable) {
            warning_log << "Configuration section \"" << name << "\" cannot be written" << std::endl;
            // Skipped sections do not make save fail; the result reports only whether the file was
            // written.
            continue;
        }
        tree->entries = &entries;
    }
    std::wstring body = L"\r\n<root>\r\n";
    for (const auto& [name, tree] : top.children)
        write_section(body, name, tree, 1);
    body += L"</root>\r\n";
    if (!xml::write_file_whole(file, xml::encode_document(body, false), error)) {
        warning_log << "Cannot write configuration file " << file << std::endl;
        return false;
    }
    return true;
}

ConfigAttribute* Config::find_attribute(const std::string& path)
{
    // Removes only the const added by the inner cast, which selects the const overload so that the
    // search exists once.
    return const_cast<ConfigAttribute*>(static_cast<const Config*>(this)->find_attribute(path));
}

const ConfigAttribute* Config::find_attribute(const std::string& path) const
{
    std::string section_name;
    std::string key;
    split_path(path, section_name, key);
    auto section = sections_.find(section_name);
    if (section == sections_.end())
        return nullptr;
    for (const Entry& entry : section->second)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

bool Config::contains(const char* path) const { return path != nullptr && find_attribute(path) != nullptr; }

void Config::add_attribute(const std::string& path, const std::string& text)
{
    std::string section;
    std::string key;
    split_path(path, section, key);
    sections_[section].emplace_back(key, ConfigAttribute(text));
}

bool Config::get_bool(const std::string& path, bool fallback) const
{
    const ConfigAttribute* attribute = find_attribute(path);
    return attribute ? static_cast<bool>(*attribute) : fallback;
}

int Config::get_int(const std::string& path, int fallback) const
{
    const ConfigAttribute* attribute = find_attribute(path);
    return attribute ? static_cast<int>(*attribute) : fallback;
}

float Config::get_float(const std::string& path, float fallback) const
{
    const ConfigAttribute* attribute = find_attribute(path);
    return attribute ? static_cast<float>(*attribute) : fallback;
}

void Config::set_bool(const std::string& path, bool value)
{
    // The text literals pick the const char* assignment, not the bool one, so "1" or "0" is stored
    // as such; operator bool reads both spellings.
    if (ConfigAttribute* attribute = find_attribute(path))
        *attribute = value ? "1" : "0";
    else
        add_attribute(path, value ? "true" : "false");
}

void Config::set_int(const std::string& path, int value)
{
    if (ConfigAttribute* attribute = find_attribute(path))
        *attribute = value;
    else
        add_attribute(path, std::to_string(value));
}

void Config::set_float(const std::string& path, float value)
{
    if (ConfigAttribute* attribute = find_attribute(path))
        *attribute = value;
    else
        add_attribute(path, ConfigAttribute::format_float(value));
}

// A static inside the function is built on first use, so typed values constructed before main in
// other source files find a ready store whatever the order of their initialisation.
Config& app_config()
{
    static Config store;
    return store;
}

Config& user_config()
{
    static Config store;
    return store;
}

// ---------------------------------------------------------------------------------------------------------------
// Registration of the typed values. A value that does not convert must never keep the program from starting:
// it is replaced by the registered default (and so written back).

namespace detail {

bool register_bool(Config& store, const std::string& key, bool fallback)
{
    if (store.find_attribute(key))
        return false; // every text reads as a bool
    store.set_bool(key, fallback);
    return true;
}

bool register_int(Config& store, const std::string& key, int fallback)
{
    if (const ConfigAttribute* attribute = store.find_attribute(key)) {
        int value = 0;
        // Tested with to_int, not the throwing conversion. After a failure set_int overwrites the
        // same first entry, so a later get_int on this key succeeds.
        if (attribute->to_int(value))
            return false;
        warn_invalid(key, attribute->text(), std::to_string(fallback));
    }
    store.set_int(key, fallback);
    return true;
}

bool register_float(Config& store, const std::string& key, float fallback)
{
    if (const ConfigAttribute* attribute = store.find_attribute(key)) {
        float value = 0;
        if (attribute->to_float(value))
            return false;
        warn_invalid(key, attribute->text(), ConfigAttribute::format_float(fallback));
    }
    store.set_float(key, fallback);
    return true;
}

} // namespace detail

} // namespace oxlin::kite
