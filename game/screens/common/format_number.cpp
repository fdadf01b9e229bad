/*
 * Turns an integer into digits grouped by threes, with the separator either given directly or
 * looked up in the skin.
 */
#include "game/screens/common/format_number.h"

#include <cstdint>

#include "oxlin/kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

std::wstring group_digits(int number, const std::wstring& separator)
{
    // The magnitude in 64 bits: the smallest int has no positive twin.
    const std::int64_t value = number;
    const std::wstring digits = std::to_wstring(value < 0 ? -value : value);
    std::wstring out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: 1234567 gets separators before i = 1 (6 left) and i = 4
        // (3 left). Testing i keeps 123456 from starting with one.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return value < 0 ? L"-" + out : out;
}

std::wstring format_number(int number, const std::string& separator_key)
{
    return group_digits(number, kite::get_skin().get_text(separator_key));
}

} // namespace oxlin::brackenfold
