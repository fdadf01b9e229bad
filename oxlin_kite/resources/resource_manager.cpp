/*
 * Loads one resource group step by step through the framework's catalogue, counting as it goes,
 * and prefers localised paths for sounds and images. start_loading has to come first; load_next is
 * then called until it returns false. When no localised version is found, the plain path is used.
 */
#include "oxlin_kite/resources/resource_manager.h"

#include <cstdio>

#include "appframework/pak/pak_interface.h"
#include "appframework/resources/resource_image.h"
#include "oxlin/core/exception.h"
#include "oxlin/core/profiler.h"
#include "kite_base/files/application_paths.h"
#include "kite_base/files/directory_listing.h"

namespace oxlin::kite {

namespace {

void close_pak_file(PakFile* file)
{
    // Closing has to match the way p_fopen made the file: without a pak interface the PakFile
    // wraps a C file, and both are released here.
    if (PakInterface* pak = get_pak_interface()) {
        pak->FClose(file);
    } else {
        std::fclose(file->file);
        delete file;
    }
}

bool opens_for_reading(const std::string& path, const char* mode)
{
    PakFile* file = p_fopen(path.c_str(), mode);
    if (file == nullptr)
        return false;
    close_pak_file(file);
    return true;
}

// A loose file matches the path, or any extension of it when it has none.
bool disk_file_matches(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t separator = path.find_last_of("\\/");
    // A dot counts only after the last separator: "data.en/click" has no extension and is searched
    // as "data.en/click.*", while "data.en/click.ogg" is searched as it stands.
    const bool has_extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    const std::string pattern = has_extension ? path : path + ".*";
    DirectoryListing listing(pattern.c_str(), DirectoryListing::files);
    return listing.begin() != listing.end();
}

} // namespace

ResourceManager::ResourceManager(Kite::ResourceHost* app) : Kite::ResourceManager(app) {}

ResourceManager::~ResourceManager() = default;

bool ResourceManager::DoLoadImage(ImageRes* res) { return Kite::ResourceManager::DoLoadImage(res); }

bool ResourceManager::DoLoadFont(FontRes* res) { return Kite::ResourceManager::DoLoadFont(res); }

bool ResourceManager::DoLoadSound(SoundRes* res)
{
    const std::string localised = resource_local_path(res->path);
    // The disk search also finds a file for a path without extension, which opening by the exact
    // name would miss; the open then covers sounds inside archives.
    if (disk_file_matches(localised) || opens_for_reading(localised, "r"))
        res->path = localised;
    return Kite::ResourceManager::DoLoadSound(res);
}

void ResourceManager::start_loading(const std::string& group)
{
    ClearErrorState();
    StartLoadResources(group);
    loaded_ = 0;
    total_ = CountGroupResources(group);
}

bool ResourceManager::load_next()
{
    ProfileScope zone("ResourceManager::load_next()", false, false);
    if (LoadNextResource()) {
        ++loaded_;
        return true;
    }
    // LoadNextResource returns false both at the end of the group and after a failure. The error
    // state tells them apart, so that a failed group is not marked loaded.
    if (HadError()) {
        const std::string text = "Can't load resources" + GetErrorMessage();
        throw_runtime_error(
            SourceLocation{"src/oxlin/kite/ResourceManager", 72, "oxlin::kite::ResourceManager::load_next"},
            text.c_str());
    }
    MarkGroupLoaded(GetCurrentGroup());
    return false;
}

bool file_exists_in_paks_or_disk(const std::string& path) { return opens_for_reading(path, "r"); }

std::shared_ptr<Kite::Image> get_localised_image(const std::string& path)
{
    std::shared_ptr<Kite::Image> image = Kite::load_image_resource(resource_local_path(path));
    return image ? image : Kite::load_image_resource(path);
}

} // namespace oxlin::kite
