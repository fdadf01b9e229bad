#pragma once
// The group resource manager's language redirect: resource paths under "data/" are read from the language's own
// data folder ("data/de", "data_de" or "data-de", whichever exists first) when the application was started with
// a skin language. The folder is chosen once, when the localiser is made; a language set later changes nothing.
#include <string>

#include "resources/registry/resource.h"

namespace oxlin::kite {

class PathLocalizer : public oxlin::resources::PathLocalizer {
public:
    explicit PathLocalizer(const std::string& language);

    // The path with its first "data/" and then its first "data\" replaced by the target folder and "/"; only a
    // "data" that begins the path or follows a separator counts ("metadata/x" stays). Unchanged without a target
    // folder.
    std::string localize(const std::string& path) override;

    const std::string& language() const { return language_; }
    // Empty when the language has no folder.
    const std::string& target_folder() const { return target_folder_; }

private:
    std::string language_;
    std::string target_folder_;
};

} // namespace oxlin::kite
