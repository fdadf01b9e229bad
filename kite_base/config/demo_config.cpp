/*
 * Joins demo-recorded settings to the demo being recorded or played, and turns their values into
 * the text a demo holds and back. A setting asks demo_value_source() on its first get; that gives
 * the installed source, or else an adapter that questions the application object anew on each
 * call. What demo_text writes, parse_demo_text must accept, or playback keeps the configured
 * value.
 */
#include "kite_base/config/demo_config.h"

#include <cstdio>

#include "appframework/app/kite_app_base.h"
#include "oxlin/core/log.h"

namespace oxlin::kite {

namespace {

// The application base's demo, as the settings see it. The base lives in a lower layer and cannot name this
// interface, so this adapter asks it.
class AppDemoValues final : public DemoValueSource {
public:
    bool is_recording_demo() const override
    {
        const Kite::KiteAppBase* app = Kite::GetKiteApp();
        return app != nullptr && app->IsRecordingDemo();
    }
    bool is_playing_demo() const override
    {
        const Kite::KiteAppBase* app = Kite::GetKiteApp();
        return app != nullptr && app->IsPlayingDemo();
    }
    ValueMap& demo_values() override
    {
        Kite::KiteAppBase* app = Kite::GetKiteApp();
        if (app != nullptr)
            return app->mDemoValueMap;
        spare_.clear(); // nothing is recorded or played without an application
        return spare_;
    }

private:
    // Gives demo_values() something to return by reference when no application exists.
    ValueMap spare_;
};

AppDemoValues app_demo_values;
DemoValueSource* current_source = nullptr;

} // namespace

// Only the pointer is kept, so the source must outlive its use here or be replaced with null
// first.
void set_demo_value_source(DemoValueSource* source) { current_source = source; }

DemoValueSource* demo_value_source() { return current_source != nullptr ? current_source : &app_demo_values; }

namespace detail {

std::string demo_text(float value)
{
    // Large enough for the longest float: a sign, 39 digits, the point and two decimals take 43
    // characters, plus the terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.2f", static_cast<double>(value));
    return buffer;
}

std::string demo_text(bool value) { return value ? "true" : "false"; }

std::string demo_text(int value) { return std::to_string(value); }

bool parse_demo_text(const std::string& text, float& out) { return ConfigAttribute(text).to_float(out); }

bool parse_demo_text(const std::string& text, bool& out)
{
    // Only the two exact spellings pass; "True" or "1" returns false and leaves out as it was.
    if (text != "true" && text != "false")
        return false;
    out = text == "true";
    return true;
}

bool parse_demo_text(const std::string& text, int& out) { return ConfigAttribute(text).to_int(out); }

void warn_demo_value(const std::string& key, const std::string& text)
{
    warning_log << "Demo value \"" << text << "\" of \"" << key
                << "\" cannot be converted; the configured value is kept" << std::endl;
}

} // namespace detail

} // namespace oxlin::kite
