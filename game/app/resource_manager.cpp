/*
 * Looks a picture up under its group and then its path, and asks the main skin only on a miss, so
 * a path requested under two groups is stored under both and stays cached when one of them is
 * removed.
 */
#include "game/app/resource_manager.h"

#include "oxlin/kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

ResourceManager& ResourceManager::instance()
{
    static ResourceManager manager;
    return manager;
}

std::shared_ptr<Kite::Image> ResourceManager::get_image(const std::string& group, const std::string& path)
{
    if (path.empty())
        return nullptr;
    auto& pictures = images_[group];
    if (auto found = pictures.find(path); found != pictures.end())
        return found->second;
    std::shared_ptr<Kite::Image> image = kite::get_skin().image_by_path(path, true);
    if (image)
        pictures[path] = image;
    return image;
}

void ResourceManager::remove_group(const std::string& group) { images_.erase(group); }

void ResourceManager::clear() { images_.clear(); }

} // namespace oxlin::brackenfold
