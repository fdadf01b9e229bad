#pragma once
// oxlin::TypeAndValue: one parameter of a crashed frame as the call stack prints it: its type as a short name
// with one "*" per pointer level, its name, and the texts of its value (for a pointer, the pointer and the value
// it points to). Every read of the crashed process's memory is tested first, so a bad pointer prints as
// "<bad ptr>" or "<bad string>" and never faults.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug/stack_walk.h"

namespace oxlin {

class TypeAndValue {
public:
    explicit TypeAndValue(const platform::debug::Parameter& parameter);

    const std::string& full_type_name() const;
    const std::string& short_type_name() const;
    int pointer_depth() const;
    // Short type name + "*" per pointer level + " " + name; empty when the type has no description.
    const std::string& text() const;
    const std::vector<std::string>& values() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// The debug-help library's names of basic types ("int", "ULONG" ...); "unknown_type" for any other code.
const char* basic_type_name(int code);
// Full type names of the debug information and the short names the stack prints for them.
const std::map<std::string, std::string>& type_name_table();

} // namespace oxlin
