#pragma once
// Process-wide settings the skins are made from, set during start-up.
#include <string>

void set_skin_path(const std::string& path);
std::string skin_path();
void set_common_skin_path(const std::string& path);
std::string common_skin_path();
// The language code; it also names the localised copies of resources ("data/" + language + ...).
void set_skin_language(const std::string& language);
std::string skin_language();
void set_skin_text_path(const std::string& path);
std::string skin_text_path();
void set_resource_manifest_path(const std::string& path);
std::string resource_manifest_path();
// Replaces the localised manifest when not empty.
void set_resource_manifest_override(const std::string& path);
std::string resource_manifest_override();
// The prefix of every file path read from a skin entry; kept ending in one "/" ("d", "d\\" and "d/" give "d/").
void set_skin_data_folder(const std::string& folder);
std::string skin_data_folder();
