#pragma once
// The ";"-separated lists of the data files (sub-quest names, marks, item names). An empty piece between two
// separators is kept, so a list can name "nothing" at a given place; a trailing separator adds nothing.
#include <string>
#include <vector>

namespace oxlin {

// Clears pieces, then appends every piece of the text: each ";" ends a piece, trimmed of white space at both ends
// (kept when empty); after each ";" every following character of code 32 or below is skipped; the rest after the
// last ";" is trimmed and appended only when something is left.
void split_list(const std::string& text, std::vector<std::string>& pieces);

} // namespace oxlin
