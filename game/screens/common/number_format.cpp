#include "game/screens/common/number_format.h"

#include "oxlin/kite/config/config_values.h"
#include "oxlin/kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

std::string last_key;
std::wstring last_delimiter;

} // namespace

std::wstring format_number(int value, const std::string& delimiter_key)
{
    if (delimiter_key != last_key) {
        last_key = delimiter_key;
        last_delimiter = kite::get_skin().get_text(delimiter_key);
    }
    std::wstring digits = std::to_wstring(value);
    if (last_delimiter.empty())
        return digits;
    // Digits counted by division, so every value below 10 (negatives too) counts one digit and stays ungrouped.
    int count = 1;
    for (long long divisor = 10; value / divisor > 0; divisor *= 10)
        ++count;
    const int groups = (count - 1) / 3;
    for (int k = 1; k <= groups; ++k)
        digits.insert(static_cast<std::size_t>(count - 3 * k), 1, last_delimiter[0]);
    return digits;
}

bool cheats_enabled() { return kite::settings::cheats_enabled.get(); }

} // namespace oxlin::brackenfold
