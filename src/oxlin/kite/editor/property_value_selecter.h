#pragma once
// Value selecters: what the external property window asks the program for when a property's value is picked
// rather than typed. A selecter is registered under a holder path and a property name; the string-list kind
// offers the words the property may hold.
#include <cstdint>

namespace oxlin::properties {

class PropertyValueSelecter {
public:
    virtual ~PropertyValueSelecter() = default;
    // Called by the property window with its own words; no selecter of the program needs them.
    virtual void prepare(std::uintptr_t, std::uintptr_t, std::uintptr_t) {}
};

class StringListPropertyValueSelecter : public PropertyValueSelecter {
public:
    // Flags the property window reads; the program passes false for all three.
    virtual bool first_flag() const = 0;
    virtual bool second_flag() const = 0;
    virtual bool third_flag() const = 0;
    virtual bool is_string_list() const { return true; }
    virtual std::int32_t size() const = 0;
    virtual const char* at(unsigned index) const = 0;
};

} // namespace oxlin::properties
