// Logical addresses of a crash report resolved through a linker map file (the MSVC format: symbol lines
// " 0001:00000010       ?name@@...  ..." and "Line numbers for ...(file) segment ..." blocks of 80-character rows).
#include <dirent.h>

#include <fstream>
#include <map>
#include <sstream>

#include "appframework/app/crash_handler.h"
#include "oxlin/utils/string_utils.h"

namespace Kite::CrashHandler {

namespace {

using Key = std::pair<unsigned, unsigned>; // section, offset

bool hex_at(const std::string& text, std::size_t at, std::size_t length, unsigned& out)
{
    if (at + length > text.size())
        return false;
    return ParseHex(text.substr(at, length), out);
}

// The entry that holds the address: the last key not above it, in the same section.
template <typename Map>
typename Map::const_iterator holder(const Map& map, const Key& key)
{
    // lower_bound gives the first key not below the address: an exact hit or the entry after it.
    // With keys 0001:00000010 and 0001:00000040, address 0001:00000025 finds the second and steps
    // back to the first.
    auto it = map.lower_bound(key);
    if (it == map.end())
        return map.end();
    if (it->first != key) {
        // The first key above the address: the symbol before it holds the address; before the first symbol nothing
        // does.
        if (it == map.begin())
            return map.end();
        --it;
    }
    // Keys sort by section first, so the step back may land in the section before, which cannot
    // hold this address.
    return it->first.first == key.first ? it : map.end();
}

} // namespace

void ResolveWithMapText(std::string& text, const std::string& map_text)
{
    std::map<Key, std::string> symbols;
    std::map<Key, std::pair<std::string, int>> lines;
    std::string source;
    std::istringstream in(map_text);
    std::string line;
    while (std::getline(in, line)) {
        // A leftover CR would make a line-number row 81 characters long and fail the test for 80
        // below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 4096)
            line.resize(4096);
        unsigned section = 0, offset = 0;
        if (line.size() > 22 && line[5] == ':') {
            // The section is in columns 1 to 4, the offset in 6 to 13 and the name from 21. The
            // blank at 20 turns away rows with other data there, such as the section table's
            // lengths.
            if (hex_at(line, 1, 4, section) && hex_at(line, 6, 8, offset) && line[20] == ' ') {
                std::size_t end = line.find(' ', 21);
                if (end != std::string::npos)
                    symbols[{section, offset}] = line.substr(21, end - 21);
            }
        } else if (line.compare(0, 12, "Line numbers") == 0) {
            // The first opening and the last closing bracket are taken, so a source path with
            // brackets of its own stays whole.
            std::size_t open = line.find('('), close = line.rfind(')');
            if (open != std::string::npos)
                source = line.substr(open + 1,
                                     close == std::string::npos || close < open ? std::string::npos : close - open - 1);
        } else if (!source.empty() && line.size() == 80) {
            // Four entries of 20 characters, e being where the offset starts: for 12 the line
            // number is in columns 0 to 5, the section in 7 to 10 and the offset in 12 to 19.
            for (std::size_t e = 12; e <= 72; e += 20) {
                int number = 0;
                const std::string digits = TrimBlanks(line.substr(e - 12, 6));
                if (!ParseInt(digits, number) || digits.compare(0, 2, "0x") == 0)
                    continue;
                if (hex_at(line, e - 5, 4, section) && hex_at(line, e, 8, offset))
                    lines[{section, offset}] = {source, number};
            }
        }
    }
    if (symbols.empty())
        return;

    for (std::size_t p = 4; p < text.size(); ++p) {
        if (text[p] != ':')
            continue;
        unsigned section = 0, offset = 0;
        if (!hex_at(text, p - 4, 4, section) || !hex_at(text, p + 1, 8, offset))
            continue;
        const Key key{section, offset};
        auto symbol = holder(symbols, key);
        if (symbol == symbols.end())
            continue;
        char undecorated[4096];
        std::string replacement = UnDecorateSymbolName(symbol->second.c_str(), undecorated, sizeof undecorated, 0x388)
                                      ? std::string(undecorated)
                                      : symbol->second;
        // Address 0001:00000025 under a symbol at 0001:00000010 gives the name and +0x15; an exact
        // hit gets the bare name.
        if (offset != symbol->first.second)
            replacement += PrintfToString("+0x%X", offset - symbol->first.second);
        auto where = holder(lines, key);
        if (where != lines.end())
            replacement += PrintfToString("\r\n    %s line %d +0x%X", where->second.first.c_str(), where->second.second,
                                          offset - where->first.second);
        text.replace(p - 4, 13, replacement);
        // Goes on after the inserted text, whose own colons (C++ scopes, drive letters) are not
        // addresses to resolve.
        p = p - 4 + replacement.size() - 1;
    }
}

void ResolveFromMapFile(std::string& text)
{
    DIR* folder = opendir(".");
    if (folder == nullptr)
        return;
    std::string found;
    // The order is the file system's, so with several map files it is not fixed which one is used.
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0) {
            found = name;
            break;
        }
    }
    closedir(folder);
    if (found.empty())
        return;
    // An unreadable file yields empty text, hence no symbols, and the report stays as it was.
    std::ifstream in(found, std::ios::binary);
    std::ostringstream map_text;
    map_text << in.rdbuf();
    ResolveWithMapText(text, map_text.str());
}

} // namespace Kite::CrashHandler
