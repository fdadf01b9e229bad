/*
 * Cuts a text at its semicolons in one pass from left to right, trimming each piece as it is
 * copied out.
 */
#include "oxlin/utils/string_list.h"

#include <cctype>

namespace oxlin {

namespace {

std::string trimmed(const std::string& text, std::size_t begin, std::size_t end)
{
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

void split_list(const std::string& text, std::vector<std::string>& pieces)
{
    pieces.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t separator = text.find(';', start);
        if (separator == std::string::npos) {
            std::string rest = trimmed(text, start, text.size());
            if (!rest.empty())
                pieces.push_back(std::move(rest));
            return;
        }
        // Pushed even when empty: "a; ;b" gives "a", "" and "b", while "a;" gives only "a".
        pieces.push_back(trimmed(text, start, separator));
        start = separator + 1;
        // The skip cannot run over a separator, since ";" has code 59.
        while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32)
            ++start;
    }
}

} // namespace oxlin
