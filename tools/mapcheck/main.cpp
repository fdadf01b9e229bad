// mapcheck: holds the maps of the code (README.md, ARCHITECTURE.md, tests/README.md, the layers' README.md) to the
// code.
//   mapcheck docs <source folder>                 every path a map names exists; every "`name` in `file`",
//                                                 "`name` (`file`)" and "`folder` (`name`, ...)" holds; each
//                                                 layer README's rooms are its folders and name what lies in them;
//                                                 ARCHITECTURE.md's room lists are the layers' folders
//   mapcheck linux <source folder> <layer>...     the files of the given layers that include a Linux, POSIX or
//                                                 compiler-private header are the ones "Where Linux is" names
// Each finding is printed as "<map>:<line>: <what>"; the status is 1 when there is any.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kLayerReadmes[] = {"platform", "appframework", "animation", "oxlin_kite", "game"};

struct Token {
    std::string text;
    size_t pos = 0; // of the opening backtick in the block's text
};

// A paragraph, a list item with its continuation lines, or a heading; `scope` is the folder the heading above it
// names, relative to the map's own folder ("" when none).
struct Block {
    std::string text;
    int line = 0;
    bool bullet = false;
    bool heading = false;
    int indent = 0;
    std::string scope;
    std::string section; // the text of the last "##" heading
    std::vector<Token> tokens;
};

int findings = 0;
int paths_checked = 0, pairs_checked = 0, names_checked = 0;

void report(const std::string& map, int line, const std::string& what)
{
    std::cout << map << ":" << line << ": " << what << "\n";
    ++findings;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<Token> backticked(const std::string& text)
{
    std::vector<Token> tokens;
    size_t at = 0;
    while ((at = text.find('`', at)) != std::string::npos) {
        size_t end = text.find('`', at + 1);
        if (end == std::string::npos)
            break;
        tokens.push_back({text.substr(at + 1, end - at - 1), at});
        at = end + 1;
    }
    return tokens;
}

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::vector<Block> read_blocks(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<Block> blocks;
    std::string line;
    int number = 0;
    bool open = false;
    bool fence = false;
    std::string scope, section;
    auto close = [&] {
        if (open)
            blocks.back().tokens = backticked(blocks.back().text);
        open = false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            close();
            fence = !fence;
            continue;
        }
        if (fence)
            continue;
        std::string t = trim(line);
        int indent = static_cast<int>(line.find_first_not_of(' '));
        if (t.empty()) {
            close();
            continue;
        }
        if (t[0] == '#') {
            close();
            Block b;
            b.text = t;
            b.line = number;
            b.heading = true;
            b.tokens = backticked(t);
            scope.clear();
            for (const Token& token : b.tokens)
                if (!token.text.empty() && token.text.back() == '/')
                    scope = token.text;
            if (t.rfind("## ", 0) == 0)
                section = t.substr(3);
            b.scope = scope;
            b.section = section;
            blocks.push_back(b);
            continue;
        }
        bool bullet = t.rfind("- ", 0) == 0 || std::regex_match(t, std::regex(R"(\d+\. .*)"));
        // An indented line after a blank one is a code sample.
        if (!open && !bullet && indent >= 4)
            continue;
        if (bullet || !open) {
            close();
            Block b;
            b.line = number;
            b.bullet = bullet;
            b.indent = indent;
            b.scope = scope;
            b.section = section;
            b.text = bullet ? t.substr(t.find(' ') + 1) : t;
            blocks.push_back(b);
            open = true;
        } else {
            blocks.back().text += " " + t;
        }
    }
    close();
    return blocks;
}

// The tree's files and folders, relative to the source folder, without the build folders and the repository's own.
struct Tree {
    fs::path root;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::map<std::string, std::string> texts;

