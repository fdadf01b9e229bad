/*
 * Reads findings and the known list from text, then compares them by exact key. parse_findings and
 * known_keys both trim their keys, so blanks or a carriage return at the ends cannot make equal
 * keys differ. hold_to_known needs keys already stripped of the run prefix, as known_keys returns
 * them.
 */
#include "tests/game/readable/support/known_findings.h"

#include <algorithm>
#include <sstream>

namespace oxlin::brackenfold::readable {

namespace {

std::string trimmed(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool contains(const std::vector<std::string>& keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

std::string finding_line(const Finding& finding) { return finding.key + '\t' + finding.description; }

std::vector<Finding> parse_findings(const std::string& text)
{
    std::vector<Finding> findings;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        // Only the first tab splits the line; the description keeps later tabs and is not trimmed.
        findings.push_back({trimmed(line.substr(0, tab)), line.substr(tab + 1)});
    }
    return findings;
}

std::vector<std::string> known_keys(const std::string& list, const std::string& run)
{
    std::vector<std::string> keys;
    const std::string prefix = run + ": ";
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        // For run "a", "a: fit: shop x" gives "fit: shop x"; a repeated line adds nothing.
        if (line.rfind(prefix, 0) == 0 && !contains(keys, trimmed(line.substr(prefix.size()))))
            keys.push_back(trimmed(line.substr(prefix.size())));
    }
    return keys;
}

// Found A, A, B against known A, C gives unknown B, gone C and known_remaining 1, as seen holds A
// once. Repeated unknown findings are all kept.
Ratchet hold_to_known(const std::vector<Finding>& found, const std::vector<std::string>& known)
{
    Ratchet ratchet;
    std::vector<std::string> seen;
    for (const Finding& finding : found) {
        if (!contains(known, finding.key))
            ratchet.unknown.push_back(finding);
        else if (!contains(seen, finding.key))
            seen.push_back(finding.key);
    }
    for (const std::string& key : known) {
        if (!contains(seen, key))
            ratchet.gone.push_back(key);
    }
    ratchet.known_remaining = static_cast<int>(seen.size());
    return ratchet;
}

} // namespace oxlin::brackenfold::readable
