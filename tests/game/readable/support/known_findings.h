#pragma once
// The ratchet of the readable-screens check: the findings a run still shows are held to the list of faults still
// to mend (tests/game/readable/known_findings.txt). A finding is known by its key, "<run>: <rule>: <screen>
// <path>", never by its figures, which move with any change of colour or layout. A finding the list does not name
// fails; so does a listed one the run no longer shows, so that the list only shrinks as faults are mended.
#include <string>
#include <vector>

namespace oxlin::brackenfold::readable {

struct Finding {
    std::string key;         // "<rule>: <screen> <path>", without the run
    std::string description; // the report's line, figures included
};

// One line of a run's findings file: the key, a tab, the description.
std::string finding_line(const Finding& finding);
std::vector<Finding> parse_findings(const std::string& text);
// The keys of the known findings of one run: the list's lines "<run>: <key>", without comments ('#') or blanks.
std::vector<std::string> known_keys(const std::string& list, const std::string& run);

struct Ratchet {
    std::vector<Finding> unknown;  // found and not listed: each is a fault to mend (or a new one)
    std::vector<std::string> gone; // listed and not found: its line is to be removed
    int known_remaining = 0;       // listed and still found
};
Ratchet hold_to_known(const std::vector<Finding>& found, const std::vector<std::string>& known);

} // namespace oxlin::brackenfold::readable