    explicit Tree(const fs::path& top) : root(top)
    {
        for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
            std::string rel = fs::relative(it->path(), top).generic_string();
            std::string name = it->path().filename().string();
            if (it->is_directory()) {
                if (name == ".git" || (it.depth() == 0 && name == "build") || name.rfind("build-", 0) == 0) {
                    it.disable_recursion_pending();
                    continue;
                }
                folders.push_back(rel + "/");
            } else {
                files.push_back(rel);
            }
        }
    }

    bool exists(const std::string& rel) const
    {
        if (rel.empty())
            return true;
        std::error_code ec;
        return fs::exists(root / rel, ec);
    }

    const std::string& text(const std::string& rel)
    {
        auto found = texts.find(rel);
        if (found == texts.end())
            found = texts.emplace(rel, read_file(root / rel)).first;
        return found->second;
    }

    // Files and folders under `within` (relative, "" for all, ending in "/") whose path ends in "/" + `tail`.
    std::vector<std::string> ending_in(const std::string& tail, const std::string& within) const
    {
        std::vector<std::string> found;
        const bool folder = !tail.empty() && tail.back() == '/';
        for (const std::string& path : folder ? folders : files) {
            if (path.rfind(within, 0) != 0 || path.size() < tail.size())
                continue;
            if (path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
                continue;
            if (path.size() == tail.size() || path[path.size() - tail.size() - 1] == '/')
                found.push_back(path);
        }
        return found;
    }
};

bool is_source_name(const std::string& t)
{
    static const std::regex source(R"([A-Za-z0-9_.+-]+\.(h|hpp|cpp|cc|c|cmake|md))");
    return std::regex_match(t, source) && t[0] != '.';
}

// Expands one "{a,b}" group.
std::vector<std::string> expand(const std::string& t)
{
    size_t open = t.find('{');
    size_t close = t.find('}', open);
    if (open == std::string::npos || close == std::string::npos)
        return {t};
    std::vector<std::string> out;
    std::string inner = t.substr(open + 1, close - open - 1);
    std::stringstream parts(inner);
    std::string part;
    while (std::getline(parts, part, ','))
        out.push_back(t.substr(0, open) + part + t.substr(close + 1));
    return out;
}

// A token that names a place of the tree: a path with a "/", or a source file's name. Paths of the build, of the
// run time (placeholders, variables, home) and commands are not.
bool is_path(const std::string& t)
{
    if (t.empty() || t.find_first_of(" \"'=|$~:,;()…") != std::string::npos || t[0] == '-' || t[0] == '.' ||
        t[0] == '_')
        return false;
    if (t.rfind("build/", 0) == 0 || t[0] == '<' || t[0] == '/')
        return false;
    return t.find('/') != std::string::npos || is_source_name(t);
}

// The literal part of a path up to its first placeholder or wildcard (a folder), or the whole path.
std::string literal_part(const std::string& t)
{
    size_t wild = t.find_first_of("<*");
    if (wild == std::string::npos)
        return t;
    size_t slash = t.rfind('/', wild);
    return slash == std::string::npos ? std::string() : t.substr(0, slash + 1);
}

// Where a path named in a map lies: from the source folder, from the map's folder and the heading's folder, else
// anywhere within the map's reach whose path ends so.
std::vector<std::string> resolve(Tree& tree, const std::string& token, const std::string& map_dir,
                                 const std::string& scope)
{
    std::string t = literal_part(token);
    if (t.empty())
        return {""};
    std::string rel = t;
    std::string base = map_dir;
    while (rel.rfind("../", 0) == 0) {
        rel = rel.substr(3);
        base = fs::path(base).parent_path().parent_path().generic_string();
        if (!base.empty())
            base += "/";
    }
    for (const std::string& candidate : {base + scope + rel, base + rel, rel})
        if (tree.exists(candidate))
            return {candidate};
    std::vector<std::string> found = tree.ending_in(rel, map_dir);
    // A file's bare name may be a test's or a tool's beside the layer.
    if (found.empty() && rel.find('/') == std::string::npos)
        found = tree.ending_in(rel, "");
    return found;
}

std::string last_name(std::string n)
{
    size_t paren = n.find('(');
    if (paren != std::string::npos)
        n = n.substr(0, paren);
    size_t scope = n.rfind("::");
    if (scope != std::string::npos)
        n = n.substr(scope + 2);
    return n;
}

bool is_identifier(const std::string& n)
{
    static const std::regex identifier(R"([A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_~][A-Za-z0-9_]*)*(\(\))?)");
    return std::regex_match(n, identifier);
}

