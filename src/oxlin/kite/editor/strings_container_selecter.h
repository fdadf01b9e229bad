#pragma once
// The general-purpose word-list selecter: the words of a ";"-separated text, such as the "left;center;right" of
// the alignment properties.
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "oxlin/kite/editor/property_value_selecter.h"

namespace oxlin::properties {

class StringsContainerPropertyValueSelecter : public StringListPropertyValueSelecter {
public:
    StringsContainerPropertyValueSelecter(std::vector<std::string> strings, bool first, bool second, bool third)
        : strings_(std::move(strings)), first_(first), second_(second), third_(third)
    {
    }

    bool first_flag() const override { return first_; }
    bool second_flag() const override { return second_; }
    bool third_flag() const override { return third_; }
    std::int32_t size() const override { return static_cast<std::int32_t>(strings_.size()); }
    // Throws std::out_of_range "invalid vector<T> subscript" past the end.
    const char* at(unsigned index) const override;

private:
    std::vector<std::string> strings_;
    bool first_ = false;
    bool second_ = false;
    bool third_ = false;
};

// Splits the text at every ";" and trims each piece; empty pieces stay, as empty words.
boost::shared_ptr<StringsContainerPropertyValueSelecter> make_strings_container_selecter(const char* text, bool first,
                                                                                         bool second, bool third);

} // namespace oxlin::properties
