// The language folder of resource paths.
#include "oxlin_kite/app/path_localizer.h"

#include "oxlin_kite/app/app_paths.h"

namespace oxlin::kite {

namespace {

// The first occurrence of the folder name that stands as a whole path component: at the start or after a
// separator.
std::size_t find_component(const std::string& path, const std::string& name)
{
    for (std::size_t at = path.find(name); at != std::string::npos; at = path.find(name, at + 1))
        if (at == 0 || path[at - 1] == '/' || path[at - 1] == '\\')
            return at;
    return std::string::npos;
}

} // namespace

PathLocalizer::PathLocalizer(const std::string& language) : language_(language)
{
    // Without a language "data/" itself would be its folder.
    if (language.empty())
        return;
    for (const std::string& candidate : {"data/" + language, "data_" + language, "data-" + language})
        if (pak_file_exists(candidate)) {
            target_folder_ = candidate;
            break;
        }
}

std::string PathLocalizer::localize(const std::string& path)
{
    if (target_folder_.empty())
        return path;
    std::string result = path;
    for (const char* prefix : {"data/", "data\\"}) {
        const std::size_t at = find_component(result, prefix);
        if (at != std::string::npos)
            result.replace(at, 5, target_folder_ + "/");
    }
    return result;
}

} // namespace oxlin::kite
