#pragma once
// What the program asked of its data and did not find: skin texts (shown as their paths), pictures, fonts and
// animations by path or by manifest id, the game's cached pictures, and the entries the game's tables were asked
// for by name (a plant kind, a product, a shop item, a quest action, ...). Each lookup that misses is kept once, in
// the order first missed, and logged once as a warning, so that a run over a data set can name every gap in it
// at the end instead of showing a path where a text belongs or a blank where a picture does.
//
// Kept for the whole process; safe from any thread (loader threads look pictures up too).
#include <ostream>
#include <string>
#include <vector>

namespace oxlin::kite {

struct MissingLookup {
    std::string kind; // "text", "image", "font", "animation", "cached image", "table entry"
    std::string name;
    bool operator==(const MissingLookup&) const = default;
};

// For test failures and logs: "kind: name".
inline std::ostream& operator<<(std::ostream& out, const MissingLookup& lookup)
{
    return out << lookup.kind << ": " << lookup.name;
}

void note_missing_lookup(const std::string& kind, const std::string& name);
// A table asked for an entry it does not hold: the table is named by its manager id (a property document's id such
// as "vegetation", a document's path, a registry's name), path is where the entry was looked for, kind says what
// the entry is ("vegetation", "bonus", "quest action", ...) and name is the name asked for. Kept as a
// "table entry" whose name tells all four, so that the same name missed by two tables is listed twice.
void note_missing_table_entry(const std::string& manager_id, const std::string& path, const std::string& kind,
                              const std::string& name);
std::vector<MissingLookup> missing_lookups();
void clear_missing_lookups();

} // namespace oxlin::kite
