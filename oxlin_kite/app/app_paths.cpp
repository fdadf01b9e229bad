// The game's file names and the profile-file copy from the older profile folder.
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/app_paths_testing.h"

#include <mutex>

#include "appframework/pak/damaged_data.h"
#include "appframework/pak/pak_interface.h"
#include "oxlin/core/log.h"
#include "oxlin/files/file_system.h"
#include "kite_base/config/skin_settings.h"
#include "kite_base/xml/xml_value_map.h"
#include "oxlin/utils/path_utils.h"
#include "oxlin/utils/plain_names.h"
#include "platform/files/paths.h"
#include "platform/win32.h"

namespace oxlin::kite {

namespace {

// The fallback for a publisher name that is_plain_name refuses, used by both set_publisher_name
// and profiles_dir. app_config.cpp spells the same text in its own literals, so a change here does
// not reach it.
constexpr const char* default_publisher_name = "oxlinworks";

// One lock guards every name here. For most strings an empty value means "not computed yet";
// profiles and legacy carry a flag instead, and publisher_name is set from outside rather than
// computed.
struct KeptNames {
    std::mutex lock;
    std::string publisher_folder;
    std::string language;
    std::string publisher_name;
    bool profiles_made = false;
    std::string profiles;
    bool legacy_made = false;
    std::string legacy;
    std::string skin;
    std::string scores;
    std::string items;
    std::string skills;
};

// The table is built at the first call, so the names can be asked for whatever order the units are
// initialised in.
KeptNames& kept()
{
    static KeptNames names;
    return names;
}

constexpr const char* folder_document = "/publisher.xml";
constexpr const char* language_id_document = "/language_id.xml";

// The value of one key of a small document of the data root, read again while it is empty.
std::string kept_value(std::string KeptNames::*slot, const char* document, const char* key)
{
    KeptNames& k = kept();
    // The lock is held while the document is read, so two threads do not load it at once. It is
    // not recursive: nothing called below may take it again, and data_root() does not.
    std::lock_guard<std::mutex> guard(k.lock);
    if ((k.*slot).empty()) {
        const XmlValueMap map((data_root() + document).c_str());
        k.*slot = map.get_string(key);
    }
    // The copy for the caller is made before the guard releases the lock.
    return k.*slot;
}

// The caller builds the name at every call, but only the first one that is not empty is stored. If
// the skin language changes from "en" to "de" after the first call, language_skin_path() still
// answers "xml/en/skin_en.xml".
std::string kept_name(std::string KeptNames::*slot, const std::string& made)
{
    KeptNames& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    if ((k.*slot).empty())
        k.*slot = made;
    return k.*slot;
}

// A folder of that name counts as existing too, and a path whose attributes cannot be read counts
// as missing.
bool exists_on_disk(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Copies through a temporary file beside the target, so that an interrupted copy never leaves a truncated file
// that would hide the old one from the next start; the rename never replaces a file that appeared meanwhile.
void copy_without_overwrite(const std::string& from, const std::string& to)
{
    // CopyFileA does not make folders, and the profiles folder may not exist yet.
    oxlin::create_parent_directories(to.c_str());
    const std::string temporary = to + ".copy";
    // FALSE lets the copy replace a temporary file left behind by an interrupted run; otherwise
    // that leftover would block every later attempt.
    if (!CopyFileA(from.c_str(), temporary.c_str(), FALSE)) {
        DeleteFileA(temporary.c_str());
        return;
    }
    if (!MoveFileA(temporary.c_str(), to.c_str()))
        DeleteFileA(temporary.c_str());
}

} // namespace

const std::string& data_root()
{
    static const std::string root = "xml";
    return root;
}

std::string publisher_folder() { return kept_value(&KeptNames::publisher_folder, folder_document, "path/@folder"); }

std::string language_id() { return kept_value(&KeptNames::language, language_id_document, "language/@lang"); }

// Reads both documents afresh, without the kept values or the lock, and stops at the first damaged
// one, the publisher document being tested first.
void check_data_root_documents()
{
    for (const char* document : {folder_document, language_id_document}) {
        const std::string path = data_root() + document;
        const XmlValueMap map(path.c_str());
        // A document that does not load at all passes here; only one that loads without being
        // whole stops the start.
        if (map.loaded() && !map.whole()) {
            const std::string message = Kite::damaged_document_message(path, "it is not a whole XML document");
            error_log << message << std::endl;
            throw Kite::DamagedGameData(message);
        }
    }
}

void set_publisher_name(const std::string& name)
{
    // The name is a folder of the player's files: one that is empty or could lead elsewhere is replaced.
    std::lock_guard<std::mutex> guard(kept().lock);
    // A later call changes publisher_name() but not the folder that profiles_dir() has already
    // kept.
    kept().publisher_name = is_plain_name(name) ? name : std::string(default_publisher_name);
}

// Empty until set_publisher_name has run, since the default is applied there and in
// profiles_dir(), not here.
const std::string& publisher_name()
{
    std::lock_guard<std::mutex> guard(kept().lock);
    return kept().publisher_name;
}

const std::string& profiles_dir()
{
    KeptNames& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    if (!k.profiles_made) {
        // Never the root of the file system: without the application-data folder of the product the per-user
        // root stands in, and without a publisher the default one.
        std::string base = Kite::GetRoamingAppDataPath();
        if (base.empty())
            base = platform::user_root() + "/";
        const std::string publisher = is_plain_name(k.publisher_name) ? k.publisher_name : default_publisher_name;
        k.profiles = base + publisher + "/profiles";
        k.profiles_made = true;
    }
    return k.profiles;
}

const std::string& legacy_profiles_dir()
{
    KeptNames& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    if (!k.legacy_made) {
        // No publisher level here: for a root "R/" this is "R/profiles", against
        // "R/oxlinworks/profiles" for the default publisher.
        k.legacy = Kite::GetRoamingAppDataPath() + "profiles";
        k.legacy_made = true;
    }
    return k.legacy;
}

// The test runs at every call, not once: a file deleted from the new folder is copied again while
// the old one remains. Both folder functions take the lock, so this must not be called with it
// held.
std::string migrated_profile_file(const std::string& file_name)
{
    const std::string target = profiles_dir() + "/" + file_name;
    const std::string old = legacy_profiles_dir() + "/" + file_name;
    if (!exists_on_disk(target) && exists_on_disk(old))
        copy_without_overwrite(old, target);
    // The new path is returned even when neither file exists or the copy failed, so a caller must
    // be ready for a missing file.
    return target;
}

std::string users_id_path() { return migrated_profile_file("users.id"); }
std::string last_logged_user_path() { return migrated_profile_file("last_logged_user.dat"); }
std::string high_scores_path(const std::string& name) { return migrated_profile_file(name + ".hs"); }

std::string saved_games_dir(const std::string& folder) { return folder + "/saved_games"; }

// Built from language_id(), not the skin language, and not kept as a whole: while the language is
// empty the answer is "xml/properties_.xml", and once it reads "en" it becomes
// "xml/properties_en.xml".
std::string language_property_path() { return data_root() + "/properties_" + language_id() + ".xml"; }
std::string default_property_path() { return data_root() + "/properties" + ".xml"; }

// The skin language must be set before the first call. With an empty one the path would be
// "xml//skin_.xml", which is not empty itself and would therefore be kept.
std::string language_skin_path()
{
    const std::string language = skin_language();
    return kept_name(&KeptNames::skin, data_root() + "/" + language + "/skin_" + language + ".xml");
}

std::string default_scores_path()
{
    const std::string language = skin_language();
    return kept_name(&KeptNames::scores, data_root() + "/" + language + "/default_scores_" + language + ".xml");
}

std::string items_path() { return kept_name(&KeptNames::items, data_root() + "/locations/items.xml"); }
std::string skills_path() { return kept_name(&KeptNames::skills, data_root() + "/locations/skills.xml"); }

// Built at each call, since the name varies; one slot could hold only a single location.
std::string location_document_path(const std::string& name) { return data_root() + "/locations/" + name + ".xml"; }
std::string location_quests_path(const std::string& name) { return data_root() + "/locations/" + name + "_quests.xml"; }

PakInterface* pak_interface() { return get_pak_interface(); }

bool pak_file_exists(const std::string& path)
{
    // When there is a pak interface its answer is final; the direct disk test serves only a
    // process without one.
    if (PakInterface* pak = pak_interface())
        return pak->FileExists(path.c_str());
    return exists_on_disk(path);
}

namespace testing {

// Clearing a string is enough for kept_value and kept_name to compute it again, while the two
// profile folders also need their flags lowered. A name added to KeptNames must be reset here as
// well.
void reset_app_paths()
{
    KeptNames& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    k.publisher_folder.clear();
    k.language.clear();
    k.publisher_name.clear();
    k.profiles_made = false;
    k.profiles.clear();
    k.legacy_made = false;
    k.legacy.clear();
    k.skin.clear();
    k.scores.clear();
    k.items.clear();
    k.skills.clear();
}

} // namespace testing

} // namespace oxlin::kite
