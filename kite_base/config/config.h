#pragma once
// The two configuration stores (application settings and user options): text attributes addressed by
// "section/@key" paths, kept in small XML files, with typed values that register their defaults before main.
#include <list>
#include <map>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace oxlin::kite {

// One attribute value, held as text, with conversions to and from bool, int, unsigned int and float.
class ConfigAttribute {
public:
    ConfigAttribute() = default;
    explicit ConfigAttribute(std::string text) : text_(std::move(text)) {}

    // "true" or "false".
    ConfigAttribute& operator=(bool value);
    ConfigAttribute& operator=(int value);
    ConfigAttribute& operator=(unsigned int value);
    // Nine significant digits: 0.032f becomes "0.0320000015".
    ConfigAttribute& operator=(float value);
    ConfigAttribute& operator=(const std::string& text);
    ConfigAttribute& operator=(const char* text) { return *this = std::string(text ? text : ""); }

    // True only for exactly "true" or "1"; never throws.
    explicit operator bool() const;
    // The conversions below throw std::domain_error ("Cannot convert value to Int", "... to UInt", "... to
    // float") when the whole text is not such a number.
    explicit operator int() const;
    // A leading "-" negates modulo 2^32.
    explicit operator unsigned int() const;
    explicit operator float() const;

    // The same conversions without throwing: false when the text does not convert.
    bool to_int(int& out) const;
    bool to_uint(unsigned int& out) const;
    bool to_float(float& out) const;

    const std::string& text() const { return text_; }

    static std::string format_float(float value);

private:
    std::string text_;
};

class Config;

// A typed value registered with a store before main. register_default adds the default when the key is missing
// (and mends a value that does not convert); it returns whether it wrote into the store.
class BasicConfigValue {
public:
    virtual ~BasicConfigValue() = default;
    virtual bool register_default() = 0;
    // The path of the value in its store ("section/@key").
    virtual const std::string& key() const = 0;
};

class Config {
public:
    using Entry = std::pair<std::string, ConfigAttribute>;
    using Section = std::list<Entry>;
    using SectionMap = std::map<std::string, Section>;

    Config() = default;
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    void register_value(BasicConfigValue* value);
    const std::vector<BasicConfigValue*>& registered_values() const { return values_; }
    // Calls register_default on every registered value in registration order; true when any wrote.
    bool read_values();

    // Replaces every section by the file's attributes (a syntax error keeps what was read before it). False, with
    // the store empty, when the file cannot be opened. damaged, when given, tells whether the file is there but
    // not a whole document (unopenable, a syntax error, cut short, or without a root element).
    bool load(const char* file, bool* damaged = nullptr);
    // Removes every attribute whose path no registered value names (and the sections left empty): a name the
    // program does not know is never written back. The paths removed, in section and file order.
    std::vector<std::string> drop_unregistered();
    // Writes every section, in name order, to the file (put in place whole). False, with the reason when asked
    // for, when it cannot be written.
    bool save(const char* file, std::error_code* error = nullptr) const;

    // The first entry of the path ("section/@key"), or null.
    ConfigAttribute* find_attribute(const std::string& path);
    const ConfigAttribute* find_attribute(const std::string& path) const;
    bool contains(const char* path) const;
    // Appends an entry to the path's section (creating it); never replaces.
    void add_attribute(const std::string& path, const std::string& text);

    // The caller's default when the key is missing. get_int and get_float throw std::domain_error when the text
    // does not convert.
    bool get_bool(const std::string& path, bool fallback) const;
    int get_int(const std::string& path, int fallback) const;
    float get_float(const std::string& path, float fallback) const;
    // An existing key gets the new text ("1"/"0" for bool); a missing one is added ("true"/"false" for bool).
    void set_bool(const std::string& path, bool value);
    void set_int(const std::string& path, int value);
    void set_float(const std::string& path, float value);

    const SectionMap& sections() const { return sections_; }
    void clear() { sections_.clear(); }

    // "options/@music_volume" is the key "music_volume" of the section "options".
    static void split_path(const std::string& path, std::string& section, std::string& key);

private:
    std::vector<BasicConfigValue*> values_;
    SectionMap sections_;
};

// The application settings and the user options; each is made by its first call and lives until exit.
Config& app_config();
Config& user_config();

namespace detail {
// Adds the default when the key is missing; replaces (with a warning) a value that does not convert. True when it
// wrote.
bool register_bool(Config& store, const std::string& key, bool fallback);
bool register_int(Config& store, const std::string& key, int fallback);
bool register_float(Config& store, const std::string& key, float fallback);

template <class T>
bool register_typed(Config& store, const std::string& key, T fallback)
{
    if constexpr (std::is_same_v<T, bool>)
        return register_bool(store, key, fallback);
    else if constexpr (std::is_same_v<T, float>)
        return register_float(store, key, fallback);
    else
        return register_int(store, key, fallback);
}

template <class T>
T get_typed(const Config& store, const std::string& key)
{
    if constexpr (std::is_same_v<T, bool>)
        return store.get_bool(key, false);
    else if constexpr (std::is_same_v<T, float>)
        return store.get_float(key, 0.0f);
    else
        return store.get_int(key, 0);
}
} // namespace detail

// A read-only application setting: its value is taken from the store when the store's values are read.
template <class T>
class ConfigValueReadOnly : public BasicConfigValue {
public:
    ConfigValueReadOnly(const char* key, T default_value, Config& store = app_config())
        : default_(default_value), cached_(default_value), key_(key), store_(&store)
    {
        store.register_value(this);
    }

    bool register_default() override
    {
        const bool wrote = detail::register_typed<T>(*store_, key_, default_);
        cached_ = detail::get_typed<T>(*store_, key_);
        return wrote;
    }

    T get() const { return cached_; }
    operator T() const { return cached_; }
    T default_value() const { return default_; }
    const std::string& key() const override { return key_; }

private:
    T default_;
    T cached_;
    std::string key_;
    Config* store_;
};

// A user option: read and written in the store on every use; it only makes sure the key is there.
template <class T>
class UserConfigValue : public BasicConfigValue {
public:
    UserConfigValue(const char* key, T default_value, Config& store = user_config())
        : default_(default_value), key_(key), store_(&store)
    {
        store.register_value(this);
    }

    // Always true: the user options file is written at every start.
    bool register_default() override
    {
        detail::register_typed<T>(*store_, key_, default_);
        return true;
    }

    T default_value() const { return default_; }
    const std::string& key() const override { return key_; }

private:
    T default_;
    std::string key_;
    Config* store_;
};

} // namespace oxlin::kite
