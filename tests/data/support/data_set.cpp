/*
 * Indexes a built data set, from two paks or from loose folders, and answers lookups against that
 * index. The constructor fills files_ and file_set_, moves the process's current directory and
 * publishes the pak interface; the destructor undoes both, so the lifetimes of two sets must not
 * overlap. The resolve functions turn a path into a stored name by testing candidates with has(),
 * and record what they find through reference(). resolve_link also leaves rectangle sizes in
 * link_sizes_, which image_size answers from afterwards.
 */
#include "tests/data/support/data_set.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "appframework/codecs/image_files.h"
#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_reader.h"

namespace data_test {

namespace {

// The extension with its dot, or "" when there is none. A dot before the last slash belongs to a
// folder: "a.b/c" gives "", "a.b/c.png" gives ".png".
std::string extension_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : path.substr(dot);
}

} // namespace

DataSet::DataSet(const std::filesystem::path& folder, bool loose) : pak_(std::make_unique<PakInterface>())
{
    previous_folder_ = std::filesystem::current_path();
    if (loose) {
        for (const char* top : {"data", "xml"}) {
            if (!std::filesystem::is_directory(folder / top)) {
                miss("the loose folder " + (folder / top).string() + " is missing");
                continue;
            }
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / top))
                if (entry.is_regular_file())
                    files_.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
        }
        // Changed only after the walk, because folder may be relative to the old directory. From
        // here the names in files_ open as they stand.
        std::filesystem::current_path(folder);
    } else {
        for (const char* pak : {"main.pak", "xml.pak"})
            if (!pak_->AddPakFile((folder / pak).string()))
                miss("the pak " + (folder / pak).string() + " does not open");
        for (const auto& [key, entry] : pak_->entries()) {
            std::string name = entry.name;
            std::replace(name.begin(), name.end(), '\\', '/');
            // Each archive also enters itself under its own name.
            if (name != "main.pak" && name != "xml.pak")
                files_.push_back(name);
        }
        // Nothing on the disk may stand in for what the paks lack.
        std::random_device seed;
        // The random suffix keeps runs that share the temp directory apart.
        empty_folder_ = std::filesystem::temp_directory_path() / ("data_lint_" + std::to_string(seed()));
        std::filesystem::create_directories(empty_folder_);
        std::filesystem::current_path(empty_folder_);
    }
    // Directory iteration has no fixed order, so sorting is what keeps files() the same from run
    // to run.
    std::sort(files_.begin(), files_.end());
    file_set_.insert(files_.begin(), files_.end());
    publish_pak_interface(pak_.get());
}

// The interface is withdrawn first, since pak_ is destroyed after this body. The current directory
// moves back before the removal because Windows refuses to delete a directory in use as one. In
// loose mode empty_folder_ is blank and nothing is deleted.
DataSet::~DataSet()
{
    publish_pak_interface(nullptr);
    std::filesystem::current_path(previous_folder_);
    if (!empty_folder_.empty())
        std::filesystem::remove_all(empty_folder_);
}

bool DataSet::has(const std::string& name) const { return file_set_.count(name) != 0; }

