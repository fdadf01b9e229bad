#pragma once
// What the resources and the manifest catalogue need of the application: its resource registry, its
// purge-image-bits setting, its sound manager, and the hosts that images and fonts are made for. The
// application object implements it and installs itself as the global host; until then a built-in host answers
// with a plain registry of its own (the image and font loaders registered), purging off, no sound manager, and
// the global image and font hosts.
#include <string>

namespace oxlin::resources {
class ResourceManager;
} // namespace oxlin::resources

namespace Kite {

class FontHost;
class MemoryImageHost;
class SoundManager;

class ResourceHost {
public:
    virtual ~ResourceHost() = default;
    // The registry images, fonts and animations are loaded through (never null).
    virtual oxlin::resources::ResourceManager* GetResourceRegistry() = 0;
    // When on, images are purged right after they are loaded from files.
    virtual bool GetPurgeImageBits() = 0;
    // Null until the application has made its sound manager.
    virtual SoundManager* GetSoundManager() = 0;
    // Where the images that resources make register.
    virtual MemoryImageHost* GetMemoryImageHost() = 0;
    // What the image fonts that resources make are built for.
    virtual FontHost* GetFontHost() = 0;
};

// The installed host, else the built-in one.
ResourceHost* GetGlobalResourceHost();
// Installs the application as the global host (null: back to the built-in one). The caller keeps it alive while
// it is installed.
void SetGlobalResourceHost(ResourceHost* host);

// Registers the image loader under "kite::image" and the font loader under "kite::font".
void RegisterKiteResourceLoaders(oxlin::resources::ResourceManager& registry);

} // namespace Kite