bool has_word(const std::string& text, const std::string& word)
{
    auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    size_t at = 0;
    while ((at = text.find(word, at)) != std::string::npos) {
        bool left = at == 0 || !ident(text[at - 1]);
        bool right = at + word.size() >= text.size() || !ident(text[at + word.size()]);
        if (left && right)
            return true;
        at += word.size();
    }
    return false;
}

// Whether `name` occurs as a word in the file, or in some file of the folder.
bool occurs_in(Tree& tree, const std::string& name, const std::string& place)
{
    std::string word = last_name(name);
    if (place.empty() || place.back() != '/')
        return has_word(tree.text(place), word);
    for (const std::string& file : tree.files)
        if (file.rfind(place, 0) == 0 && has_word(tree.text(file), word))
            return true;
    return false;
}

bool occurs_in_any(Tree& tree, const std::string& name, const std::vector<std::string>& places)
{
    return std::any_of(places.begin(), places.end(), [&](const std::string& p) { return occurs_in(tree, name, p); });
}

// The first-level folders of a layer that hold a room (a CMakeLists.txt of their own, or under them).
std::set<std::string> rooms_of(const Tree& tree, const std::string& folder)
{
    std::set<std::string> rooms;
    for (const std::string& file : tree.files) {
        if (file.rfind(folder, 0) != 0)
            continue;
        std::string rest = file.substr(folder.size());
        size_t slash = rest.find('/');
        if (slash != std::string::npos && fs::path(rest).filename() == "CMakeLists.txt")
            rooms.insert(rest.substr(0, slash + 1));
    }
    return rooms;
}

std::string joined(const std::set<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "(none)" : out;
}

