#pragma once
// The registry's values as the registry file keeps them: a type and bytes (strings as UTF-8 without their
// terminator), read from and written to their XML elements, and converted from and to the data of the Win32 calls.
// Internal to the registry room.
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "platform/win32/registry.h"

namespace platform::registry_values {

struct Value {
    DWORD type = REG_NONE;
    std::string bytes; // strings: UTF-8 without terminator; others: the raw bytes
};

// A value element's value; nothing when its type or text is damaged.
std::optional<Value> read_value(pugi::xml_node node);
void write_value(pugi::xml_node node, const Value& v);

// Copies data out as RegQueryValueEx does.
LSTATUS deliver(const std::string& bytes, DWORD type, LPDWORD type_out, LPBYTE data, LPDWORD size);
bool is_string(DWORD type);
// The stored form of data given to RegSetValueEx; strings end at their first zero.
std::optional<Value> value_from(DWORD type, const BYTE* data, DWORD size, bool wide);

} // namespace platform::registry_values
