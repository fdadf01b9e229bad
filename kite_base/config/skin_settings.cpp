/*
 * Holds one process-wide set of skin strings behind a single mutex. The public setters and getters
 * go through store and load, which take a pointer to the member, so the locking is written in one
 * place. Each call locks by itself, so two settings read one after the other may straddle a change
 * made by another thread.
 */
#include "kite_base/config/skin_settings.h"

#include <mutex>

namespace {

struct SkinSettings {
    std::mutex lock;
    std::string skin_path;
    std::string common_skin_path;
    std::string language;
    std::string text_path;
    std::string manifest_path = "properties/resources.xml";
    std::string manifest_override;
    std::string data_folder = "data/";
};

// Built on the first call, so the settings can be used even while other files' globals are still
// being initialised.
SkinSettings& settings()
{
    static SkinSettings instance;
    return instance;
}

// Loader threads read the language while the main thread may still set it.
void store(std::string SkinSettings::*field, const std::string& value)
{
    std::lock_guard<std::mutex> guard(settings().lock);
    settings().*field = value;
}

// Returns a copy made while the lock is held; a reference would let the caller read the string
// during a later store.
std::string load(std::string SkinSettings::*field)
{
    std::lock_guard<std::mutex> guard(settings().lock);
    return settings().*field;
}

} // namespace

void set_skin_path(const std::string& path) { store(&SkinSettings::skin_path, path); }
std::string skin_path() { return load(&SkinSettings::skin_path); }
void set_common_skin_path(const std::string& path) { store(&SkinSettings::common_skin_path, path); }
std::string common_skin_path() { return load(&SkinSettings::common_skin_path); }
void set_skin_language(const std::string& language) { store(&SkinSettings::language, language); }
std::string skin_language() { return load(&SkinSettings::language); }
void set_skin_text_path(const std::string& path) { store(&SkinSettings::text_path, path); }
std::string skin_text_path() { return load(&SkinSettings::text_path); }
void set_resource_manifest_path(const std::string& path) { store(&SkinSettings::manifest_path, path); }
std::string resource_manifest_path() { return load(&SkinSettings::manifest_path); }
void set_resource_manifest_override(const std::string& path) { store(&SkinSettings::manifest_override, path); }
std::string resource_manifest_override() { return load(&SkinSettings::manifest_override); }

void set_skin_data_folder(const std::string& folder)
{
    // The ending is settled on a local copy before storing, so a reader never sees an unfinished
    // folder. Only the last character is looked at: "a\b" becomes "a\b/".
    std::string value = folder;
    if (!value.empty() && value.back() == '\\')
        value.back() = '/';
    else if (!value.empty() && value.back() != '/') // an empty folder stays the program's own
        value += '/';
    store(&SkinSettings::data_folder, value);
}
std::string skin_data_folder() { return load(&SkinSettings::data_folder); }
