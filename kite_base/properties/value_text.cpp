/*
 * Converts property values to and from text. Text without a number turns into 0 in text_to_int and
 * text_to_float, while read_number_run collects integers through read_int and stops at the first
 * one it cannot read. pair_to_text writes a form that read_number_run reads back as the same two
 * numbers, so the two must change together.
 */
#include "kite_base/properties/value_text.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace oxlin::properties {

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads an integer as a stream does: blanks, an optional sign, at least one digit. A value that does not fit an
// int fails, like a stream's extraction.
bool read_int(const std::string& text, std::size_t& pos, int& out)
{
    std::size_t p = pos;
    while (p < text.size() && is_blank(text[p]))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p])))
        return false;
    long long value = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
        value = value * 10 + (text[p] - '0');
        // The limit is one above INT_MAX so that the digits of INT_MIN, 2147483648, get through
        // before the sign is applied. Stopping here also keeps a long row of digits from
        // overflowing value.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    // out and pos are set only on success, so a failed read leaves the caller's position where it
    // was.
    out = static_cast<int>(value);
    pos = p;
    return true;
}

} // namespace

int text_to_int(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long has 32 bits strtol itself stops at these limits; the two tests matter where it
    // has 64.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float text_to_float(const std::string& text)
{
    const double value = std::strtod(text.c_str(), nullptr);
    // The direction of the comparison matters: a NaN fails <=, whereas a test for > FLT_MAX would
    // let it through.
    return std::fabs(value) <= FLT_MAX ? static_cast<float>(value) : 0.0f;
}

bool text_to_bool(const std::string& text) { return text == "true"; }

std::vector<int> read_number_run(const std::string& text)
{
    std::vector<int> numbers;
    std::size_t pos = 0;
    for (;;) {
        int value = 0;
        if (!read_int(text, pos, value))
            break;
        numbers.push_back(value);
        while (pos < text.size() && is_blank(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        ++pos; // the separator, whatever it is
    }
    return numbers;
}

std::string int_to_text(int value) { return std::to_string(value); }

std::string bool_to_text(bool value) { return value ? "true" : "false"; }

std::string float_to_text(float value)
{
    std::ostringstream out;
    // Keeps the decimal point, and no digit grouping, whatever the global locale is.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string pair_to_text(int a, int b) { return std::to_string(a) + "; " + std::to_string(b); }

} // namespace oxlin::properties
