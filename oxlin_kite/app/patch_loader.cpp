// Loading the patches at start-up: every patch archive joins the pak layer, the patches whose game version fits
// are registered, and the XML documents they carry become overlays of the base documents of the same file name.
#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <pugixml.hpp>

#include "appframework/pak/pak_interface.h"
#include "oxlin/core/log.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/app/patch_store.h"
#include "oxlin_kite/app/patches.h"
#include "kite_base/files/application_paths.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "oxlin/utils/ansi_text.h"
#include "platform/core/case_folding.h"
#include "platform/win32.h"

namespace oxlin::kite::patches {

namespace {

using XmlIndex = std::map<std::string, std::vector<std::string>>;

// A folder inside an added archive is met twice (as the archive's entry and as a folder of the pak layer); one
// path listed twice would merge its overlay twice, so each path is listed once.
// File names compare without regard to case: the pak layer lists the documents of an archive in capitals, an
// archive's own listing as they were stored.
void add_to_index(XmlIndex& index, const std::string& name, const std::string& path)
{
    std::vector<std::string>& paths = index[platform::fold_case(name)];
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
        paths.push_back(path);
}

bool same_name(const std::string& a, const char* b) { return platform::fold_case(a) == platform::fold_case(b); }

std::string after_last_separator(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string extension_of(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The names of a folder's entries as find-first / find-next give them: through the pak layer when one is
// published (so folders inside added archives count), else from the disk.
struct Found {
    std::string name;
    bool folder = false;
};

std::vector<Found> list_folder(const std::string& pattern, bool through_paks)
{
    std::vector<Found> found;
    WIN32_FIND_DATAA data{};
    PakInterface* pak = through_paks ? get_pak_interface() : nullptr;
    HANDLE search =
        pak != nullptr ? pak->FindFirstFile(pattern.c_str(), &data) : FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        found.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (pak != nullptr ? pak->FindNextFile(search, &data) : FindNextFileA(search, &data));
    if (pak != nullptr)
        pak->FindClose(search);
    else
        FindClose(search);
    return found;
}

// The pak layer lists an archive's documents by their keys, in capitals; an overlay is looked up by the path a
// document is loaded by, which is the name the archive stored, and one document met twice (as an archive's entry
// and as a file of the pak layer) must be named alike. The relative name in the archive's own case, or as found
// for a loose file.
std::string stored_case(const std::string& path, const std::string& relative)
{
    const PakInterface* pak = get_pak_interface();
    if (pak == nullptr)
        return relative;
    const auto found = pak->entries().find(normalise_pak_name(path.c_str()));
    if (found == pak->entries().end() || found->second.name.size() < relative.size())
        return relative;
    return found->second.name.substr(found->second.name.size() - relative.size());
}

void index_xml_folder(const std::string& folder, const std::string& root, XmlIndex& index)
{
    for (const Found& entry : list_folder(folder + "\\*.*", true)) {
        if (entry.name == "." || entry.name == "..")
            continue;
        const std::string path = folder + "\\" + entry.name;
        if (entry.folder) {
            if (entry.name.find(".svn") == std::string::npos)
                index_xml_folder(path, root, index);
            continue;
        }
        if (!same_name(extension_of(entry.name), ".xml"))
            continue;
        std::string relative = path.substr(path.compare(0, root.size(), root) == 0 ? root.size() : 0);
        if (!relative.empty() && (relative[0] == '\\' || relative[0] == '/'))
            relative.erase(0, 1);
        relative = stored_case(path, relative);
        add_to_index(index, after_last_separator(relative), relative);
    }
}

std::string read_entry(PakInterface& pak, const std::string& name)
{
    std::string bytes;
    PakFile* file = pak.FOpen(name.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    char chunk[4096];
    for (int n; (n = pak.FRead(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    pak.FClose(file);
    return bytes;
}

// The archive alone, apart from the process-wide pak layer.
struct LoneArchive {
    explicit LoneArchive(const std::string& path) { opened = pak.AddPakFile(path); }
    PakInterface pak;
    bool opened = false;
};

// The stored name of the archive's "patch.dat", empty when it has none.
std::string find_patch_description(LoneArchive& archive)
{
    for (const auto& [key, entry] : archive.pak.entries())
        if (same_name(after_last_separator(entry.name), "patch.dat"))
            return entry.name;
    return std::string();
}

// "root/patch" attribute "game_version"; a description without one needs a game that does not exist.
double read_patch_game_version(const pugi::xml_document& description)
{
    const pugi::xml_node patch = description.first_element_by_path("root/patch");
    if (!patch || !patch.attribute("game_version"))
        return 1e9;
    return std::atof(patch.attribute("game_version").value());
}

// A downloaded archive is known by the id its server gave it (stored_id), whatever its description says.
void register_patch_description(const pugi::xml_document& description, const std::string& archive_path,
                                const std::string& language, const std::string& stored_id)
{
    const pugi::xml_node patch = description.first_element_by_path("root/patch");
    if (!patch)
        return;
    PatchRecord record;
    record.id = stored_id.empty() ? patch.attribute("id").value() : stored_id;
    record.patch_size = static_cast<std::uint32_t>(std::strtoul(patch.attribute("patch_size").value(), nullptr, 10));
    record.url = patch.attribute("url").value();
    record.name = ansi_to_wstring(patch.attribute(("name_" + language).c_str()).value());
    record.desc = ansi_to_wstring(patch.attribute(("desc_" + language).c_str()).value());
    if (!archive_path.empty()) {
        const std::string md5 = archive_hash(archive_path);
        if (!md5.empty()) {
            record.md5 = md5;
            record.file = after_last_separator(archive_path);
        }
    }
    register_installed_patch(record);
}

// Every ".xml" entry of the archive under its file name, with its stored path less the first folder.
void index_pak_xml_files(LoneArchive& archive, XmlIndex& index)
{
    for (const auto& [key, entry] : archive.pak.entries()) {
        const std::string file = after_last_separator(entry.name);
        if (!same_name(extension_of(file), ".xml"))
            continue;
        const std::size_t first = entry.name.find_first_of("\\/");
        add_to_index(index, file, first == std::string::npos ? entry.name : entry.name.substr(first + 1));
    }
}

// One archive: into the pak layer whatever its version, registered with its XML files when it fits. An archive
// the pak layer refuses is not added (false): it would stand in the layer's list of damaged game data. One the
// downloader stored is registered by its record even when its description is missing or asks for a newer game,
// so that it is known as installed and not downloaded again.
bool load_archive(const std::string& path, const std::string& hash_key, double version, const std::string& language,
                  XmlIndex& index, const StoredPatch* stored)
{
    LoneArchive archive(path);
    if (!archive.opened)
        return false;
    PakInterface* pak = get_pak_interface();
    if (pak == nullptr || !pak->AddPakFile(path)) {
        warning_log << "Cannot add the patch archive " << path << std::endl;
        return true;
    }
    const std::string stored_id = stored != nullptr ? stored->id : std::string();
    const auto register_stored = [&] {
        if (stored == nullptr)
            return;
        PatchRecord record;
        record.id = stored->id;
        record.patch_size = stored->size;
        record.md5 = stored->md5;
        record.file = stored->file;
        register_installed_patch(record);
    };
    const std::string description_name = find_patch_description(archive);
    const std::string text = description_name.empty() ? std::string() : read_entry(archive.pak, description_name);
    pugi::xml_document description;
    if (description_name.empty() || !description.load_buffer(text.data(), text.size()) ||
        !description.first_element_by_path("root/patch") || read_patch_game_version(description) > version) {
        register_stored();
        return true;
    }
    register_patch_description(description, hash_key, language, stored_id);
    index_pak_xml_files(archive, index);
    return true;
}

// The downloaded archives of the per-user patch folder, in name order, each checked before the pak layer sees
// it: within the bounds of all patches, the bytes its record in the store names (when the downloader stored it)
// and an archive the pak layer takes. One that fails is removed, so that no start reads it again; a download
// that was what the server sent and still no archive is remembered as refused, so that it is not fetched again.
void load_downloaded_archives(double version, const std::string& language, XmlIndex& index)
{
    const std::string folder = patch_folder();
    std::vector<std::string> names;
    for (const Found& entry : list_folder(folder + "*.pak", false))
        if (!entry.folder)
            names.push_back(entry.name);
    std::sort(names.begin(), names.end());

    const std::vector<StoredPatch> store = read_patch_store();
    std::vector<StoredPatch> kept;
    std::size_t archives = 0;
    std::uint64_t bytes = 0;
    for (const std::string& name : names) {
        const std::string path = folder + name;
        auto stored = std::find_if(store.begin(), store.end(),
                                   [&name](const StoredPatch& r) { return !r.refused && r.file == name; });
        std::error_code error;
        const std::uint64_t size = std::filesystem::file_size(path, error);
        std::string refusal;
        std::string md5;
        if (error)
            refusal = "cannot be read";
        else if (archives + 1 > max_patch_count || bytes + size > max_total_patch_bytes)
            refusal = "would take the patches past " + std::to_string(max_patch_count) + " archives or " +
                      std::to_string(max_total_patch_bytes) + " bytes";
        else if (stored != store.end() && stored->size != size)
            refusal = "is not the size that was downloaded";
        else if (md5 = file_md5(path); stored != store.end() && stored->md5 != md5)
            refusal = "is not what was downloaded (its MD5 differs)";
        if (refusal.empty()) {
            record_archive_hash(path, md5);
            if (load_archive(path, path, version, language, index, stored != store.end() ? &*stored : nullptr)) {
                ++archives;
                bytes += size;
                if (stored != store.end())
                    kept.push_back(*stored);
                continue;
            }
            refusal = "is no archive of this game";
            if (stored != store.end())
                kept.push_back({stored->id, std::string(), stored->size, stored->md5, true});
        }
        warning_log << "The patch archive " << path << " " << refusal << "; it is removed" << std::endl;
        DeleteFileA(path.c_str());
    }
    // Records of archives that are gone (withdrawn, or removed above) go with them; refusals stay.
    for (const StoredPatch& record : store)
        if (record.refused && std::none_of(kept.begin(), kept.end(),
                                           [&record](const StoredPatch& r) { return r.refused && r.id == record.id; }))
            kept.insert(kept.begin(), record);
    // Written only when a record changed, in any order: a start that finds everything as it was writes nothing.
    const auto key = [](const StoredPatch& r) { return std::tie(r.file, r.id, r.refused); };
    const auto by_key = [&key](const StoredPatch& a, const StoredPatch& b) { return key(a) < key(b); };
    std::vector<StoredPatch> before = store;
    std::sort(before.begin(), before.end(), by_key);
    std::sort(kept.begin(), kept.end(), by_key);
    if (!std::equal(kept.begin(), kept.end(), before.begin(), before.end(),
                    [&key](const StoredPatch& a, const StoredPatch& b) { return key(a) == key(b); }))
        write_patch_store(kept);
}

void index_patch_folders(const std::string& root, double version, XmlIndex& index)
{
    for (const Found& entry : list_folder(root + "*.*", true)) {
        if (!entry.folder || entry.name == "." || entry.name == ".." || entry.name.find(".svn") != std::string::npos)
            continue;
        const std::string folder = root + entry.name;
        kite::xml::PugiXmlNodeReader description;
        try {
            description.load(folder + "\\patch.dat");
        } catch (const std::exception& e) {
            warning_log << e.what() << std::endl;
            continue;
        }
        if (read_patch_game_version(description.document()) <= version)
            index_xml_folder(folder, root, index);
    }
}

} // namespace

void load_patches(const std::string& language)
{
    const double version = std::atof(App::patch_protocol_version);
    XmlIndex index;
    std::string program = process_path();
    while (!program.empty() && (program.back() == '/' || program.back() == '\\'))
        program.pop_back();
    index_xml_folder(program + "\\xml", program, index);

    load_downloaded_archives(version, language, index);
    // The patches shipped beside the program: their hashes are those of downloads of the same name, if any.
    const std::string user_folder = patch_folder();
    for (const Found& entry : list_folder("patches/*.pak", false)) {
        if (!entry.folder &&
            !load_archive("patches/" + entry.name, user_folder + entry.name, version, language, index, nullptr))
            warning_log << "The patch archive patches/" << entry.name << " is no archive of this game" << std::endl;
    }
    index_patch_folders("patches/", version, index);

    for (const auto& [name, paths] : index)
        for (std::size_t i = 1; i < paths.size(); ++i)
            kite::xml::PugiXmlNodeReader::add_overlay(paths[0], "patches/" + paths[i]);
}

} // namespace oxlin::kite::patches
