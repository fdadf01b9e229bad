#include "game/screens/common/number_format.h"

#include "game/screens/common/number_format_testing.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

// The separator follows the last key asked for; the lookup in the skin is done only when the key changes.
struct DelimiterCache {
    std::string key;
    std::wstring text;
};

DelimiterCache& delimiter_cache()
{
    static DelimiterCache cache;
    return cache;
}

} // namespace

std::wstring format_number(int value, const std::string& delimiter_key)
{
    DelimiterCache& cache = delimiter_cache();
    if (delimiter_key != cache.key) {
        cache.key = delimiter_key;
        cache.text = kite::get_skin().get_text(delimiter_key);
    }
    const std::string narrow = std::to_string(value);
    std::wstring digits(narrow.begin(), narrow.end());
    if (cache.text.empty())
        return digits;
    // Counted on the text rather than by powers of ten, so the largest values group as well; every value below
    // 10 counts one digit, which keeps negatives ungrouped.
    const int count = value < 10 ? 1 : static_cast<int>(digits.size());
    const int groups = (count - 1) / 3;
    for (int k = 1; k <= groups; ++k)
        digits.insert(static_cast<std::size_t>(count - 3 * k), 1, cache.text[0]);
    return digits;
}

bool cheats_enabled() { return kite::settings::cheats_enabled.get(); }

namespace testing {

void reset_number_format() { delimiter_cache() = DelimiterCache(); }

} // namespace testing

} // namespace oxlin::brackenfold
