/*
 * Works out the program's folders once, keeps them under one lock, and builds user file names and
 * localised resource paths from them. The first set_path_postfix or make_user_data_path call
 * triggers the computation, so the postfix has to be set before any user path is asked for.
 * Resource paths do not trigger it; they use the process folder as it stands, together with the
 * resource root or the skin language.
 */
#include "kite_base/files/application_paths.h"
#include "kite_base/files/application_paths_testing.h"

#include <mutex>

#include "oxlin/files/file_system.h"
#include "oxlin/core/log.h"
#include "oxlin/core/module_names.h"
#include "oxlin/core/profiler.h"
#include "kite_base/config/skin_settings.h"
#include "platform/core/case_folding.h"
#include "platform/files/paths.h"

namespace {

oxlin::LogChannel path_log("KiteWrapper.PathManager", oxlin::log_info, 0);

struct Paths {
    std::recursive_mutex lock;
    std::string process;
    std::string user;
    std::string product;
    std::string postfix;
    std::string resource_root;
    bool computed = false;
    // Unset means the system is asked. A set but empty string counts as an answer, which is how a
    // missing application-data folder can be imitated.
    std::optional<std::string> exe_file_name;
    std::optional<std::string> app_data_folder;
};

Paths& paths()
{
    static Paths instance;
    return instance;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Runs once per process; even when the executable's folder cannot be had, so the log is not flooded.
void compute_paths()
{
    Paths& p = paths();
    std::lock_guard<std::recursive_mutex> guard(p.lock);
    if (p.computed)
        return;
    // Set before the work, so a nested call on the same thread, which the recursive lock lets
    // through, returns instead of starting over.
    p.computed = true;

    std::string exe;
    if (p.exe_file_name) {
        exe = *p.exe_file_name;
    } else {
        oxlin::PathBuffer buffer;
        oxlin::get_module_file_name(buffer);
        exe = std::string(buffer.view());
    }
    // The separator stays on, so names can be appended directly: "C:\Games\kite.exe" gives
    // "C:\Games\". A name without a separator gives an empty folder, and paths built on it are
    // relative to the current one.
    std::size_t separator = exe.find_last_of("/\\");
    p.process = separator == std::string::npos ? std::string() : exe.substr(0, separator + 1);

    std::string app_data;
    if (p.app_data_folder)
        app_data = *p.app_data_folder;
    else
        app_data = std::string(oxlin::app_data_folder().view());
    // Without an application-data folder there is no user folder: the user's files then go beside the program
    // rather than to the root of the file system.
    p.user = app_data.empty() ? std::string() : app_data + "/";

    // The product folder needs both a postfix and a user folder. With "/home/me/share" and
    // "maker/product" it is "/home/me/share/maker/product/"; if either is missing it stays empty,
    // which sends make_user_data_path to the process folder.
    p.product.clear();
    if (!p.postfix.empty() && !p.user.empty()) {
        p.product = p.user + p.postfix;
        if (p.product.back() != '/')
            p.product += '/';
        oxlin::create_parent_directories(p.product.c_str());
    }

    path_log << "Postfix: " << p.postfix << std::endl;
    path_log << "Process path: " << p.process << std::endl;
    path_log << "System's user path: " << p.user << std::endl;
    path_log << "System's product path: " << p.product << std::endl;
}

std::string locked_copy(std::string Paths::*field)
{
    std::lock_guard<std::recursive_mutex> guard(paths().lock);
    return paths().*field;
}

} // namespace

void set_path_postfix(const std::string& postfix)
{
    {
        // The postfix must be stored before compute_paths runs, because the product folder is
        // built from it there.
        std::lock_guard<std::recursive_mutex> guard(paths().lock);
        paths().postfix = postfix;
    }
    compute_paths();
}

std::string make_user_data_path(const std::string& name)
{
    compute_paths();
    std::lock_guard<std::recursive_mutex> guard(paths().lock);
    const Paths& p = paths();
    return (p.product.empty() ? p.process : p.product) + name;
}

std::string make_user_cache_path(const std::string& name)
{
    return platform::moved_out_of_user_root(make_user_data_path(name), platform::cache_root());
}

std::string make_user_state_path(const std::string& name)
{
    return platform::moved_out_of_user_root(make_user_data_path(name), platform::state_root());
}

std::string resource_local_path(const std::string& path)
{
    oxlin::ProfileScope scope("resource_local_path", false, false);
    // Lowered in the global ("C") locale; only the position of an ASCII word is looked for in it.
    const std::string lower = platform::ascii_lower(path);

    std::size_t p = lower.find("data");
    if (p == std::string::npos)
        return path;
    if (p != 0) {
        // An absolute path may pass through a "data" of the program's own folder first.
        std::string process = locked_copy(&Paths::process);
        // The last "data" in the process folder is skipped by searching on from just behind it.
        // With the process folder "C:/data/kite/", q is 3, so in "C:/data/kite/data/A.png" the
        // search starts at 7 and finds the "data" at 13. Before the folders are computed the
        // process path is empty, and the first match stands.
        std::size_t q = process.rfind("data");
        if (q != std::string::npos) {
            p = lower.find("data", q + 4);
            if (p == std::string::npos)
                p = 0;
        }
    }
    // The rest starts right after "data", usually with a slash, so the root is joined without one;
    // this is why set_resource_root drops a trailing separator.
    std::string rest = lower.substr(p + 4);
    std::string root = locked_copy(&Paths::resource_root);
    if (!root.empty())
        return root + rest;
    return "data/" + skin_language() + rest;
}

void set_resource_root(const std::string& root)
{
    std::string value = root;
    if (!value.empty() && is_separator(value.back()))
        value.pop_back();
    std::lock_guard<std::recursive_mutex> guard(paths().lock);
    paths().resource_root = value;
}

// Unlike the other getters this hands out the live string without locking, so a later
// set_resource_root changes what the caller holds.
const std::string& resource_root()
{
    // Set only during start-up, before other threads ask for it.
    return paths().resource_root;
}

std::string process_path() { return locked_copy(&Paths::process); }

std::string system_user_path() { return locked_copy(&Paths::user); }

std::string system_product_path() { return locked_copy(&Paths::product); }

namespace oxlin::kite::testing {

// The postfix is forgotten too, so a test that wants a product folder calls set_path_postfix
// afterwards. The given names stay in force until the next reset.
void reset_application_paths(std::optional<std::string> exe_file_name, std::optional<std::string> app_data_folder)
{
    Paths& p = paths();
    std::lock_guard<std::recursive_mutex> guard(p.lock);
    p.process.clear();
    p.user.clear();
    p.product.clear();
    p.postfix.clear();
    p.resource_root.clear();
    p.computed = false;
    p.exe_file_name = std::move(exe_file_name);
    p.app_data_folder = std::move(app_data_folder);
}

} // namespace oxlin::kite::testing
