/*
 * Builds the selecter from one text: cut at the semicolons, trim each piece, move the words into
 * the selecter. For example, "left; center;" gives "left", "center" and an empty last word.
 */
#include "oxlin_kite/editor/strings_container_selecter.h"

#include <cctype>
#include <stdexcept>

#include <boost/make_shared.hpp>

namespace oxlin::properties {

namespace {

std::string trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    // The cast matters: isspace is undefined for the negative values a plain char can hold.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

} // namespace

const char* StringsContainerPropertyValueSelecter::at(unsigned index) const
{
    // The index is unsigned, so a negative argument turns into a huge one and throws here, whereas
    // item() answers null.
    if (index >= strings_.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return strings_[index].c_str();
}

boost::shared_ptr<StringsContainerPropertyValueSelecter> make_strings_container_selecter(const char* text, bool first,
                                                                                         bool second, bool third)
{
    std::vector<std::string> strings;
    // Null is treated as empty text, which still yields one empty word, not an empty list.
    const std::string all = text ? text : "";
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = all.find(';', begin);
        strings.push_back(trimmed(all.substr(begin, end == std::string::npos ? std::string::npos : end - begin)));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return boost::make_shared<StringsContainerPropertyValueSelecter>(std::move(strings), first, second, third);
}

} // namespace oxlin::properties
