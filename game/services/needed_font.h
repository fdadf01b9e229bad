#pragma once
// The skin's font for text the caller has no other font for. The skin's own find_font answers empty without a
// word, which draws nothing and tells nobody; this one notes the miss among the missing lookups (which the
// recorded playthroughs and the data lint report) and answers empty all the same.
#include <memory>
#include <string>

namespace Kite {
class Font;
}

namespace oxlin::brackenfold {

std::shared_ptr<Kite::Font> needed_font(const std::string& id);

} // namespace oxlin::brackenfold
