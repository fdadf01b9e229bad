#pragma once
// The general-purpose word-list selecter: the words of a ";"-separated text, such as the "left;center;right" of
// the alignment properties.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "oxlin_kite/editor/value_selecters.h"

namespace oxlin::properties {

class StringsContainerPropertyValueSelecter : public StringListPropertyValueSelecter {
public:
    StringsContainerPropertyValueSelecter(std::vector<std::string> strings, bool first, bool second, bool third)
        : strings_(std::move(strings)), first_(first), second_(second), third_(third)
    {
    }

    // The three flags the property window reads.
    bool first_flag() const { return first_; }
    bool second_flag() const { return second_; }
    bool third_flag() const { return third_; }
    std::int32_t size() const { return static_cast<std::int32_t>(strings_.size()); }
    // Throws std::out_of_range "invalid vector<T> subscript" past the end.
    const char* at(unsigned index) const;

    int item_count() override { return size(); }
    const char* item(int index) override
    {
        return index >= 0 && index < size() ? strings_[static_cast<std::size_t>(index)].c_str() : nullptr;
    }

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
