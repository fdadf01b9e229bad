#pragma once
// The built data set as the program sees it, for the data lint: the files of the two paks (or of the loose
// folders), read through the pak layer the program reads through, with the lookups the code does (a picture
// named without its extension, a sound by any of its extensions) and a record of every file some lookup reached,
// so that files nothing refers to can be listed. Every miss is collected, never thrown, so one run reports all.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

class PakInterface;

namespace data_test {

class DataSet {
public:
    // The paks main.pak and xml.pak of the folder (loose = false), or its loose folders data/ and xml/.
    DataSet(const std::filesystem::path& folder, bool loose);
    ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // Every file, as "data/a/b.png" (forward slashes, as stored otherwise).
    const std::vector<std::string>& files() const { return files_; }
    bool has(const std::string& name) const;
    std::optional<std::string> read(const std::string& name);

    // A parsed document; a miss (missing, malformed or, when asked, without its UTF-8 byte order mark) is reported
    // and answers an empty document.
    const pugi::xml_document& document(const std::string& name, bool require_bom = true);

    // The file a picture path names: as written when it has an extension, else the first of the image readers'
    // extensions that exists. Marks it referenced; "" when none.
    std::string resolve_image(const std::string& path);
    // The link file ("<path without extension>.ilnk") that makes the picture a rectangle of a shared texture, when
    // there is one; its texture must hold the rectangle. Marks both referenced; "" when there is no link.
    std::string resolve_link(const std::string& path);
    // A button's picture set (path + "_normal", "_active", "_selected", "_disabled"; the base path itself stands
    // in for a missing "_normal"): true when its normal picture is there; marks what is there.
    bool resolve_button(const std::string& path);
    // The same for a sound (".wav", ".ogg", ".mp3", ".au").
    std::string resolve_sound(const std::string& path);
    // A picture's size (a link's: its rectangle's), or nothing when it does not decode.
    std::optional<std::pair<int, int>> image_size(const std::string& file);

    void reference(const std::string& name) { referenced_.insert(name); }
    const std::set<std::string>& referenced() const { return referenced_; }

    void miss(const std::string& what) { misses_.push_back(what); }
    const std::vector<std::string>& misses() const { return misses_; }

private:
    std::unique_ptr<PakInterface> pak_;
    std::filesystem::path previous_folder_;
    std::filesystem::path empty_folder_;
    std::vector<std::string> files_;
    std::set<std::string> file_set_;
    std::set<std::string> referenced_;
    std::vector<std::string> misses_;
    std::vector<std::pair<std::string, std::unique_ptr<pugi::xml_document>>> documents_;
    std::map<std::string, std::pair<int, int>> link_sizes_;
};

// "a; b;c " as the code splits lists: at ';', each piece trimmed, empty pieces dropped.
std::vector<std::string> split_list(const std::string& text);

} // namespace data_test
