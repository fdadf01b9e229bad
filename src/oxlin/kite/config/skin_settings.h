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
