#pragma once
// What the program asked of its data and did not find: skin texts (shown as their paths), pictures, fonts and
// animations by path or by manifest id, and the game's cached pictures. Each lookup that misses is kept once, in
// the order first missed, and logged once as a warning, so that a run over a data set can name every gap in it
// at the end instead of showing a path where a text belongs or a blank where a picture does.
//
// Kept for the whole process; safe from any thread (loader threads look pictures up too).
#include <string>
#include <vector>

namespace oxlin::kite {

struct MissingLookup {
    std::string kind; // "text", "image", "font", "animation", "cached image"
    std::string name;
    bool operator==(const MissingLookup&) const = default;
};

void note_missing_lookup(const std::string& kind, const std::string& name);
std::vector<MissingLookup> missing_lookups();
void clear_missing_lookups();

} // namespace oxlin::kite
