#pragma once
// The program's folders: the executable's folder, the user's application-data folder and this product's folder
// inside it (named by a postfix set at start-up), plus the localised form of resource paths.
#include <string>

// Stores the postfix ("maker/product/") and computes the folders, which happens once per process: a postfix
// stored after the first computation changes nothing.
void set_path_postfix(const std::string& postfix);
// The product folder + name, or the executable's folder + name when there is no product folder.
std::string make_user_data_path(const std::string& name);
// The same path for what can be made again (under $XDG_CACHE_HOME) and for what a run leaves that is no save
// (under $XDG_STATE_HOME), when the product folder lies in the per-user data root; what an older run kept at the
// data path is moved there (platform::moved_out_of_user_root). Elsewhere (no product folder, or one a test
// named) it is the data path itself.
std::string make_user_cache_path(const std::string& name);
std::string make_user_state_path(const std::string& name);

// The path of the localised copy of a resource under "data": "data/Images/Menu.png" with the language "de"
// gives "data/de/images/menu.png" (everything after "data" in lower case). A "data" that belongs to the
// program's own folder is passed over; a path without "data" is returned unchanged.
std::string resource_local_path(const std::string& path);

// Replaces "data/" + language as the localised root (one trailing separator is dropped).
void set_resource_root(const std::string& root);
const std::string& resource_root();

// The folders as computed (empty before the first computation).
std::string process_path();
std::string system_user_path();
std::string system_product_path();
