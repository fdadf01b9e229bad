#include "resources/registry/resource_manager.h"

#include "oxlin/core/exception.h"

namespace oxlin::resources {

ResourceManager::ResourceManager() = default;

ResourceManager::~ResourceManager() { delete localizer_; }

boost::shared_ptr<Resource> ResourceManager::load(const std::string& type, const std::string& path,
                                                  const std::string& extra)
{
    return do_load(type, path, extra);
}

void ResourceManager::register_loader(const std::string& type, const boost::shared_ptr<ResourceLoader>& loader)
{
    loaders_[type] = loader;
}

void ResourceManager::set_path_localizer(PathLocalizer* localizer)
{
    if (localizer == localizer_)
        return;
    delete localizer_;
    localizer_ = localizer;
}

boost::shared_ptr<Resource> ResourceManager::do_load(const std::string& type, const std::string& path,
                                                     const std::string& extra)
{
    const auto found = loaders_.find(type);
    if (found == loaders_.end()) {
        // A missing loader is a programming error. It goes out as a standard exception so that the program's
        // handlers report it instead of the process ending on an unknown object.
        const std::string message = "no loader for type" + type;
        throw_runtime_error(
            SourceLocation{"src/resources/ResourceManager", 37, "oxlin::resources::ResourceManager::do_load"},
            message.c_str());
    }
    // Held for the call, so that a loader replaced meanwhile lives until it returns.
    const boost::shared_ptr<ResourceLoader> loader = found->second;
    const std::string localized = localizer_ ? localizer_->localize(path) : path;
    boost::shared_ptr<Resource> result = loader->load(localized, extra);
    if (result && result->is_unloaded() && localized != path)
        result = loader->load(path, extra);
    return result;
}

} // namespace oxlin::resources