void compare_rooms(const std::string& map, int line, const std::string& what, const std::set<std::string>& listed,
                   const std::set<std::string>& actual)
{
    std::set<std::string> missing, extra;
    std::set_difference(actual.begin(), actual.end(), listed.begin(), listed.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(listed.begin(), listed.end(), actual.begin(), actual.end(), std::inserter(extra, extra.end()));
    if (!missing.empty())
        report(map, line, what + " leaves out the rooms " + joined(missing));
    if (!extra.empty())
        report(map, line, what + " lists " + joined(extra) + ", which are not rooms");
}

void check_paths_and_pairs(Tree& tree, const std::string& map, const std::string& map_dir,
                           const std::vector<Block>& blocks)
{
    static const std::regex link(R"(\]\(([^)#\s]+)(#[^)]*)?\))");
    for (const Block& b : blocks) {
        for (std::sregex_iterator it(b.text.begin(), b.text.end(), link), end; it != end; ++it) {
            std::string target = (*it)[1];
            if (target.find("://") != std::string::npos)
                continue;
            std::string base = map_dir;
            if (!tree.exists(fs::path(base + target).lexically_normal().generic_string()))
                report(map, b.line, "the link " + target + " leads nowhere");
        }
        std::vector<std::vector<std::string>> places(b.tokens.size());
        for (size_t i = 0; i < b.tokens.size(); ++i) {
            const std::string& t = b.tokens[i].text;
            if (!is_path(t))
                continue;
            for (const std::string& one : expand(t)) {
                std::vector<std::string> found = resolve(tree, one, map_dir, b.scope);
                ++paths_checked;
                if (found.empty())
                    report(map, b.line, "`" + one + "` is not in the tree");
                places[i].insert(places[i].end(), found.begin(), found.end());
            }
        }
        // "`name` in `file`", "`name` (`file`...", "`folder` (`name`, `name`)".
        for (size_t i = 0; i + 1 < b.tokens.size(); ++i) {
            const Token& a = b.tokens[i];
            const Token& c = b.tokens[i + 1];
            size_t after = a.pos + a.text.size() + 2;
            std::string between = b.text.substr(after, c.pos - after);
            if (!places[i + 1].empty() && is_identifier(a.text) && (between == " in " || between == " (")) {
                if (between == " (") {
                    char next = c.pos + c.text.size() + 2 < b.text.size() ? b.text[c.pos + c.text.size() + 2] : ')';
                    if (std::string(")):,;").find(next) == std::string::npos)
                        continue;
                }
                ++pairs_checked;
                if (!occurs_in_any(tree, a.text, places[i + 1]))
                    report(map, b.line, "`" + a.text + "` is not in `" + c.text + "`");
            }
            // Only a folder of two parts or more: a list of folders before the parenthesis shares it.
            const std::string& f = a.text;
            if (!places[i].empty() && between == " (" && f.back() == '/' && f.find('/') + 1 < f.size()) {
                size_t close = b.text.find(')', c.pos);
                std::string inside = b.text.substr(c.pos, close == std::string::npos ? 0 : close - c.pos);
                static const std::regex names(R"(`[A-Za-z_][A-Za-z0-9_:]*`(, `[A-Za-z_][A-Za-z0-9_:]*`)*)");
                if (!std::regex_match(inside, names))
                    continue;
                for (size_t j = i + 1; j < b.tokens.size() && b.tokens[j].pos < close; ++j, ++pairs_checked)
                    if (!occurs_in_any(tree, b.tokens[j].text, places[i]))
                        report(map, b.line, "`" + b.tokens[j].text + "` is not in `" + a.text + "`");
            }
        }
    }
}

// A layer README: its rooms (list items that start with a folder, headings that name one) are the layer's rooms;
// every class or function a room's item names lies in that room.
void check_layer_readme(Tree& tree, const std::string& layer, const std::vector<Block>& blocks)
{
    const std::string map = layer + "/README.md";
    const std::string folder = layer + "/";
    std::set<std::string> listed;
    std::map<std::string, std::set<std::string>> listed_under;
    for (const Block& b : blocks) {
        if (b.heading) {
            if (!b.scope.empty())
                listed.insert(b.scope.substr(0, b.scope.find('/') + 1));
            continue;
        }
        if (!b.bullet || b.tokens.empty() || b.tokens[0].pos != 0 || b.tokens[0].text.back() != '/')
            continue;
        const std::string room = b.scope + b.tokens[0].text;
        if (b.scope.empty())
            listed.insert(room.substr(0, room.find('/') + 1));
        else
            listed_under[b.scope].insert(b.tokens[0].text.substr(0, b.tokens[0].text.find('/') + 1));
        for (size_t i = 1; i < b.tokens.size(); ++i) {
            const std::string& t = b.tokens[i].text;
            if (!is_identifier(t) || t.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_(") == std::string::npos ||
                tree.exists(t))
                continue;
            // A name the item gives as another room's ("`x` (`other/file.h`)") is held by the pair check.
            if (i + 1 < b.tokens.size()) {
                size_t after = b.tokens[i].pos + t.size() + 2;
                std::string between = b.text.substr(after, b.tokens[i + 1].pos - after);
                if ((between == " (" || between == " in ") && is_path(b.tokens[i + 1].text))
                    continue;
            }
            ++names_checked;
            if (!occurs_in(tree, t, folder + room))
                report(map, b.line, "`" + t + "` is not in " + folder + room);
        }
    }
    compare_rooms(map, 1, "the room list", listed, rooms_of(tree, folder));
    for (const auto& [scope, rooms] : listed_under)
        compare_rooms(map, 1, "the list of " + scope, rooms, rooms_of(tree, folder + scope));
}

// ARCHITECTURE.md's "Rooms, layer by layer": each layer's paragraph (and the items under it) names its rooms.
void check_architecture_rooms(Tree& tree, const std::vector<Block>& blocks)
{
    std::string layer;
    int line = 0;
    std::set<std::string> listed;
    auto finish = [&] {
        if (!layer.empty())
            compare_rooms("ARCHITECTURE.md", line, "the rooms of " + layer, listed, rooms_of(tree, layer));
        layer.clear();
        listed.clear();
    };
    for (const Block& b : blocks) {
        if (b.section.rfind("Rooms, layer by layer", 0) != 0 || b.heading) {
            finish();
            continue;
        }
        if (!b.bullet) {
            finish();
            if (b.tokens.empty() || b.tokens[0].pos != 0 || !tree.exists(b.tokens[0].text) ||
                rooms_of(tree, "").count(b.tokens[0].text) == 0)
                continue;
            layer = b.tokens[0].text;
            line = b.line;
        }
        if (layer.empty())
            continue;
        for (size_t i = b.bullet ? 0 : 1; i < b.tokens.size(); ++i) {
            const std::string& t = b.tokens[i].text;
            if (t.empty() || t.back() != '/' || t.find(' ') != std::string::npos)
                continue;
            for (const std::string& one : expand(t))
                listed.insert(one.substr(0, one.find('/') + 1));
        }
    }
    finish();
}

int check_docs(const fs::path& top)
{
    Tree tree(top);
    for (const std::string map : {"README.md", "ARCHITECTURE.md"}) {
        std::vector<Block> blocks = read_blocks(top / map);
        check_paths_and_pairs(tree, map, "", blocks);
        if (map == "ARCHITECTURE.md")
            check_architecture_rooms(tree, blocks);
    }
    check_paths_and_pairs(tree, "tests/README.md", "tests/", read_blocks(top / "tests/README.md"));
    for (const char* layer : kLayerReadmes) {
        std::vector<Block> blocks = read_blocks(top / layer / "README.md");
        check_paths_and_pairs(tree, std::string(layer) + "/README.md", std::string(layer) + "/", blocks);
        check_layer_readme(tree, layer, blocks);
    }
    std::cout << "mapcheck: " << paths_checked << " paths, " << pairs_checked << " name-in-file pairs and "
              << names_checked << " names of rooms checked; " << (findings == 0 ? "the maps hold" : "findings above")
              << "\n";
    return findings == 0 ? 0 : 1;
}

// The headers only platform/ may include: POSIX's and Linux's own, the libraries it wraps, and the compiler's ABI.
bool is_linux_header(const std::string& h)
{
    static const std::regex linux_header(
        R"((sys|linux|asm|bits|netinet|arpa|net|X11|GL|EGL|AL|SDL2|freetype|fontconfig|elfutils|alsa)/.*|)"
        R"(SDL.*\.h|ft2build\.h|dwarf\.h|libdw\.h|)"
        R"((unistd|fcntl|dirent|dlfcn|poll|pthread|pwd|grp|spawn|signal|ucontext|malloc|elf|link|execinfo|iconv|)"
        R"(utime|termios|sched|semaphore|syslog|netdb|glob|fnmatch|libgen|strings|mntent|err|features|endian|)"
        R"(byteswap|aio|mqueue|wordexp|ftw|langinfo|cxxabi)\.h)");
    return std::regex_match(h, linux_header);
}

int check_linux(const fs::path& top, const std::vector<std::string>& layers)
{
    Tree tree(top);
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::map<std::string, std::string> in_code; // file -> the first such header
    for (const std::string& file : tree.files) {
        std::string first = file.substr(0, file.find('/'));
        if (std::find(layers.begin(), layers.end(), first) == layers.end() || first == "platform")
            continue;
        static const std::regex source(R"(.*\.(c|cc|cpp|h|hpp))");
        if (!std::regex_match(file, source))
            continue;
        std::istringstream lines(tree.text(file));
        std::string line;
        std::smatch m;
        while (std::getline(lines, line))
            if (std::regex_search(line, m, include) && is_linux_header(m[1])) {
                in_code.emplace(file, m[1]);
                break;
            }
    }
    std::map<std::string, int> in_map;
    for (const Block& b : read_blocks(top / "ARCHITECTURE.md")) {
        if (b.section != "Where Linux is")
            continue;
        for (const Token& t : b.tokens) {
            if (!is_path(t.text))
                continue;
            for (const std::string& place : resolve(tree, t.text, "", ""))
                if (place.rfind("platform/", 0) != 0 && place.back() != '/')
                    in_map.emplace(place, b.line);
        }
    }
    for (const auto& [file, header] : in_code)
        if (!in_map.count(file))
            report("ARCHITECTURE.md", 0,
                   file + " includes <" + header +
                       ">: only platform/ includes Linux headers, or \"Where Linux is\" "
                       "names the file among its exceptions");
    for (const auto& [file, line] : in_map)
        if (!in_code.count(file))
            report("ARCHITECTURE.md", line, "\"Where Linux is\" names " + file + ", which includes no Linux header");
    if (findings == 0)
        std::cout << "mapcheck: " << in_code.size()
                  << " files above platform/ include Linux headers, as the map says\n";
    return findings == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "docs")
        return check_docs(argv[2]);
    if (argc >= 4 && std::string(argv[1]) == "linux")
        return check_linux(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    std::cerr << "usage: mapcheck docs <source folder> | mapcheck linux <source folder> <layer>...\n";
    return 2;
}
