/*
 * Holds the process-wide demo value source and converts float, bool and int values to and from
 * text.
 */
#include "oxlin/kite/config/demo_config.h"

#include <cstdio>

#include "oxlin/core/log.h"

namespace oxlin::kite {

namespace {
DemoValueSource* current_source = nullptr;
}

void set_demo_value_source(DemoValueSource* source)
{
    // Only the pointer is kept and nothing here deletes it, so the source must stay alive while it
    // is set.
    current_source = source;
}

DemoValueSource* demo_value_source()
{
    return current_source;
}

namespace detail {

std::string demo_text(float value)
{
    char buffer[64];
    // Rounds to two decimals, so 0.126 becomes "0.13"; even the largest float needs well under 64
    // characters.
    std::snprintf(buffer, sizeof buffer, "%0.2f", static_cast<double>(value));
    return buffer;
}

std::string demo_text(bool value)
{
    return value ? "true" : "false";
}

std::string demo_text(int value)
{
    return std::to_string(value);
}

bool parse_demo_text(const std::string& text, float& out)
{
    return ConfigAttribute(text).to_float(out);
}

bool parse_demo_text(const std::string& text, bool& out)
{
    // Only these exact lower-case words count; "True" or "1" is refused and leaves out unchanged.
    if (text != "true" && text != "false")
        return false;
    out = text == "true";
    return true;
}

bool parse_demo_text(const std::string& text, int& out)
{
    return ConfigAttribute(text).to_int(out);
}

void warn_demo_value(const std::string& key, const std::string& text)
{
    warning_log << "Demo value \"" << text << "\" of \"" << key
                << "\" cannot be converted; the configured value is kept" << std::endl;
}

} // namespace detail

} // namespace oxlin::kite
