#pragma once
// The names of the files the game reads and writes: the data root of the XML documents, the publisher folder and
// the language named by two small documents there, the per-user profile folder (with the copy of files left in
// the older profile folder), the locations' documents, and the file-existence test that asks the pak layer first.
//
// Most names are computed once and kept for the run, as the table of each function says. The publisher folder and
// the language are read again while they are empty, so a document that appears later (a patch) is still found.
#include <string>

class PakInterface;

namespace oxlin::kite {

// "xml".
const std::string& data_root();
// "path/@folder" of data root + "/publisher.xml"; kept once not empty.
std::string publisher_folder();
// "language/@lang" of data root + "/language_id.xml"; kept once not empty.
std::string language_id();
// Both documents above, when there, read whole; else throws Kite::DamagedGameData naming the one that is not: the
// publisher folder or language read from half of one would put the player's profiles, or the skins, elsewhere.
// The readers above stay quiet, since the application is made with them before anything can be told.
void check_data_root_documents();

// The publisher's name, set at start-up to the publisher folder.
void set_publisher_name(const std::string& name);
const std::string& publisher_name();

// Application-data root + publisher name + "/profiles"; kept from the first call, so the publisher name must be
// set before.
const std::string& profiles_dir();
// Application-data root + "profiles", where earlier versions kept the profiles; kept.
const std::string& legacy_profiles_dir();

// Files under the profiles folder. When the file is missing there but present in the old profiles folder, it is
// copied over first (the old file stays); an existing file is never overwritten.
std::string users_id_path();
std::string last_logged_user_path();
std::string high_scores_path(const std::string& name);
// Copies the old profile folder's file of that name to the profiles folder as above and returns the new path.
std::string migrated_profile_file(const std::string& file_name);

// folder + "/saved_games".
std::string saved_games_dir(const std::string& folder);
// data root + "/properties_" + language_id() + ".xml", and the default data root + "/properties.xml".
std::string language_property_path();
std::string default_property_path();
// data root + "/" + skin language + "/skin_" + skin language + ".xml"; kept.
std::string language_skin_path();
// data root + "/" + skin language + "/default_scores_" + skin language + ".xml"; kept.
std::string default_scores_path();
// data root + "/locations/items.xml" and ".../skills.xml"; kept.
std::string items_path();
std::string skills_path();
// data root + "/locations/" + name + ".xml" and + name + "_quests.xml".
std::string location_document_path(const std::string& name);
std::string location_quests_path(const std::string& name);

// The play list of the farm-day screens.
inline constexpr const char* game_play_list = "data/music/game_list.txt";

// The process's pak interface, or null.
PakInterface* pak_interface();
// Through the pak interface (archives and disk) when there is one, else on the disk.
bool pak_file_exists(const std::string& path);

} // namespace oxlin::kite
