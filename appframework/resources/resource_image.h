#pragma once
// The image resource the registry makes under "kite::image": an image linked into a shared texture (see
// linked_textures.h) or decoded from its file, and watched on the disk so that an edited file is read again
// into the same MemoryImage, which every holder of the image then shows.
//
// A failed load is a resource without an image (is_unloaded), as the registry expects of every loader.
#include <cstdint>
#include <memory>
#include <string>

#include "appframework/resources/file_change_watch.h"
#include "resources/registry/resource.h"

namespace oxlin::resources {
class ResourceManager;
} // namespace oxlin::resources

namespace Kite {

class Image;
class MemoryImage;

class ResourceImage : public oxlin::resources::Resource {
public:
    ResourceImage(const std::string& path, const std::string& extra);
    ~ResourceImage() override;

    std::uint32_t memory_size() const override;
    bool is_unloaded() const override;
    // Also true without an image: there is nothing to drop.
    bool is_in_use() const override;
    // Checks the image file, then the alpha file.
    void refresh() override;
    // Reads the image file again into the existing image (not a view: linked images never reload), then tells
    // the listeners.
    virtual void reload();

    const std::shared_ptr<MemoryImage>& image() const { return image_; }
    const FileChangeWatch& image_watch() const { return image_watch_; }
    const FileChangeWatch& alpha_watch() const { return alpha_watch_; }

private:
    // Purges the bits when the application asks for it, else keeps them after the textures are made.
    void apply_purge_setting();

    std::shared_ptr<MemoryImage> image_;
    FileChangeWatch image_watch_;
    FileChangeWatch alpha_watch_;
};

class ResourceImageLoader : public oxlin::resources::ResourceLoader {
public:
    boost::shared_ptr<oxlin::resources::Resource> load(const std::string& path, const std::string& extra) override;
};

// The image of a path through the application's registry; null when it could not be loaded.
std::shared_ptr<Image> load_image_resource(const std::string& path);
// The same through the given registry.
std::shared_ptr<Image> load_image_resource(oxlin::resources::ResourceManager& registry, const std::string& path);

} // namespace Kite
