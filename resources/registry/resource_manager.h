#pragma once
// The resource registry: one loader per resource type key, and the lookup rule that tries the localised form of a
// path before the plain path.
//
// The registry keeps nothing it makes; caching, groups and background loading belong to the group resource manager
// that derives from it. Loaders and the localiser are installed on the main thread during start-up and only read
// afterwards, so do_load takes no lock and may run on several threads at once.
#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "resources/registry/resource.h"

namespace oxlin::resources {

class ResourceManager {
public:
    ResourceManager();
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Here simply do_load; the group resource manager caches and records.
    virtual boost::shared_ptr<Resource> load(const std::string& type, const std::string& path,
                                             const std::string& extra = std::string());

    // Stores the loader under the key (compared exactly), releasing any loader stored there before.
    void register_loader(const std::string& type, const boost::shared_ptr<ResourceLoader>& loader);
    // Takes ownership; the previous localiser is deleted unless it is the same object.
    void set_path_localizer(PathLocalizer* localizer);

    // Makes a resource through the type's loader: the localised path first, the plain path when that gave an
    // unloaded resource. A type without a loader throws std::runtime_error "no loader for type" + type.
    boost::shared_ptr<Resource> do_load(const std::string& type, const std::string& path, const std::string& extra);

private:
    std::map<std::string, boost::shared_ptr<ResourceLoader>> loaders_;
    PathLocalizer* localizer_ = nullptr;
};

} // namespace oxlin::resources
