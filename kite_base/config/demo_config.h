#pragma once
// Settings frozen into demo recordings: the first time such a value is asked for, a recording run stores it in
// the demo and a playback run takes it from the demo, so a demo replays with the values it was made with.
#include <map>
#include <string>

#include "kite_base/config/config.h"

namespace oxlin::kite {

// What the demo recorder and player offer to the demo-recorded settings.
class DemoValueSource {
public:
    using ValueMap = std::map<std::string, std::string>;

    virtual ~DemoValueSource() = default;
    virtual bool is_recording_demo() const = 0;
    virtual bool is_playing_demo() const = 0;
    // The demo's key -> text map: saved with a recording, filled from a played-back demo.
    virtual ValueMap& demo_values() = 0;
};

// The source the settings ask. Without one installed (null restores that), the application base answers:
// Kite::GetKiteApp() while an application exists, recording or playing as its demo state says, with its demo
// value map; with no application, neither recording nor playing.
void set_demo_value_source(DemoValueSource* source);
DemoValueSource* demo_value_source();

// The test hooks' door (demo_config_testing.h).
struct DemoConfigTestAccess;

namespace detail {
// The demo text of a value: "%0.2f" for float, "true"/"false", decimal int.
std::string demo_text(float value);
std::string demo_text(bool value);
std::string demo_text(int value);
// False, with out untouched, when the text is not of the form written for the type.
bool parse_demo_text(const std::string& text, float& out);
bool parse_demo_text(const std::string& text, bool& out);
bool parse_demo_text(const std::string& text, int& out);
void warn_demo_value(const std::string& key, const std::string& text);
} // namespace detail

// A read-only application setting (float, bool or int) whose value is settled once per run by its first get.
template <class T>
class DemoConfigValueReadOnly : public BasicConfigValue {
public:
    DemoConfigValueReadOnly(const char* key, T default_value, Config& store = app_config())
        : default_(default_value), cached_(default_value), key_(key), store_(&store)
    {
        store.register_value(this);
    }

    bool register_default() override
    {
        const bool wrote = detail::register_typed<T>(*store_, key_, default_);
        // Once settled, the value stays for the run.
        if (!resolved_)
            cached_ = detail::get_typed<T>(*store_, key_);
        return wrote;
    }

    T get()
    {
        if (resolved_)
            return cached_;
        if (DemoValueSource* source = demo_value_source()) {
            if (source->is_recording_demo()) {
                source->demo_values()[key_] = detail::demo_text(cached_);
            } else if (source->is_playing_demo()) {
                auto& values = source->demo_values();
                auto it = values.find(key_);
                // A text that does not convert leaves the configured value in place.
                if (it != values.end() && !detail::parse_demo_text(it->second, cached_))
                    detail::warn_demo_value(key_, it->second);
            }
        }
        resolved_ = true;
        return cached_;
    }

    bool resolved() const { return resolved_; }
    T default_value() const { return default_; }
    const std::string& key() const override { return key_; }

private:
    friend struct DemoConfigTestAccess;

    bool resolved_ = false;
    T default_;
    T cached_;
    std::string key_;
    Config* store_;
};

} // namespace oxlin::kite