// The name must match an indexed one exactly, case included, before the pak layer is asked. An
// empty file gives an empty string, a missing one nullopt.
std::optional<std::string> DataSet::read(const std::string& name)
{
    Kite::PakReader file;
    if (!has(name) || !file.open(name))
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (int n; (n = file.read(buffer, 1, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// Each name is loaded once and failures are kept too, so a bad file is reported once however often
// it is asked for. require_bom therefore counts only on the first call for a name.
const pugi::xml_document& DataSet::document(const std::string& name, bool require_bom)
{
    for (const auto& [known, doc] : documents_)
        if (known == name)
            return *doc;
    auto doc = std::make_unique<pugi::xml_document>();
    reference(name);
    if (const std::optional<std::string> bytes = read(name)) {
        const pugi::xml_parse_result parsed = doc->load_buffer(bytes->data(), bytes->size());
        if (!parsed)
            miss(name + ": " + parsed.description() + " at byte " + std::to_string(parsed.offset));
        if (require_bom && bytes->rfind("\xEF\xBB\xBF", 0) != 0)
            miss(name + ": no UTF-8 byte order mark");
    } else {
        miss(name + " is missing");
    }
    // The vector may move its elements as it grows, but the documents stay put behind their
    // unique_ptr, so references handed out earlier remain valid until the set is destroyed.
    documents_.emplace_back(name, std::move(doc));
    return *documents_.back().second;
}

std::string DataSet::resolve_link(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const std::string link =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path) +
        ".ilnk";
    if (!has(link))
        return {};
    reference(link);
    const std::string text = read(link).value_or("");
    int x = 0, y = 0, w = 0, h = 0;
    std::string texture;
    std::size_t start = 0;
    // Handles LF and CRLF endings and a last line without either. Keys other than rect= and
    // texture= are skipped, and a repeated key overrides the earlier one.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("rect=", 0) == 0 && std::sscanf(line.c_str() + 5, "%d,%d,%d,%d", &x, &y, &w, &h) != 4)
            miss(link + ": the rectangle \"" + line + "\" is not four numbers");
        if (line.rfind("texture=", 0) == 0)
            texture = line.substr(8);
        start = end + 1;
    }
    // The texture lies in the link's folder, up-steps ("..\\") taking a folder off each.
    std::string folder = path.substr(0, slash == std::string::npos ? 0 : slash);
    // For path "data/ui/btn/ok" and texture "..\\shared.png", one round leaves folder "data/ui"
    // and texture "shared.png", so file becomes "data/ui/shared.png".
    while (texture.find("..\\") != std::string::npos && !folder.empty()) {
        texture.erase(0, 3);
        const std::size_t up = folder.rfind('/');
        folder = up == std::string::npos ? std::string() : folder.substr(0, up);
    }
    const std::string file = folder.empty() ? texture : folder + "/" + texture;
    const std::optional<std::pair<int, int>> size = has(file) ? image_size(file) : std::nullopt;
    if (!size) {
        miss(link + ": its texture " + file + " is missing");
        return {};
    }
    reference(file);
    // Touching the edge is allowed: in a texture 128 wide, x=64 with w=64 passes and w=65 does
    // not. Without a rect= line w and h are still 0, so that is reported here as well. The link is
    // returned either way.
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > size->first || y + h > size->second)
        miss(link + ": its rectangle lies outside " + file);
    link_sizes_[link] = {w, h};
    return link;
}

std::string DataSet::resolve_image(const std::string& path)
{
    // An image link stands for the picture before any file of that name.
    if (std::string link = resolve_link(path); !link.empty())
        return link;
    std::vector<std::string> candidates;
    if (!extension_of(path).empty())
        candidates.push_back(path);
    else
        for (const char* e : {".tga", ".jpg", ".gif", ".png", ".webp", ".wep", ".j2k", ".jp2"})
            candidates.push_back(path + e);
    // The first hit wins and is the only one marked: with both "a.tga" and "a.png" present, a
    // request for "a" leaves "a.png" unreferenced.
    for (const std::string& c : candidates)
        if (has(c)) {
            reference(c);
            return c;
        }
    return {};
}

bool DataSet::resolve_button(const std::string& path)
{
    bool normal = false;
    // No early exit, so that every look that exists gets marked, not just the normal one.
    for (const char* look : {"_normal", "_active", "_selected", "_disabled"}) {
        const bool there = !resolve_image(path + look).empty();
        normal = normal || (there && std::string(look) == "_normal");
    }
    // The base path is tried only when "_normal" is missing; otherwise it stays unmarked by this
    // call.
    return normal || !resolve_image(path).empty();
}

// Extensions are always appended, so path must come without one. The order of the list decides
// between several files.
std::string DataSet::resolve_sound(const std::string& path)
{
    for (const char* e : {".wav", ".ogg", ".mp3", ".au"})
        if (has(path + e)) {
            reference(path + e);
            return path + e;
        }
    return {};
}

std::optional<std::pair<int, int>> DataSet::image_size(const std::string& file)
{
    // A link's name is known here only after resolve_link has accepted it.
    if (const auto link = link_sizes_.find(file); link != link_sizes_.end())
        return link->second;
    std::unique_ptr<ImageLib::Image> image(ImageLib::GetImage(file, false));
    if (!image || image->pixels == nullptr)
        return std::nullopt;
    return std::make_pair(static_cast<int>(image->width), static_cast<int>(image->height));
}

std::vector<std::string> split_list(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further ';' find gives npos, which min turns into text.size(); start then
        // becomes size + 1 and the loop ends. Unclamped, end + 1 would wrap to 0 and start over.
        const std::size_t end = std::min(text.find(';', start), text.size());
        std::string piece = text.substr(start, end - start);
        const std::size_t first = piece.find_first_not_of(" \t\r\n");
        const std::size_t last = piece.find_last_not_of(" \t\r\n");
        if (first != std::string::npos)
            out.push_back(piece.substr(first, last - first + 1));
        start = end + 1;
    }
    return out;
}

} // namespace data_test
